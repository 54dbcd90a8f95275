/*
 * Runs a box in one process: two RPC servers and a discovery responder answer from one BoxState.
 * Start builds the state from defaults, file and options, registers the handlers and then opens
 * the three ports; Stop undoes this and also cleans up after a failed Start. Each RPC call passes
 * through Serve, which decodes the arguments, runs a small lambda under m_lock and encodes its
 * answer. Lambdas that change the state save it to the state file when the change was applied, so
 * a restart with the same file finds it again.
 */
#include "BoxSimulator.h"

#include "lumo/DispatchServer.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <thread>
#include <tuple>

#include "BoxLog.h"
#include "boxrpc/DeviceCodec.h"
#include "wire/BoxMethods.h"

BoxSimulator::BoxSimulator() = default;

// The registered handlers capture this, so the servers are stopped while the state and its lock
// still exist.
BoxSimulator::~BoxSimulator() {
    Stop();
}

// Gives 32 lower-case hex digits. DigestMatches compares bytes, so the same digest in upper case
// would not match.
std::string BoxSimulator::Md5Hex(const std::string& text) {
    return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Md5).toHex().toStdString();
}

bool BoxSimulator::DigestMatches(const std::string& expected, const std::string& given) {
    // Compared in full whatever the first difference, so that timing tells nothing.
    if (expected.size() != given.size()) return false;
    // ORs together the differing bits of each byte pair, so diff stays 0 only if all bytes agree:
    // 'a' (0x61) against 'b' (0x62) leaves 3.
    unsigned char diff = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) diff |= static_cast<unsigned char>(expected[i] ^ given[i]);
    return diff == 0;
}

// Milliseconds since the last Start, on a clock that ignores changes of the system time. The
// state's online times and wandering figures are computed on this scale, so it must not be mixed
// with wall-clock times.
std::int64_t BoxSimulator::NowMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_started).count();
}

// Begins with Stop, so calling it again replaces a running box. The order matters: the state is
// complete before the handlers are registered, and they are registered before a port opens. A
// failure once the servers exist goes through Stop, so no part is left running alone. error may be
// null.
bool BoxSimulator::Start(const Options& options, QString* error) {
    Stop();
    m_options = options;
    m_started = std::chrono::steady_clock::now();

    // The defaults come first because Load only overwrites the keys its file contains; a file with
    // nothing but "sn" still gives a complete box.
    BoxState state = BoxState::Defaults(options.address, options.sn.empty() ? "TB21000001" : options.sn);
    if (!options.statePath.isEmpty() && QFileInfo::exists(options.statePath)) {
        if (!state.Load(options.statePath, error)) return false;
    }
    // Comes after Load so that the option wins over the number in the file. The save that follows
    // records the final number and makes an unwritable path fail here, before a port is opened.
    if (!options.sn.empty()) state.SetSerialNumber(options.sn);
    if (!options.statePath.isEmpty() && !state.Save(options.statePath, error)) return false;

    {
        // This scope ends before the servers start. SerialNumber(), called further down, takes the
        // same non-recursive mutex and would deadlock if the guard were still held.
        std::lock_guard<std::mutex> guard(m_lock);
        m_state = std::move(state);
        // Digests given as options stay in these members and are not copied into m_state, so
        // saving leaves the digests in the state file as they were.
        m_projectPasswordMd5 =
            options.projectPasswordMd5.empty() ? m_state.ProjectPasswordMd5() : options.projectPasswordMd5;
        m_vpnPasswordMd5 = options.vpnPasswordMd5.empty() ? m_state.VpnPasswordMd5() : options.vpnPasswordMd5;
    }

    m_config = std::make_unique<Lumo::RPC::DispatchServer>();
    m_vpn = std::make_unique<Lumo::RPC::DispatchServer>();
    // Both tables are filled before either start, so the first call to arrive already finds its
    // method.
    RegisterConfigService();
    RegisterVpnService();

    std::string why;
    if (!m_config->start(Lumo::Net::Address(options.address, options.configPort), 1, &why)) {
        if (error)
            *error = QStringLiteral("configuration service on %1:%2: %3")
                         .arg(QString::fromStdString(options.address))
                         .arg(options.configPort)
                         .arg(QString::fromStdString(why));
        Stop();
        return false;
    }
    if (!m_vpn->start(Lumo::Net::Address(options.address, options.vpnPort), 1, &why)) {
        if (error)
            *error = QStringLiteral("VPN service on %1:%2: %3")
                         .arg(QString::fromStdString(options.address))
                         .arg(options.vpnPort)
                         .arg(QString::fromStdString(why));
        Stop();
        return false;
    }
    // The reply carries the serial number and the configuration port, which is what a scan may want next.
    if (!m_discovery.Start(options.address, static_cast<std::uint16_t>(options.discoveryPort), SerialNumber(),
                           static_cast<std::int32_t>(m_config->port()), &why)) {
        if (error)
            *error = QStringLiteral("discovery responder on %1:%2: %3")
                         .arg(QString::fromStdString(options.address))
                         .arg(options.discoveryPort)
                         .arg(QString::fromStdString(why));
        Stop();
        return false;
    }
    BoxLog("box %s: project password %s, VPN password %s", SerialNumber().c_str(),
           m_projectPasswordMd5.empty() ? "none" : "set", m_vpnPasswordMd5.empty() ? "none" : "set");
    return true;
}

