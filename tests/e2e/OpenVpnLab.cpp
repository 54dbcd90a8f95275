#include "OpenVpnLab.h"

#include <QFile>
#include <QStandardPaths>
#include <QTextStream>
#include <QUdpSocket>

#include "boxlink/BoxLink.h"

namespace {
QString ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool WriteFile(const QString& path, const QByteArray& data) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}
}  // namespace

OpenVpnLab::OpenVpnLab() = default;

OpenVpnLab::~OpenVpnLab() { Stop(); }

QString OpenVpnLab::OpenVpnProgram() {
    const QStringList paths = {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin"), QStringLiteral("/usr/bin")};
    return QStandardPaths::findExecutable(QStringLiteral("openvpn"), paths);
}

QString OpenVpnLab::Missing() {
    if (OpenVpnProgram().isEmpty()) return QStringLiteral("openvpn is not installed");
    if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty()) return QStringLiteral("openssl is not installed");
    return QString();
}

bool OpenVpnLab::Run(const QStringList& args) {
    QProcess p;
    p.setWorkingDirectory(m_dir.path());
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("openssl"), args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        m_error = QStringLiteral("openssl %1: %2").arg(args.join(' '), QString::fromLocal8Bit(p.readAll()));
        return false;
    }
    return true;
}

bool OpenVpnLab::Start(quint16 port) {
    if (!m_dir.isValid()) return false;
    if (port == 0) {
        QUdpSocket probe;  // closed again before the server binds it
        if (!probe.bind(QHostAddress(QHostAddress::LocalHost), 0)) {
            m_error = QStringLiteral("no free UDP port");
            return false;
        }
        port = probe.localPort();
    }
    m_port = port;
    const QStringList ec = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
    if (!Run(QStringList{"req", "-x509"} + ec + QStringList{"-keyout", "ca.key", "-out", "ca.crt", "-days", "2", "-subj", "/CN=Tarvo test CA"}))
        return false;
    for (const QString& who : {QStringLiteral("server"), QStringLiteral("client")}) {
        const QString usage = who == QLatin1String("server") ? QStringLiteral("serverAuth") : QStringLiteral("clientAuth");
        if (!WriteFile(m_dir.filePath(who + ".ext"), QStringLiteral("basicConstraints=CA:FALSE\nkeyUsage=digitalSignature,keyAgreement\n"
                                                                   "extendedKeyUsage=%1\n").arg(usage).toUtf8()))
            return false;
        if (!Run(QStringList{"req"} + ec + QStringList{"-keyout", who + ".key", "-out", who + ".csr", "-subj", "/CN=" + who}))
            return false;
        if (!Run({"x509", "-req", "-in", who + ".csr", "-CA", "ca.crt", "-CAkey", "ca.key", "-CAcreateserial", "-out",
                  who + ".crt", "-days", "2", "-extfile", who + ".ext"}))
            return false;
    }

    return StartServer();
}

bool OpenVpnLab::Restart() {
    Stop();
    return StartServer();
}

bool OpenVpnLab::StartServer() {
    const quint16 port = m_port;
    m_server.setWorkingDirectory(m_dir.path());
    m_server.setProcessChannelMode(QProcess::MergedChannels);
    m_server.setStandardOutputFile(m_dir.filePath(QStringLiteral("server.log")));
    QStringList args{"--tls-server", "--dev", "null", "--proto", "udp", "--local", "127.0.0.1",
                                      "--lport", QString::number(port), "--float", "--ca", "ca.crt", "--cert",
                                      "server.crt", "--key", "server.key", "--dh", "none", "--verb", "3", "--ifconfig",
                                      "10.8.0.5", "10.8.0.6", "--ifconfig-noexec", "--ifconfig-nowarn"};
    if (m_keepAlive) args << "--ping" << "1";
    if (!m_pushed.isEmpty()) {
        // A server for many clients wants a tun device: "null" stands in for it, the pool gives the address.
        args = QStringList{"--mode", "server", "--tls-server", "--dev", "null", "--dev-type", "tun", "--proto", "udp",
                           "--local", "127.0.0.1", "--lport", QString::number(port), "--ca", "ca.crt", "--cert",
                           "server.crt", "--key", "server.key", "--dh", "none", "--verb", "3", "--topology", "subnet",
                           "--ifconfig", "10.8.0.1", "255.255.255.0", "--ifconfig-pool", "10.8.0.6", "10.8.0.20",
                           "--ifconfig-noexec", "--ifconfig-nowarn", "--push", "topology subnet", "--push",
                           "route-gateway 10.8.0.1"};
        for (const QString& option : m_pushed) args << "--push" << option;
    }
    m_server.start(OpenVpnProgram(), args);
    if (!m_server.waitForStarted(30000)) {
        m_error = m_server.errorString();
        return false;
    }
    return true;
}

void OpenVpnLab::Stop() {
    if (m_server.state() == QProcess::NotRunning) return;
    m_server.terminate();
    if (!m_server.waitForFinished(10000)) {
        m_server.kill();
        m_server.waitForFinished(10000);
    }
}

QStringList OpenVpnLab::WriteServerOptions(const QString& path) const {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(ClientConfig().toUtf8()) < 0) return {};
    return {"--vpn-config", path, "--vpn-server", QStringLiteral("127.0.0.1:%1").arg(m_port)};
}

QString OpenVpnLab::ClientConfig() const {
    QString text;
    QTextStream out(&text);
    out << (m_pushed.isEmpty() ? "tls-client\n" : "client\nroute-noexec\nroute 172.16.5.0 255.255.255.0\n")
        << "dev null\nproto udp\nnobind\nremote-cert-tls server\nverb 3\n"
        << (m_pushed.isEmpty() ? "ifconfig 10.8.0.6 10.8.0.5\n" : "") << "ifconfig-noexec\nifconfig-nowarn\n"
        << (m_keepAlive ? "ping 1\nping-restart 3\nhand-window 4\n" : "")
        << "<ca>\n" << ReadFile(m_dir.filePath(QStringLiteral("ca.crt"))) << "</ca>\n"
        << "<cert>\n" << ReadFile(m_dir.filePath(QStringLiteral("client.crt"))) << "</cert>\n"
        << "<key>\n" << ReadFile(m_dir.filePath(QStringLiteral("client.key"))) << "</key>\n";
    return text;
}

QString OpenVpnLab::ServerLog() const { return ReadFile(m_dir.filePath(QStringLiteral("server.log"))); }

bool OpenVpnLab::TunnelUp(BoxLink& link) {
    return link.Watch()->Current().phase == Tunnel::Phase::Connected;
}
