#pragma once

// Running device messages in tests as the dialog does: on a real dispatcher thread, against the box simulator,
// with the outcome received as a queued call on the test's thread.

#include "lumo/Address.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <memory>

#include "boxrpc/BoxJobQueue.h"
#include "QueuedSpy.h"
#include "boxsim/BoxSimProcess.h"

namespace MessageTest {

// A box state with known values in every part the messages read.
inline QJsonObject BaseState() {
    auto adapter = [](const char* name, int number, int type, int dhcp, const char* ip, const char* mask,
                      const char* gateway, const char* dns) {
        return QJsonObject{{"name", name}, {"number", number}, {"type", type},       {"dhcp", dhcp}, {"flag", 1},
                           {"ip", ip},     {"mask", mask},     {"gateway", gateway}, {"dns", dns}};
    };
    return QJsonObject{
        {"sn", "TB-TEST-0001"},
        {"runTime",
         QJsonObject{
             {"appVersion", "9.1.0"}, {"auxText", "aux"}, {"productNumber", "PN-7"}, {"productConf", "ETH+4G+WIFI"}}},
        {"sysInfo", QJsonObject{{"sysVersion", "5.15.0"},
                                {"sysType", "Linux test"},
                                {"publishTime", "2024-01-02 03:04:05"},
                                {"buildVersion", "b42"}}},
        {"storage", QJsonObject{{"diskSize", 1000}, {"usedDiskSize", 100}, {"memorySize", 512}}},
        {"adapters", QJsonArray{adapter("eth0", 0, 0, 0, "10.1.2.3", "255.255.255.0", "10.1.2.1", "10.1.2.53"),
                                adapter("4G", 1, 1, 1, "10.64.0.9", "255.255.255.255", "10.64.0.1", "10.64.0.53"),
                                adapter("wlan0", 2, 2, 1, "192.168.31.86", "255.255.255.0", "192.168.31.1", "")}},
        {"wifi", QJsonObject{{"mode", 0}, {"enable", 1}, {"ssid", "Workshop-AP"}, {"passwd", "line7-panel"}}},
        {"wifiNetworks", QJsonArray{QJsonObject{{"ssid", "Workshop-AP"}, {"signal", 24}, {"passwd", "line7-panel"}},
                                    QJsonObject{{"ssid", "车间无线"}, {"signal", 9}, {"passwd", "12345678"}}}},
        {"hotspot", QJsonObject{{"enable", 1},
                                {"ssid", "TarvoBox-T"},
                                {"passwd", "7315594280"},
                                {"localIP", "192.168.100.1"},
                                {"clientCount", 2}}},
        {"lte",
         QJsonObject{
             {"enable", 1}, {"signal", 20}, {"param1", "46000"}, {"param2", "CMNET"}, {"param3", ""}, {"param4", ""}}},
        {"vpnServer", "10.8.0.1"},
    };
}

// The simulator on address with the given state and options; its log is kept for the test to read.
class Box {
public:
    bool Start(const QString& address, const QJsonObject& state = BaseState(), QStringList args = {},
               const QProcessEnvironment& env = {}) {
        if (!m_dir.isValid()) return false;
        QFile file(m_dir.filePath("box.json"));
        if (!file.open(QIODevice::WriteOnly)) return false;
        file.write(QJsonDocument(state).toJson());
        file.close();
        args << "--state" << file.fileName();
        return m_sim.Start(address, args, env);
    }

    Lumo::Net::Address ConfigAddress() const {
        return Lumo::Net::Address(m_sim.Address().toStdString(), m_sim.ConfigPort());
    }
    BoxSimProcess& Sim() { return m_sim; }

    // The simulator's log so far.
    QString Log() {
        m_log += QString::fromUtf8(m_sim.Process().readAllStandardError());
        return m_log;
    }
    // Waits until the log holds text (the simulator logs before it answers, so lines arrive with the answer).
    bool WaitForLog(const QString& text, int timeoutMs = 30000) {
        return WaitUntil([&] { return Log().contains(text); }, timeoutMs);
    }

private:
    QTemporaryDir m_dir;
    BoxSimProcess m_sim;
    QString m_log;
};

// Posts msg and waits for the first emission of signal; its arguments, or an empty list on time-out.
inline QList<QVariant> Run(BoxJobQueue& dispatcher, std::unique_ptr<BoxJob> msg, const char* signal,
                           int timeoutMs = 30000) {
    QueuedSpy spy(msg.get(), signal);
    if (!spy.IsValid()) return {};
    dispatcher.Post(std::move(msg));
    if (!spy.Wait(1, timeoutMs)) return {};
    return spy.At(0);
}

}  // namespace MessageTest
