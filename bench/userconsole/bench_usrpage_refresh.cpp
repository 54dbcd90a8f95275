// The user page's refresh with 10,000 boxes: what the user-interface thread does for one list reply —
// parse the body, update the table, then the layout and painting that the update leaves queued — without
// and with a filter typed in. Then one keystroke in the filter field: filtering the 10,000 boxes again and
// the layout and painting it leaves queued. The summary at the end sets each against its goal (refresh: one
// frame, 16 ms, for an unchanged list; 25 ms when every row changed; a keystroke: 8 ms of the
// user-interface thread's CPU time), using the medians of the repetitions.
//
//   ./bench_usrpage_refresh --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
// (offscreen unless QT_QPA_PLATFORM says otherwise)
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QByteArray>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "widgets/AppFonts.h"
#include "userconsole/BoxFavourites.h"
#include "boxlink/BoxLink.h"
#include "widgets/ErrMsgBox.h"
#include "widgets/FilterBar.h"
#include "server/ServerClient.h"
#include "server/ServerProtocol.h"
#include "resources/TarvoResources.h"
#include "userconsole/UserPage.h"

namespace {

constexpr int kBoxes = 10000;

// A list reply as the server sends it; `shift` moves every box one row down (a new box on top),
// `state` is the state of every box.
QByteArray ListBody(int shift, int state) {
    QByteArray body = R"({"succeed":true,"error":0,"info":"ok","devices":[)";
    for (int i = 0; i < kBoxes; ++i) {
        const int n = i + shift;
        if (i) body += ',';
        body += QByteArray(R"({"sn":"TB)") + QByteArray::number(100000 + n) + R"(","alias":"泵房)" +
                QByteArray::number(n) + R"(","online":true,"vpn":false,"state":)" + QByteArray::number(state) +
                R"(,"remark":"3号楼地下室 水泵控制柜)" + QByteArray::number(n) + R"(","ip":"10.8.)" +
                QByteArray::number(n / 250) + '.' + QByteArray::number(n % 250 + 2) + R"(","serverIP":"10.8.0.1"})";
    }
    return body + "]}";
}

struct Page {
    ServerClient client;
    BoxLink link{&client};
    UserPage* page = nullptr;
    ServerProtocol protocol;

    Page() {
        // Not signed in: the page's first list request is answered by the lost-sign-in prompt; leave
        // it and feed the page replies directly.
        ErrMsgBox::SetAnswerHook([](ErrMsgBox* box) { box->reject(); });
        page = new UserPage(QStringLiteral("bench"), &client, &link, 7);
        ErrMsgBox::SetAnswerHook(nullptr);
        page->resize(1024, 560);
        page->show();
        QApplication::processEvents();
    }
    ~Page() { delete page; }

    // One refresh: reply handling, table update, then the queued layout and paint.
    void Refresh(const QByteArray& body, bool parse = true) {
        QVector<stBoxData> boxes;
        QString text;
        bool lost = false;
        if (parse) protocol.ParseQueryBoxList(body, boxes, text, lost);
        QMetaObject::invokeMethod(page, "QueryDeviceListComplete", Qt::DirectConnection, Q_ARG(bool, true),
                                  Q_ARG(QVector<stBoxData>, boxes), Q_ARG(QString, text));
        Settle();
    }
    static void Settle() {
        QApplication::sendPostedEvents();
        QApplication::processEvents();
    }
    QLineEdit* Filter() const { return page->findChild<FilterBar*>()->Edit(); }
    QTableView* Table() const { return page->findChild<QTableView*>(QStringLiteral("deviceTableWidget")); }
};

// Made on first use, gone before the application object (see main).
std::unique_ptr<Page> g_page;
Page& SharedPage() {
    if (!g_page) g_page = std::make_unique<Page>();
    return *g_page;
}

const QByteArray& Body(int which) {
    static const QByteArray bodies[] = {ListBody(0, 1), ListBody(0, 0), ListBody(1, 1)};
    return bodies[which];
}

// A filter a user would type to find pump room 42: shows 111 of the 10,000 boxes ("泵房1" and more).
const QString kFilter = QStringLiteral("泵房1");

void Prepare(Page& p, int first, const QString& filter = QString()) {
    p.Filter()->setText(filter);
    p.Table()->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    p.Refresh(Body(first));
    p.Table()->selectRow(filter.isEmpty() ? 5000 : 50);
    QApplication::processEvents();
}

