#pragma once

#include <httplib.h>

#include <memory>
#include <string>

class MgmtService;
struct MgmtOptions;

// Puts the service on HTTP, or on HTTPS when the options name a certificate and key. Every reply, also
// to requests the HTTP layer refuses by itself (unknown path, oversized URL or body), is a JSON envelope.
class MgmtHttpServer {
public:
    MgmtHttpServer(MgmtService& service, const MgmtOptions& options);

    // False when the certificate or key could not be loaded (nothing can be served then).
    bool IsValid() const { return m_server->is_valid(); }
    bool IsTls() const { return m_tls; }
    // Binds to host:port (port 0: any free port). Returns the bound port, or -1.
    int Bind(const std::string& host, int port);
    // Serves until Stop(); false when serving failed.
    bool Run();
    void Stop();

private:
    void Serve(const httplib::Request& request, httplib::Response& response);

    MgmtService& m_service;
    bool m_tls = false;
    std::unique_ptr<httplib::Server> m_server;
};
