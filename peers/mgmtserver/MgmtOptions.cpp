/*
 * Turns the argument list into a filled MgmtOptions or an error message. Parse works in two
 * stages: a loop takes the options one by one, converting and range-checking each value, then the
 * steps after it fill gaps from the environment and test rules that span several options. It
 * collects everything in a local object and copies that to the caller only on success. Both
 * address options share ParseHostPort and differ in the lowest port they allow.
 */
#include "MgmtOptions.h"

#include "TextRules.h"

namespace {

// Leaves port untouched on failure. The test for a minus sign covers text such as "-0", whose
// numeric value alone would pass a minimum of 0.
bool ParsePort(const std::string& text, int minPort, int& port) {
    const auto value = TextRules::ParseInt32(text);
    if (!value || *value < minPort || *value > 65535 || text[0] == '-') return false;
    port = *value;
    return true;
}

}  // namespace

// Host is written before the port is checked, so it may have changed even when the result is
// false. Parse can live with that because it drops its local object on failure.
bool MgmtOptions::ParseHostPort(const std::string& text, int minPort, std::string& host, int& port) {
    // The last colon separates the port, since an IPv6 address has colons of its own: "[::1]:8080"
    // gives "[::1]" and "8080". A colon at position 0 would mean an empty host, which is refused,
    // so front() below has a character to read.
    const auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    host = text.substr(0, colon);
    if (host.front() == '[') {
        // Three characters is the shortest form with something between the brackets, so "[]" is
        // refused. For "[::1]", five characters long, the next step keeps the three in the middle.
        if (host.size() < 3 || host.back() != ']') return false;
        host = host.substr(1, host.size() - 2);
    } else if (host.find(':') != std::string::npos) {
        return false;  // an IPv6 address needs brackets
    }
    return ParsePort(text.substr(colon + 1), minPort, port);
}

// Options are read from left to right, and a repeated one overwrites the earlier value. Each
// failure sets error and leaves out as it was.
bool MgmtOptions::Parse(const std::vector<std::string>& args, const EnvLookup& env, MgmtOptions& out,
                        std::string& error) {
    MgmtOptions opt;
    bool havePassword = false;
    bool haveBoxKey = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        bool inlineValue = false;
        // Splits at the first equals sign only, so "--box-key=a=b" gives the value "a=b". Names
        // without the two leading dashes are not split.
        const auto eq = name.find('=');
        if (name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            inlineValue = true;
        }
        // Takes the inline value if there is one, otherwise the next argument, and advances i so
        // that the loop does not read that argument as an option. The next argument is taken as it
        // is, even if it begins with dashes. An empty inline value counts as given.
        auto takeValue = [&](std::string& into) {
            if (inlineValue) {
                into = value;
                return true;
            }
            if (i + 1 >= args.size()) {
                error = name + " needs a value";
                return false;
            }
            into = args[++i];
            return true;
        };
        auto takeSeconds = [&](double& into) {
            std::string text;
            if (!takeValue(text)) return false;
            const auto seconds = TextRules::ParseSeconds(text);
            // The upper bound is seven days, 86400 * 7 = 604800 seconds, the figure named in the
            // message. Fractions are allowed, down to 0.1.
            if (!seconds || *seconds < 0.1 || *seconds > 86400 * 7) {
                error = name + " needs a number of seconds between 0.1 and 604800";
                return false;
            }
            into = *seconds;
            return true;
        };

        if (name == "--help" || name == "-h") {
            opt.help = true;
        } else if (name == "--listen") {
            std::string text;
            if (!takeValue(text)) return false;
            // The minimum of 0 lets the system choose the port. The VPN server below needs at
            // least 1, because its port is passed on to clients.
            if (!ParseHostPort(text, 0, opt.listenHost, opt.listenPort)) {
                error = "--listen needs ADDR:PORT (PORT 0 picks a free port)";
                return false;
            }
        } else if (name == "--db") {
            if (!takeValue(opt.dbPath)) return false;
        } else if (name == "--admin-password") {
            if (!takeValue(opt.adminPassword)) return false;
            // Records that the option was given, so that even an empty value on the command line
            // wins over the environment.
            havePassword = true;
        } else if (name == "--reset-admin-password") {
            opt.resetAdminPassword = true;
        } else if (name == "--vpn-server") {
            std::string text;
            if (!takeValue(text)) return false;
            if (!ParseHostPort(text, 1, opt.vpnServerHost, opt.vpnServerPort)) {
                error = "--vpn-server needs ADDR:PORT";
                return false;
            }
        } else if (name == "--vpn-config") {
            if (!takeValue(opt.vpnConfigPath)) return false;
        } else if (name == "--vpn-config-name") {
            if (!takeValue(opt.vpnConfigName)) return false;
        } else if (name == "--session-timeout") {
            if (!takeSeconds(opt.sessionTimeout)) return false;
        } else if (name == "--box-timeout") {
            if (!takeSeconds(opt.boxTimeout)) return false;
        } else if (name == "--box-key") {
            if (!takeValue(opt.boxKey)) return false;
            haveBoxKey = true;
        } else if (name == "--default-box-password") {
            if (!takeValue(opt.defaultBoxPassword)) return false;
        } else if (name == "--max-users") {
            std::string text;
            if (!takeValue(text)) return false;
            const auto count = TextRules::ParseInt32(text);
            // Zero is accepted; only negative counts and text that is not a number are refused.
            if (!count || *count < 0) {
                error = "--max-users needs a count";
                return false;
            }
            opt.maxUsers = *count;
        } else if (name == "--hash-cost") {
            std::string text;
            if (!takeValue(text)) return false;
            if (text == "interactive") {
                opt.hashCost = PasswordHasher::Cost::Interactive;
            } else if (text == "min") {
                opt.hashCost = PasswordHasher::Cost::Minimum;
            } else {
                error = "--hash-cost is interactive or min";
                return false;
            }
        } else if (name == "--seed") {
            if (!takeValue(opt.seedPath)) return false;
        } else if (name == "--tls-cert") {
            if (!takeValue(opt.tlsCertPath)) return false;
        } else if (name == "--tls-key") {
            if (!takeValue(opt.tlsKeyPath)) return false;
        } else if (name == "--keep-alive") {
            std::string text;
            if (!takeValue(text)) return false;
            const auto seconds = TextRules::ParseInt32(text);
            // The minimum of 1 keeps given values apart from the default -1, which makes
            // MgmtHttpServer choose by protocol.
            if (!seconds || *seconds < 1 || *seconds > 3600) {
                error = "--keep-alive needs a number of seconds between 1 and 3600";
                return false;
            }
            opt.keepAliveSeconds = *seconds;
        } else {
            error = "unknown option " + name;
            return false;
        }
    }
    // Returns before the checks below, so --help works without --listen and --db. A bad option on
    // the same command line still fails, since the loop has already run.
    if (opt.help) {
        out = opt;
        return true;
    }
    if (!havePassword) {
        // The lookup returns null for an unset variable, and the option then keeps its default.
        if (const char* fromEnv = env("TARVO_ADMIN_PASSWORD")) opt.adminPassword = fromEnv;
    }
    if (!haveBoxKey) {
        if (const char* fromEnv = env("TARVO_BOX_KEY")) opt.boxKey = fromEnv;
    }
    // The initial -1 marks a missing option; 0 is a valid request for a free port.
    if (opt.listenPort < 0) {
        error = "--listen ADDR:PORT is required";
        return false;
    }
    if (opt.dbPath.empty()) {
        error = "--db FILE is required";
        return false;
    }
    // The two tests differ exactly when one path is given without the other. Both empty means
    // plain HTTP.
    if (opt.tlsCertPath.empty() != opt.tlsKeyPath.empty()) {
        error = "--tls-cert and --tls-key go together";
        return false;
    }
    // Must come before the check below, so that a host taken over from --listen is checked too.
    if (opt.vpnServerHost.empty()) opt.vpnServerHost = opt.listenHost;
    if (!TextRules::IsPlainText(opt.vpnServerHost, 253, false)) {
        error = "--vpn-server address is not valid";
        return false;
    }
    // Tested after the environment lookup, so a password from there satisfies it as well.
    if (opt.resetAdminPassword && opt.adminPassword.empty()) {
        error = "--reset-admin-password needs the password (--admin-password or TARVO_ADMIN_PASSWORD)";
        return false;
    }
    out = opt;
    return true;
}