// The list did not change: the common refresh tick.
void BM_RefreshUnchanged(benchmark::State& state) {
    Page& p = SharedPage();
    Prepare(p, 0);
    for (auto _ : state) p.Refresh(Body(0));
}

// Every box changed its state (text and icon of one cell per row).
void BM_RefreshEveryStateChanged(benchmark::State& state) {
    Page& p = SharedPage();
    Prepare(p, 0);
    int flip = 0;
    for (auto _ : state) p.Refresh(Body(flip ^= 1));
}

// A box added at the top: every row shows another box, every cell changes.
void BM_RefreshEveryRowShifted(benchmark::State& state) {
    Page& p = SharedPage();
    Prepare(p, 0);
    int flip = 0;
    for (auto _ : state) p.Refresh(Body((flip ^= 1) ? 2 : 0));
}

// The same three with a filter typed in.
void BM_FilteredRefreshUnchanged(benchmark::State& state) {
    Page& p = SharedPage();
    Prepare(p, 0, kFilter);
    for (auto _ : state) p.Refresh(Body(0));
}

void BM_FilteredRefreshEveryStateChanged(benchmark::State& state) {
    Page& p = SharedPage();
    Prepare(p, 0, kFilter);
    int flip = 0;
    for (auto _ : state) p.Refresh(Body(flip ^= 1));
}

void BM_FilteredRefreshEveryRowShifted(benchmark::State& state) {
    Page& p = SharedPage();
    Prepare(p, 0, kFilter);
    int flip = 0;
    for (auto _ : state) p.Refresh(Body((flip ^= 1) ? 2 : 0));
}

// One keystroke in the filter field: typing "泵房42" letter by letter and taking it back with Backspace,
// each step one iteration (10,000, 10,000, 1,111, 111 and 1 rows shown, and back). `sortColumn` -1 keeps
// the server's order; otherwise the table is sorted by that column, as after a click on its header.
void Keystrokes(benchmark::State& state, int sortColumn) {
    Page& p = SharedPage();
    Prepare(p, 0);
    p.Table()->sortByColumn(sortColumn, Qt::AscendingOrder);
    QLineEdit* edit = p.Filter();
    const QString word = QStringLiteral("泵房42");
    int step = 0;
    for (auto _ : state) {
        if (step < word.size())
            edit->insert(word.mid(step, 1));
        else
            edit->backspace();
        step = (step + 1) % (2 * word.size());
        Page::Settle();
    }
    edit->clear();
    p.Table()->sortByColumn(-1, Qt::AscendingOrder);
    Page::Settle();
}

void BM_FilterKeystroke(benchmark::State& state) {
    Keystrokes(state, -1);
}

void BM_FilterKeystrokeSortedByName(benchmark::State& state) {
    Keystrokes(state, 1);
}

// With every hundredth box starred (100 in all): the starred rows go first, so the server's order is a sort.
void Star(Page& p, bool starred) {
    auto* favourites = p.page->findChild<BoxFavourites*>();
    for (int n = 0; n < kBoxes; n += 100) favourites->Set(QStringLiteral("TB%1").arg(100000 + n), starred);
    Page::Settle();
}

void BM_FilterKeystrokeStarred(benchmark::State& state) {
    Page& p = SharedPage();
    Star(p, true);
    Keystrokes(state, -1);
    Star(p, false);
}

void BM_RefreshEveryRowShiftedStarred(benchmark::State& state) {
    Page& p = SharedPage();
    Prepare(p, 0);
    Star(p, true);
    int flip = 0;
    for (auto _ : state) p.Refresh(Body((flip ^= 1) ? 2 : 0));
    Star(p, false);
}

// The first list on an empty table (for comparison; not a refresh).
void BM_FirstFill(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto* p = new Page;
        state.ResumeTiming();
        p->Refresh(Body(0));
        state.PauseTiming();
        delete p;
        state.ResumeTiming();
    }
}

// Parsing alone, to tell it apart from the table's share.
void BM_ParseOnly(benchmark::State& state) {
    ServerProtocol protocol;
    for (auto _ : state) {
        QVector<stBoxData> boxes;
        QString text;
        bool lost = false;
        protocol.ParseQueryBoxList(Body(0), boxes, text, lost);
        benchmark::DoNotOptimize(boxes.size());
    }
}