// The null checks let this run when Start has not created the servers, as after a state file that
// failed to load. Both servers are stopped before either is destroyed.
void BoxSimulator::Stop() {
    m_discovery.Stop();
    if (m_config) m_config->stop();
    if (m_vpn) m_vpn->stop();
    m_config.reset();
    m_vpn.reset();
}

// 0 while there is no server, that is before Start and after Stop.
unsigned BoxSimulator::ConfigPort() const {
    return m_config ? m_config->port() : 0;
}
unsigned BoxSimulator::VpnPort() const {
    return m_vpn ? m_vpn->port() : 0;
}

std::string BoxSimulator::SerialNumber() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_state.SerialNumber();
}

// The caller must hold m_lock. Handlers already do when they get here, and locking again would
// deadlock. The file is written with the lock held, so two changes cannot save in the wrong order.
void BoxSimulator::SaveLocked() {
    if (m_options.statePath.isEmpty()) return;
    QString error;
    if (!m_state.Save(m_options.statePath, &error)) BoxLog("%s", qUtf8Printable(error));
}

// One handler shape for every method: read exactly the declared arguments, run fn under the state lock,
// reply with the tagged result. Arguments that do not read make the call fail at the caller.
template <typename Result, typename... Args, typename Fn>
void BoxSimulator::Serve(Lumo::RPC::DispatchServer& server, const char* method, Fn fn) {
    // The first template argument is the reply type, the rest are the argument types in wire
    // order: Serve<int, int, stWifiHotspotInfo> reads an int and a struct and replies with an int.
    // The method pointer is captured, not the text, so it must outlive the server.
    server.registerMethod(method, [this, fn, method](Lumo::utils::IBuffer& args, Lumo::utils::IBuffer& result) {
        std::tuple<Args...> values;
        const bool read = std::apply([&args](auto&... a) { return DeviceCodec::ReadArgs(&args, a...); }, values);
        if (!read) {
            BoxLog("%s: malformed arguments", method);
            return false;
        }
        // Sleeps before taking the lock, so the other service can still answer meanwhile, and the
        // delayed reply shows the state as it is after the wait.
        if (m_options.slowMs > 0 && m_options.slowMethod == method)
            std::this_thread::sleep_for(std::chrono::milliseconds(m_options.slowMs));
        Result answer;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            // fn runs with m_lock held, so a handler must not call SerialNumber() or anything else
            // that takes it.
            answer = std::apply(fn, values);
        }
        // answer is the handler's own result, so it can be encoded after the lock is released
        // without a change slipping in between.
        return DeviceCodec::WriteTagged(&result, answer);
    });
}

namespace {

// Logs a write and turns the state's answer into the method's result.
int Logged(const char* method, int adapter, int result) {
    // The code is handed back unchanged, so the caller can return it and also test it for kApplied
    // before saving.
    if (result == BoxState::kApplied)
        BoxLog("%s(%d): applied", method, adapter);
    else
        BoxLog("%s(%d): refused with %d", method, adapter, result);
    return result;
}

}  // namespace

