#pragma once

#include <functional>
#include <string>
#include <vector>

#include "PasswordHasher.h"

// The command line of tarvo-mgmt-server.
struct MgmtOptions {
    std::string listenHost;
    int listenPort = -1;  // 0: any free port, printed once bound
    std::string dbPath;
    std::string adminPassword;  // clear text as typed at the client; from the option or TARVO_ADMIN_PASSWORD
    bool resetAdminPassword = false;
    std::string vpnServerHost;  // empty: the listen address
    int vpnServerPort = 1194;
    std::string vpnConfigPath;
    std::string vpnConfigName;  // empty: the file name of vpnConfigPath
    double sessionTimeout = 30.0;
    double boxTimeout = 15.0;
    std::string boxKey;  // reports must carry it when set; from the option or TARVO_BOX_KEY
    std::string defaultBoxPassword = "864209753";
    int maxUsers = 2000;
    PasswordHasher::Cost hashCost = PasswordHasher::Cost::Interactive;
    std::string seedPath;
    // HTTPS when both are set: the server's certificate chain and its private key (PEM files).
    std::string tlsCertPath;
    std::string tlsKeyPath;
    // How long an idle connection is kept open; -1: 1 s on plain HTTP, 15 s on HTTPS, where a new
    // connection costs a handshake and heartbeats come every 10 s.
    int keepAliveSeconds = -1;
    bool help = false;

    using EnvLookup = std::function<const char*(const char*)>;
    // args excludes the program name. False with a message on a bad command line.
    static bool Parse(const std::vector<std::string>& args, const EnvLookup& env, MgmtOptions& out, std::string& error);
    static std::string HelpText();
    // "host:port" or "[v6]:port"; port within [minPort, 65535].
    static bool ParseHostPort(const std::string& text, int minPort, std::string& host, int& port);
};
