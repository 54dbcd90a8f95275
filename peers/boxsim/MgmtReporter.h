#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

// Tells the management server that this box is online, again and again at the interval the server asks
// for, on a thread of its own; on Stop() it reports the box offline once, so that the server need not
// wait for the report to time out.
class MgmtReporter {
public:
    struct Options {
        std::string host;  // the management server
        unsigned port = 0;
        bool tls = false;    // HTTPS, with the server's certificate and name checked
        std::string caFile;  // CA certificates (PEM) for that check; empty: the system's
        std::string sn;
        std::string vpnIp;                // the box's address as the client reaches it
        std::string boxPasswordMd5;       // empty: the server's default box password applies
        std::string key;                  // empty: none sent
        unsigned firstIntervalMs = 5000;  // until the server has named its own
    };

    MgmtReporter() = default;
    ~MgmtReporter();
    MgmtReporter(const MgmtReporter&) = delete;
    MgmtReporter& operator=(const MgmtReporter&) = delete;

    void Start(const Options& options);
    void Stop();

    // "HOST:PORT" into its parts; false when it is not that.
    static bool SplitHostPort(const std::string& text, std::string& host, unsigned& port);
    // The same, after an optional "http://" or "https://" (which sets tls).
    static bool SplitServer(const std::string& text, std::string& host, unsigned& port, bool& tls);

private:
    void Run();
    // One report; the interval the server asked for in intervalMs when it answered.
    bool Report(bool online, unsigned& intervalMs);

    Options m_options;
    std::thread m_thread;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_stop = false;
};
