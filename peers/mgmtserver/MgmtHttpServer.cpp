#include "MgmtHttpServer.h"

#include "MgmtOptions.h"
#include "MgmtService.h"
#include "QueryItems.h"
#include "ServerLog.h"

namespace {

const char* const kJsonType = "application/json;charset=UTF-8";

void SetJson(httplib::Response& response, const nlohmann::ordered_json& body) {
    response.set_content(body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), kJsonType);
}

// A path as it may appear in the log: printable ASCII, bounded.
std::string Printable(const std::string& text) {
    std::string out;
    for (char c : text.substr(0, 80)) out += (c >= 0x20 && c < 0x7F) ? c : '?';
    return text.size() > 80 ? out + "..." : out;
}

}  // namespace

MgmtHttpServer::MgmtHttpServer(MgmtService& service, const MgmtOptions& options)
    : m_service(service), m_tls(!options.tlsCertPath.empty()) {
    if (m_tls) {
        m_server = std::make_unique<httplib::SSLServer>(options.tlsCertPath.c_str(), options.tlsKeyPath.c_str());
    } else {
        m_server = std::make_unique<httplib::Server>();
    }
    httplib::Server& server = *m_server;
    server.set_payload_max_length(MgmtService::kMaxBodyBytes);
    server.set_read_timeout(5, 0);
    server.set_write_timeout(5, 0);
    // An idle connection holds a worker until it times out, and a stop waits for it. Over plain HTTP a
    // new connection costs next to nothing, so it is kept only briefly; over HTTPS it costs a handshake,
    // so it outlives the 10 s between heartbeats. The pool is large enough for the idle connections of a
    // few clients (each keeps up to three) beside the requests under way.
    const int keepAlive = options.keepAliveSeconds > 0 ? options.keepAliveSeconds : (m_tls ? 15 : 1);
    server.set_keep_alive_timeout(keepAlive);
    server.set_keep_alive_max_count(10000);
    server.new_task_queue = [] { return new httplib::ThreadPool(32); };
    // Headers and body leave in separate writes: without this the body waits for the client's delayed ACK.
    server.set_tcp_nodelay(true);

    auto serve = [this](const httplib::Request& request, httplib::Response& response) { Serve(request, response); };
    for (const auto& route : MgmtService::Routes()) {
        // The paths hold letters and slashes only, so they match themselves as patterns.
        if (route.first == "GET") {
            server.Get(route.second, serve);
        } else {
            server.Post(route.second, serve);
        }
    }

    // Runs before a body is read: refuse compressed bodies (they could expand past every bound)
    // and announced bodies above the limit.
    server.set_pre_routing_handler([](const httplib::Request& request, httplib::Response& response) {
        const std::string encoding = request.get_header_value("Content-Encoding");
        if (!encoding.empty() && encoding != "identity") {
            ServerLog::Line(request.method + " " + Printable(request.path) + " -> HTTP 415");
            response.status = 415;
            SetJson(response, MgmtService::Envelope(false, MgmtService::kBadRequest, "compressed bodies are refused"));
            return httplib::Server::HandlerResponse::Handled;
        }
        // Answer an announced oversized body at once instead of after reading or timing out on it.
        if (request.get_header_value<uint64_t>("Content-Length") > MgmtService::kMaxBodyBytes) {
            ServerLog::Line(request.method + " " + Printable(request.path) + " -> HTTP 413");
            response.status = 413;
            response.set_header("Connection", "close");
            SetJson(response, MgmtService::Envelope(false, MgmtService::kBadRequest, "body too large"));
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });

    server.set_error_handler([](const httplib::Request& request, httplib::Response& response) {
        if (!response.body.empty()) return;
        const std::string what = request.method.empty() ? std::string("request")
                                                        : request.method.substr(0, 10) + " " + Printable(request.path);
        ServerLog::Line(what + " -> HTTP " + std::to_string(response.status));
        SetJson(response, MgmtService::Envelope(false, MgmtService::kBadRequest,
                                                response.status == 404 ? "unknown request" : "bad request"));
    });

    server.set_exception_handler([](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
        response.status = 500;
        SetJson(response, MgmtService::Envelope(false, MgmtService::kBadRequest, "internal error"));
    });
}

void MgmtHttpServer::Serve(const httplib::Request& request, httplib::Response& response) {
    const QueryItems query(std::multimap<std::string, std::string>(request.params.begin(), request.params.end()));
    const MgmtReply reply = m_service.Handle(request.method, request.path, query, request.body);
    response.status = reply.httpStatus;
    SetJson(response, reply.body);
}

int MgmtHttpServer::Bind(const std::string& host, int port) {
    if (port == 0) return m_server->bind_to_any_port(host);
    return m_server->bind_to_port(host, port) ? port : -1;
}

bool MgmtHttpServer::Run() {
    return m_server->listen_after_bind();
}

void MgmtHttpServer::Stop() {
    m_server->stop();
}
