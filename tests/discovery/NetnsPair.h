#pragma once

// Two network namespaces joined by a veth pair, made with iproute2 for one test: the scanning side
// "tvscan0" (10.77.0.1/24, 02:00:00:00:00:01) and the box side "tvbox0" (10.77.0.2/24,
// 02:00:00:00:00:02). Names carry the test's process id, so parallel runs do not collide; the
// destructor removes both namespaces (and with them the pair), and Create() first removes those left
// behind by runs that died.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <memory>
#include <vector>

class NsProcess;

class NetnsPair {
public:
    static constexpr const char* kScanIf = "tvscan0";
    static constexpr const char* kBoxIf = "tvbox0";
    static constexpr const char* kScanMac = "02:00:00:00:00:01";
    static constexpr const char* kBoxMac = "02:00:00:00:00:02";

    NetnsPair() {
        static int serial = 0;
        const QString base = QStringLiteral("tvd%1-%2").arg(QCoreApplication::applicationPid()).arg(++serial);
        m_scan = base + "-scan";
        m_box = base + "-box";
    }
    ~NetnsPair() { Destroy(); }
    NetnsPair(const NetnsPair&) = delete;
    NetnsPair& operator=(const NetnsPair&) = delete;

    // False with the reason when namespaces cannot be made here (not root, no iproute2, no capability).
    bool Create(QString* why) {
        RemoveStale();
        const std::vector<QStringList> steps = {
            {"netns", "add", m_scan},
            {"netns", "add", m_box},
            {"link", "add", kScanIf, "address", kScanMac, "netns", m_scan, "type", "veth", "peer", "name", kBoxIf,
             "address", kBoxMac, "netns", m_box},
            {"-n", m_scan, "addr", "add", "10.77.0.1/24", "brd", "+", "dev", kScanIf},
            {"-n", m_box, "addr", "add", "10.77.0.2/24", "brd", "+", "dev", kBoxIf},
            {"-n", m_scan, "link", "set", "lo", "up"},
            {"-n", m_box, "link", "set", "lo", "up"},
            {"-n", m_scan, "link", "set", kScanIf, "up"},
            {"-n", m_box, "link", "set", kBoxIf, "up"},
        };
        for (const QStringList& step : steps) {
            if (step.size() > 1 && step[0] == "netns") m_created << step[2];
            if (!Ip(step, why)) return false;
        }
        return true;
    }

    // Adds an address (with its broadcast address) on one side.
    bool AddAddress(bool scanSide, const QString& cidr, QString* why) {
        return Ip(
            {"-n", scanSide ? m_scan : m_box, "addr", "add", cidr, "brd", "+", "dev", scanSide ? kScanIf : kBoxIf},
            why);
    }

    const QString& ScanNs() const { return m_scan; }
    const QString& BoxNs() const { return m_box; }

    void Destroy() {
        for (const QString& ns : m_created) Run({"netns", "del", ns});
        m_created.clear();
    }

    static bool Ip(const QStringList& args, QString* why) {
        QProcess ip;
        ip.start("ip", args);
        const bool finished = ip.waitForFinished(30000);
        if (finished && ip.exitStatus() == QProcess::NormalExit && ip.exitCode() == 0) return true;
        if (why) {
            *why = QStringLiteral("ip %1: %2")
                       .arg(args.join(' '), ip.error() == QProcess::FailedToStart
                                                ? QStringLiteral("cannot run ip")
                                                : QString::fromLocal8Bit(ip.readAllStandardError()).trimmed());
        }
        return false;
    }

private:
    static void Run(const QStringList& args) { Ip(args, nullptr); }

    // Namespaces of earlier runs whose process is gone (a crash skips destructors).
    static void RemoveStale() {
        QProcess ip;
        ip.start("ip", {"netns", "list"});
        if (!ip.waitForFinished(30000)) return;
        static const QRegularExpression name("^(tvd(\\d+)-\\d+-(scan|box))\\b");
        for (const QString& line : QString::fromLocal8Bit(ip.readAllStandardOutput()).split('\n')) {
            const QRegularExpressionMatch m = name.match(line.trimmed());
            if (m.hasMatch() && !QFile::exists("/proc/" + m.captured(2))) Run({"netns", "del", m.captured(1)});
        }
    }

    QString m_scan;
    QString m_box;
    QStringList m_created;
};

// A program run inside a namespace (ip netns exec execs it, so the process is the program itself);
// killed when the object goes away.
class NsProcess {
public:
    NsProcess() = default;
    ~NsProcess() { Kill(); }
    NsProcess(const NsProcess&) = delete;
    NsProcess& operator=(const NsProcess&) = delete;

    void Start(const QString& ns, const QString& program, const QStringList& args) {
        m_process.start("ip", QStringList{"netns", "exec", ns, program} + args);
    }
    // Waits for a line of stdout matching pattern; returns its match (no match on time-out or exit).
    QRegularExpressionMatch WaitForLine(const QRegularExpression& pattern, int timeoutMs = 20000) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeoutMs) {
            while (m_process.canReadLine()) {
                const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
                m_stdout << line;
                const QRegularExpressionMatch m = pattern.match(line);
                if (m.hasMatch()) return m;
            }
            if (m_process.state() == QProcess::NotRunning) break;
            m_process.waitForReadyRead(200);
        }
        return {};
    }
    // Runs to its end (bounded); all of stdout as lines.
    QStringList Finish(int timeoutMs = 60000) {
        m_process.waitForFinished(timeoutMs);
        for (const QString& line : QString::fromUtf8(m_process.readAllStandardOutput()).split('\n'))
            if (!line.trimmed().isEmpty()) m_stdout << line.trimmed();
        return m_stdout;
    }
    QString Stderr() {
        m_stderr += QString::fromUtf8(m_process.readAllStandardError());
        return m_stderr;
    }
    bool Running() const { return m_process.state() != QProcess::NotRunning; }
    int ExitCode() const { return m_process.exitCode(); }
    void Kill() {
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.kill();
        m_process.waitForFinished(10000);
    }

private:
    QProcess m_process;
    QStringList m_stdout;
    QString m_stderr;
};
