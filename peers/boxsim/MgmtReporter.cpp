/*
 * Reports the box's state to a server with GET requests from its own thread, after waits whose
 * length the server's replies can change. Start copies the options before it launches the thread,
 * so Run and Report read them without a lock; m_lock guards just m_stop. Stop sets that flag,
 * wakes the wait in Run and joins.
 */
#include "MgmtReporter.h"

#include <httplib.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

#include "BoxLog.h"
#include "wire/ServerPaths.h"

namespace {
constexpr std::size_t kMaxReplyBytes = 64 * 1024;  // the reply is a small JSON object
constexpr unsigned kMinIntervalMs = 1000;
constexpr unsigned kMaxIntervalMs = 60000;
}  // namespace

MgmtReporter::~MgmtReporter() {
    Stop();
}

// Splits at the last colon, so "host:8080" gives "host" and 8080. On failure host and port keep
// their values.
bool MgmtReporter::SplitHostPort(const std::string& text, std::string& host, unsigned& port) {
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size()) return false;
    const std::string digits = text.substr(colon + 1);
    // At most five digits keeps std::stoul from throwing on overflow, and the digit test rejects
    // the signs and spaces it would accept.
    if (digits.size() > 5 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const unsigned value = static_cast<unsigned>(std::stoul(digits));
    if (value == 0 || value > 65535) return false;
    host = text.substr(0, colon);
    port = value;
    return true;
}

bool MgmtReporter::SplitServer(const std::string& text, std::string& host, unsigned& port, bool& tls) {
    // rfind from position 0 can match only at the start of the text. tls is set even when the
    // split then fails.
    tls = text.rfind("https://", 0) == 0;
    const bool plain = text.rfind("http://", 0) == 0;
    const std::size_t skip = tls ? 8 : plain ? 7 : 0;
    return SplitHostPort(text.substr(skip), host, port);
}

void MgmtReporter::Start(const Options& options) {
    // Assigning to a std::thread that is still joinable ends the program, and the old thread still
    // reads m_options.
    Stop();
    m_options = options;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stop = false;
    }
    m_thread = std::thread([this] { Run(); });
}

void MgmtReporter::Stop() {
    if (!m_thread.joinable()) return;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Set under the lock, so the change cannot fall between the test of the flag and the sleep
        // in Run, where the notification would be lost.
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void MgmtReporter::Run() {
    unsigned intervalMs = m_options.firstIntervalMs;
    bool lastOk = false;
    bool first = true;
    for (;;) {
        const bool ok = Report(true, intervalMs);
        // Logs the first outcome and then changes only, so a long outage gives one line.
        if (first || ok != lastOk) {
            BoxLog(ok ? "reported online to %s:%u" : "cannot report to %s:%u; retrying", m_options.host.c_str(),
                   m_options.port);
        }
        first = false;
        lastOk = ok;
        std::unique_lock<std::mutex> guard(m_lock);
        // Returns true at once if m_stop was set during the report, and false when the interval
        // has passed. The lock is released while waiting.
        if (m_wake.wait_for(guard, std::chrono::milliseconds(intervalMs), [this] { return m_stop; })) break;
    }
    unsigned ignored = 0;
    // The offline report is sent only if the latest online report succeeded.
    if (lastOk) Report(false, ignored);
}

// intervalMs changes only on a successful reply with a positive interval; after a failure the
// previous one stays in use.
bool MgmtReporter::Report(bool online, unsigned& intervalMs) {
    httplib::Client http((m_options.tls ? "https://" : "http://") + m_options.host + ":" +
                         std::to_string(m_options.port));
    if (m_options.tls) {
        http.enable_server_certificate_verification(true);
        if (!m_options.caFile.empty()) http.set_ca_cert_path(m_options.caFile);
    }
    // Short limits, because Stop has to wait for a request in progress.
    http.set_connection_timeout(2, 0);
    http.set_read_timeout(3, 0);
    http.set_write_timeout(3, 0);

    httplib::Params items{{"sn", m_options.sn}, {"online", online ? "true" : "false"}, {"ip", m_options.vpnIp}};
    if (!m_options.boxPasswordMd5.empty()) items.emplace("password", m_options.boxPasswordMd5);
    if (!m_options.key.empty()) items.emplace("key", m_options.key);

    std::string body;
    const auto result =
        http.Get(ServerPaths::PathBoxReport, items, httplib::Headers{}, [&body](const char* data, size_t size) {
            // Returning false cancels the request, so an oversized reply counts as a failed
            // report.
            if (body.size() + size > kMaxReplyBytes) return false;
            body.append(data, size);
            return true;
        });
    if (!result || result->status != 200) return false;
    // Malformed JSON becomes an empty object, whose missing "succeed" reads as false.
    const QJsonObject reply = QJsonDocument::fromJson(QByteArray::fromStdString(body)).object();
    if (!reply.value("succeed").toBool()) return false;
    const int seconds = reply.value("interval").toInt(0);
    // The server speaks in seconds: 10 becomes 10000 ms, while 300 is held to 60000.
    if (seconds > 0) intervalMs = std::clamp(static_cast<unsigned>(seconds) * 1000u, kMinIntervalMs, kMaxIntervalMs);
    return true;
}
