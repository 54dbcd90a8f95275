#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class BoxLink;

// A real OpenVPN server on loopback for tests, without a tun device ("dev null", TLS point to point), with a
// certificate authority, server and client certificates made fresh by openssl for this run.
class OpenVpnLab {
public:
    OpenVpnLab();
    ~OpenVpnLab();
    OpenVpnLab(const OpenVpnLab&) = delete;
    OpenVpnLab& operator=(const OpenVpnLab&) = delete;

    // Empty when both programs are there; otherwise why the lab cannot run.
    static QString Missing();

    // Makes the certificates and starts the server on 127.0.0.1:port (UDP), a free port when port is 0.
    // False with Error() on failure.
    bool Start(quint16 port = 0);
    quint16 Port() const { return m_port; }
    // Writes the client configuration to path and gives the management server's options that hand it out
    // with this server's address; empty when it cannot be written.
    QStringList WriteServerOptions(const QString& path) const;
    void Stop();
    // Before Start: both ends ping each other, so that a lost server is noticed within seconds.
    void SetKeepAlive(bool on) { m_keepAlive = on; }
    // Before Start: the server hands out addresses from 10.8.0.0/24 and pushes these options ("route ..."), as
    // a box's server pushes its networks; the client then pulls them and adds the route 172.16.5.0/24 itself.
    void SetPushed(const QStringList& options) { m_pushed = options; }
    // Stops the server and starts it again on the same port, with no peer: a peer that vanished without a
    // word would otherwise hold a point-to-point server until it times out.
    bool Restart();
    QString Error() const { return m_error; }

    // The client configuration the management server hands out: inline certificates, the address 10.8.0.6,
    // and a ping and a handshake window that notice a lost or busy server within seconds.
    QString ClientConfig() const;
    // The folder of the certificates and the server's log.
    QString Dir() const { return m_dir.path(); }
    QString ServerLog() const;
    // True once the client's tunnel has completed its handshake, as the program tells its management interface.
    static bool TunnelUp(BoxLink& link);

    static QString OpenVpnProgram();

private:
    bool Run(const QStringList& args);
    bool StartServer();

    QTemporaryDir m_dir;
    QProcess m_server;
    QString m_error;
    quint16 m_port = 0;
    bool m_keepAlive = false;
    QStringList m_pushed;
};
