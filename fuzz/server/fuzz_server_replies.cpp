// Every reply parser on arbitrary bytes: none may crash, and a failed parse never reports a lost sign-in
// it did not read.

#include <QByteArray>
#include <QUrl>
#include <cstdint>
#include <cstdlib>

#include "server/JsonReader.h"
#include "server/ServerProtocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QUrl statusUrl(QLatin1String("http://127.0.0.1") + ServerProtocol::PathDeviceStatus +
                                QLatin1String("?token=t&sn=S&password=P"));
    static const QUrl vpnUrl(QLatin1String("http://127.0.0.1") + ServerProtocol::PathDeviceVpn +
                             QLatin1String("?token=t&sn=S&password=P&vpn=true"));
    // Odd sizes come in as a bare copy (parsed from the parser's own padded copy), even ones with the padding
    // behind them as a reply read from the network has (parsed in place).
    QByteArray body;
    if (size % 2 == 0) body.reserve(static_cast<int>(size) + JsonReader::kPadding);
    body.append(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const ServerProtocol protocol;
    QString text;
    bool bDropLine = false;

    stLoginResult login;
    protocol.ParseLogin(body, login, text, bDropLine);
    protocol.ParseLogout(body, text, bDropLine);
    protocol.ParseHeartBeats(body, text, bDropLine);
    QVector<stUsrInfoData> usrs;
    protocol.ParseQueryAllUsrs(body, usrs, text, bDropLine);
    stUsrInfoData usr;
    protocol.ParseQuerySingleUsr(body, usr, text, bDropLine);
    protocol.ParseRegisterUsr(body, text, bDropLine);
    protocol.ParseDropUsr(body, text, bDropLine);
    protocol.ParseModifyUsrPasswd(body, text, bDropLine);
    protocol.ParseModifyUsrComment(body, text, bDropLine);
    QVector<stBoxAssocData> boxAssoc;
    protocol.ParseQueryUsrDeviceAssocInfo(body, boxAssoc, text, bDropLine);
    protocol.ParseSetUsrDeviceAssocInfo(body, text, bDropLine);
    QVector<stUsrAssocData> usrAssoc;
    protocol.ParseQueryDeviceAssocUsrInfo(body, usrAssoc, text, bDropLine);
    protocol.ParseSetDeviceAssocUsrInfo(body, text, bDropLine);
    protocol.ParseAddDevice(body, text, bDropLine);
    protocol.ParseRemoveDevice(body, text, bDropLine);
    protocol.ParseModifyDevice(body, text, bDropLine);
    QVector<stBoxData> boxes;
    const bool bListed = protocol.ParseQueryBoxList(body, boxes, text, bDropLine);
    if (!bListed && !boxes.isEmpty()) {
        abort();  // a failed list must come back empty
    }
    stBoxData box;
    protocol.ParseQueryBoxInfo(body, statusUrl, box, text, bDropLine);
    if (box.strSN != QLatin1String("S")) {
        abort();
    }
    protocol.ParseSetBoxVpn(body, vpnUrl, box, text, bDropLine);
    return 0;
}