// The readers return what BoxState reports at that moment. The setters share one pattern: apply,
// log the adapter and the code but not the settings, save only if applied, and return the code. A
// refusal is therefore a normal reply with a code, not a failed call.
void BoxSimulator::RegisterConfigService() {
    using Lumo::utils::String;
    auto& s = *m_config;

    Serve<bool>(s, BoxMethods::ProjectHasPassword, [this] { return !m_projectPasswordMd5.empty(); });
    Serve<bool, String>(s, BoxMethods::ProjectCheckPassword, [this](const String& digest) {
        // With no password set, any digest is accepted. The empty test has to come first, since
        // DigestMatches would let only an empty digest match an empty one.
        const bool right = m_projectPasswordMd5.empty() || DigestMatches(m_projectPasswordMd5, digest.str());
        BoxLog("projectCheckPassword: %s", right ? "accepted" : "rejected");
        return right;
    });
    Serve<stRunTimeInfo>(s, BoxMethods::GetRunTimeInfo, [this] { return m_state.RunTimeInfo(NowMs()); });
    Serve<stSysInfo>(s, BoxMethods::GetSysInfo, [this] { return m_state.SysInfo(); });
    Serve<stSpaceInfo>(s, BoxMethods::GetSpaceInfo, [this] { return m_state.SpaceInfo(NowMs()); });
    Serve<AdapterList>(s, BoxMethods::GetNetworkAdapters, [this] { return m_state.Adapters(); });
    Serve<NetworkNameList>(s, BoxMethods::GetWifiAdapters, [this] { return m_state.WifiNetworkNames(); });

    Serve<stAdapterCommonInfo, int>(s, BoxMethods::GetNetworkAdapterCommonInfo,
                                    [this](int adapter) { return m_state.AdapterInfo(adapter); });
    Serve<int, int, stAdapterCommonInfo>(
        s, BoxMethods::SetNetworkAdapterCommonInfo, [this](int adapter, const stAdapterCommonInfo& info) {
            const int r =
                Logged(BoxMethods::SetNetworkAdapterCommonInfo, adapter, m_state.SetAdapterInfo(adapter, info));
            // A refused setting left the state untouched, so there is nothing to write.
            if (r == BoxState::kApplied) SaveLocked();
            return r;
        });
    Serve<st4GConnectInfo, int>(s, BoxMethods::Get4GConnectInfo,
                                [this](int adapter) { return m_state.LteInfo(adapter, NowMs()); });
    Serve<int, int, st4GConnectInfo>(s, BoxMethods::Set4GConnectInfo, [this](int adapter, const st4GConnectInfo& info) {
        const int r = Logged(BoxMethods::Set4GConnectInfo, adapter, m_state.SetLteInfo(adapter, info, NowMs()));
        if (r == BoxState::kApplied) SaveLocked();
        return r;
    });
    Serve<int, int>(s, BoxMethods::GetWifiWorkMode, [this](int adapter) { return m_state.WifiWorkMode(adapter); });
    Serve<int, int, int>(s, BoxMethods::SetWifiWorkMode, [this](int adapter, int mode) {
        // The time is passed in because a change of mode restarts the Wi-Fi online time.
        const int r = Logged(BoxMethods::SetWifiWorkMode, adapter, m_state.SetWifiWorkMode(adapter, mode, NowMs()));
        if (r == BoxState::kApplied) SaveLocked();
        return r;
    });
    Serve<stWifiConnectInfo, int>(s, BoxMethods::GetWifiConnectInfo,
                                  [this](int adapter) { return m_state.WifiInfo(adapter, NowMs()); });
    Serve<int, int, stWifiConnectInfo>(
        s, BoxMethods::SetWifiConnectInfo, [this](int adapter, const stWifiConnectInfo& info) {
            const int r = Logged(BoxMethods::SetWifiConnectInfo, adapter, m_state.SetWifiInfo(adapter, info, NowMs()));
            if (r == BoxState::kApplied) SaveLocked();
            return r;
        });
    Serve<stWifiHotspotInfo, int>(s, BoxMethods::GetWifiHotspotInfo,
                                  [this](int adapter) { return m_state.HotspotInfo(adapter); });
    Serve<int, int, stWifiHotspotInfo>(
        s, BoxMethods::SetWifiHotspotInfo, [this](int adapter, const stWifiHotspotInfo& info) {
            const int r = Logged(BoxMethods::SetWifiHotspotInfo, adapter, m_state.SetHotspotInfo(adapter, info));
            if (r == BoxState::kApplied) SaveLocked();
            return r;
        });
}

// Works on the same m_state and lock as the configuration service but checks its own password
// digest, so the two passwords are independent.
void BoxSimulator::RegisterVpnService() {
    using Lumo::utils::String;
    auto& s = *m_vpn;

    Serve<String>(s, BoxMethods::GetServerIP, [this] { return String(m_state.VpnServer()); });
    Serve<bool>(s, BoxMethods::HasPassword, [this] { return !m_vpnPasswordMd5.empty(); });
    Serve<bool, String>(s, BoxMethods::CheckPassword, [this](const String& digest) {
        const bool right = m_vpnPasswordMd5.empty() || DigestMatches(m_vpnPasswordMd5, digest.str());
        BoxLog("checkPassword: %s", right ? "accepted" : "rejected");
        return right;
    });
    Serve<int, String>(s, BoxMethods::ChangeServerIP, [this](const String& address) {
        const int r = m_state.SetVpnServer(address.str());
        // Written out rather than passed to Logged, since this method has no adapter number and
        // logs the new address.
        if (r == BoxState::kApplied) {
            BoxLog("changeServerIP: now %s", address.c_str());
            SaveLocked();
        } else {
            BoxLog("changeServerIP: refused with %d", r);
        }
        return r;
    });
}
