#pragma once

#include <httplib.h>

#include <string>

class MgmtService;

// Puts the service on HTTP. Every reply, also to requests the HTTP layer refuses by itself
// (unknown path, oversized URL or body), is a JSON envelope.
class MgmtHttpServer {
public:
    explicit MgmtHttpServer(MgmtService& service);

    // Binds to host:port (port 0: any free port). Returns the bound port, or -1.
    int Bind(const std::string& host, int port);
    // Serves until Stop(); false when serving failed.
    bool Run();
    void Stop();

private:
    void Serve(const httplib::Request& request, httplib::Response& response);

    MgmtService& m_service;
    httplib::Server m_server;
};