BENCHMARK(BM_RefreshUnchanged)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RefreshEveryStateChanged)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RefreshEveryRowShifted)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FilteredRefreshUnchanged)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FilteredRefreshEveryStateChanged)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FilteredRefreshEveryRowShifted)->Unit(benchmark::kMillisecond)->UseRealTime();
// A multiple of the ten steps, so every step counts alike.
BENCHMARK(BM_FilterKeystroke)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);
BENCHMARK(BM_FilterKeystrokeSortedByName)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);
BENCHMARK(BM_FilterKeystrokeStarred)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);
BENCHMARK(BM_RefreshEveryRowShiftedStarred)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FirstFill)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// Keeps the median (or, without repetitions, the only) real and CPU time of each benchmark, in its time unit.
class Summary : public benchmark::ConsoleReporter {
public:
    struct Times {
        double real = 0;
        double cpu = 0;
    };
    Summary() : ConsoleReporter(OO_Tabular) {}
    std::map<std::string, Times> ms;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const std::string& name = run.run_name.function_name;
            const Times times{run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                ms[name] = times;
            else if (run.run_type == Run::RT_Iteration && !m_median.count(name))
                ms[name] = times;
            if (run.run_type == Run::RT_Aggregate) m_median[name] = true;
        }
        ConsoleReporter::ReportRuns(runs);
    }

private:
    std::map<std::string, bool> m_median;
};

// The goal is judged on the wall time; the user-interface thread's own CPU time is beside it, as the wall
// time also counts waiting for a core on a busy machine.
void Goal(const Summary& summary, const char* name, const char* what, double goalMs) {
    const auto it = summary.ms.find(name);
    if (it == summary.ms.end()) return;
    const double real = it->second.real;
    std::printf(
        "RESULT box list of %d, %s: %.2f ms per refresh (UI thread CPU %.2f ms), ratio to the goal %.2f "
        "(goal < %.0f ms) %s\n",
        kBoxes, what, real, it->second.cpu, real / goalMs, goalMs, real < goalMs ? "met" : "NOT MET");
}

// A keystroke is judged on the user-interface thread's CPU time, as waiting for a core on a busy machine is
// not the filter's work; the wall time is beside it.
void KeystrokeGoal(const Summary& summary, const char* name, const char* what) {
    constexpr double goalMs = 8;
    const auto it = summary.ms.find(name);
    if (it == summary.ms.end()) return;
    const double cpu = it->second.cpu;
    std::printf(
        "RESULT filter of %d boxes, one keystroke, %s: UI thread CPU %.2f ms (wall %.2f ms), ratio to the "
        "goal %.2f (goal < %.0f ms) %s\n",
        kBoxes, what, cpu, it->second.real, cpu / goalMs, goalMs, cpu < goalMs ? "met" : "NOT MET");
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("offscreen")).toUtf8());
    QApplication app(argc, argv);
    TarvoResources::Init();
    InstallFontSubstitutes();
    RegisterServerMetaTypes();
    benchmark::Initialize(&argc, argv);
    Summary summary;
    benchmark::RunSpecifiedBenchmarks(&summary);
    benchmark::Shutdown();
    g_page.reset();
    std::printf("\n");
    Goal(summary, "BM_RefreshUnchanged", "unchanged", 16);
    Goal(summary, "BM_RefreshEveryStateChanged", "every row's state changed", 25);
    Goal(summary, "BM_RefreshEveryRowShifted", "every row shows another box", 25);
    Goal(summary, "BM_FilteredRefreshUnchanged", "filter typed in, unchanged", 16);
    Goal(summary, "BM_FilteredRefreshEveryStateChanged", "filter typed in, every row's state changed", 25);
    Goal(summary, "BM_FilteredRefreshEveryRowShifted", "filter typed in, every row shows another box", 25);
    KeystrokeGoal(summary, "BM_FilterKeystroke", "server's order");
    KeystrokeGoal(summary, "BM_FilterKeystrokeSortedByName", "sorted by name");
    KeystrokeGoal(summary, "BM_FilterKeystrokeStarred", "server's order, 100 boxes starred");
    Goal(summary, "BM_RefreshEveryRowShiftedStarred", "100 boxes starred, every row shows another box", 25);
    if (summary.ms.count("BM_ParseOnly"))
        std::printf("  of which parsing the reply: %.2f ms (CPU %.2f ms)\n", summary.ms.at("BM_ParseOnly").real,
                    summary.ms.at("BM_ParseOnly").cpu);
    std::fflush(stdout);
    return 0;
}