// The defaults are repeated here as plain text. A change to an initialiser in MgmtOptions, or to
// the keep-alive choice in MgmtHttpServer, has to be made here too.
std::string MgmtOptions::HelpText() {
    return R"(Usage: tarvo-mgmt-server --listen ADDR:PORT --db FILE [options]

The management server of TarvoClient: sign-in, accounts, boxes, associations and box networking
over HTTP or HTTPS with JSON replies, stored in an SQLite file.

  --listen ADDR:PORT         address to listen on (only this one); PORT 0 picks a free port.
                             Once bound, stdout gets the line "listening on ADDR:PORT".
  --db FILE                  SQLite database, created on first start (mode 0600).
  --admin-password PW        password of the administrator "admin", used when the database has
                             none yet; may come from TARVO_ADMIN_PASSWORD instead (preferred:
                             a command line is visible to other local users).
  --reset-admin-password     set the administrator's password from the above even if it exists.
  --vpn-server ADDR:PORT     VPN server given to clients when a box is networked
                             (default: the listen address, port 1194).
  --vpn-config FILE          OpenVPN client configuration sent at sign-in ("ca-text").
  --vpn-config-name NAME     file name sent with it ("ca-name"; default: the name of FILE,
                             or client.ovpn).
  --session-timeout SECONDS  a sign-in ends when no request came for this long (default 30).
  --box-timeout SECONDS      a box is offline when it has not reported for this long (default 15).
  --box-key KEY              boxes must send key=KEY with their reports; may come from
                             TARVO_BOX_KEY. Without it any box report is accepted.
  --default-box-password PW  password of a box that reported none (default 864209753).
  --max-users N              most ordinary users the server holds (default 2000).
  --hash-cost interactive|min  cost of the password hash (default interactive; min for tests).
  --seed FILE                JSON file of demo users, boxes and associations to add at start.
  --tls-cert FILE            serve HTTPS with this certificate (PEM, the server's first, then
                             any intermediates); needs --tls-key.
  --tls-key FILE             the certificate's private key (PEM, not encrypted).
  --keep-alive SECONDS       how long an idle connection stays open (default 1 on HTTP, 15 on
                             HTTPS, so that heartbeats reuse the connection).
  --help                     this text.

Boxes report themselves with GET or POST /box/report?sn=SN[&online=true|false][&password=MD5]
[&ip=VPN-IP][&key=KEY]; see README.md.
)";
}
