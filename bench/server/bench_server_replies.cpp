// Parsing a box-list reply of 10,000 boxes into QVector<stBoxData>, beside a bare simdjson parse of the same
// body. The list is refreshed on the user-interface thread, so this must fit in a frame or so.

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <QByteArray>

#include "server/ServerProtocol.h"

namespace {

constexpr int kBoxes = 10000;

// A plausible list: serial numbers, names and comments of varying length, a few VPN servers.
QByteArray BoxListBody() {
    QByteArray body = R"({"succeed":true,"info":"","error":0,"devices":[)";
    for (int i = 0; i < kBoxes; ++i) {
        if (i) {
            body += ',';
        }
        body += R"({"sn":"TB23)" + QByteArray::number(100000 + i) + R"(","alias":"Line )" + QByteArray::number(i % 97) +
                R"( press","online":)" + (i % 3 ? "true" : "false") + R"(,"vpn":)" + (i % 5 ? "false" : "true") +
                R"(,"state":)" + QByteArray::number(i % 4) + R"(,"remark":"Hall )" + QByteArray::number(i % 7) +
                R"(","ip":"10.8.)" + QByteArray::number(i / 250) + '.' + QByteArray::number(i % 250 + 2) +
                R"(","serverIP":"203.0.113.)" + QByteArray::number(i % 4 + 10) + R"("})";
    }
    body += "]}";
    // Room behind the body, as the reply reader leaves it, so neither side pays for a copy.
    QByteArray padded;
    padded.reserve(body.size() + int(simdjson::SIMDJSON_PADDING));
    padded.append(body);
    return padded;
}

const QByteArray& Body() {
    static const QByteArray body = BoxListBody();
    return body;
}

void BM_BoxListParse(benchmark::State& state) {
    const QByteArray& body = Body();
    const ServerProtocol protocol;
    for (auto _ : state) {
        QVector<stBoxData> boxes;
        QString text;
        bool bDropLine = false;
        if (!protocol.ParseQueryBoxList(body, boxes, text, bDropLine) || boxes.size() != kBoxes) {
            state.SkipWithError("parse failed");
            break;
        }
        benchmark::DoNotOptimize(boxes.constData());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * body.size());
    state.counters["body_bytes"] = body.size();
}

void BM_BareSimdjsonParse(benchmark::State& state) {
    const QByteArray& body = Body();
    simdjson::dom::parser parser;
    for (auto _ : state) {
        simdjson::dom::element root;
        if (parser.parse(body.constData(), size_t(body.size()), false).get(root) != simdjson::SUCCESS) {
            state.SkipWithError("parse failed");
            break;
        }
        benchmark::DoNotOptimize(root);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * body.size());
}

// The bare parse plus a walk over the same fields without building Qt values: the rest of the gap between the
// two above is the cost of the QStrings and the records.
void BM_BareSimdjsonParseAndWalk(benchmark::State& state) {
    const QByteArray& body = Body();
    simdjson::dom::parser parser;
    for (auto _ : state) {
        simdjson::dom::element root;
        simdjson::dom::array devices;
        if (parser.parse(body.constData(), size_t(body.size()), false).get(root) != simdjson::SUCCESS ||
            root["devices"].get_array().get(devices) != simdjson::SUCCESS) {
            state.SkipWithError("parse failed");
            break;
        }
        size_t total = 0;
        for (simdjson::dom::element item : devices) {
            simdjson::dom::object obj;
            if (item.get_object().get(obj) != simdjson::SUCCESS) {
                continue;
            }
            for (const char* key : {"sn", "alias", "remark", "ip", "serverIP"}) {
                std::string_view text;
                if (obj[key].get_string().get(text) == simdjson::SUCCESS) {
                    total += text.size();
                }
            }
            bool flag = false;
            int64_t number = 0;
            total += (obj["online"].get_bool().get(flag) == simdjson::SUCCESS && flag) ? 1 : 0;
            total += (obj["vpn"].get_bool().get(flag) == simdjson::SUCCESS && flag) ? 1 : 0;
            total += obj["state"].get_int64().get(number) == simdjson::SUCCESS ? size_t(number) : 0;
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * body.size());
}

}  // namespace

BENCHMARK(BM_BoxListParse)->Unit(benchmark::kMillisecond)->Repetitions(15)->ReportAggregatesOnly(true);
BENCHMARK(BM_BareSimdjsonParse)->Unit(benchmark::kMillisecond)->Repetitions(15)->ReportAggregatesOnly(true);
BENCHMARK(BM_BareSimdjsonParseAndWalk)->Unit(benchmark::kMillisecond)->Repetitions(15)->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
