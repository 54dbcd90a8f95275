#pragma once

// The management server's request paths, the one list of them: the client sends its requests and routes
// the replies by them (ServerProtocol::PathLogin, ...), the test server routes them to its handlers, and
// the tests and fuzz targets address the server with them.
struct ServerPaths {
    static constexpr char PathLogin[] = "/user/login";
    static constexpr char PathLogout[] = "/user/logout";
    static constexpr char PathUsrList[] = "/user/list";
    static constexpr char PathUsrInfo[] = "/user/info";
    static constexpr char PathUsrInfoSet[] = "/user/info/set";
    static constexpr char PathUsrAdd[] = "/user/add";
    static constexpr char PathUsrRemove[] = "/user/remove";
    static constexpr char PathUsrChangePassword[] = "/user/changePassword";
    static constexpr char PathUsrDeviceContactList[] = "/user/device/contact/list";
    static constexpr char PathUsrDeviceContactSet[] = "/user/device/contact/set";
    static constexpr char PathDeviceUsrContactList[] = "/device/user/contact/list";
    static constexpr char PathDeviceUsrContactSet[] = "/device/user/contact/set";
    static constexpr char PathAddDevice[] = "/user/addDevice";
    static constexpr char PathRemoveDevice[] = "/user/removeDevice";
    static constexpr char PathSetDevice[] = "/user/setDevice";
    static constexpr char PathDeviceList[] = "/user/device/list";
    static constexpr char PathDeviceStatus[] = "/user/device/status";
    static constexpr char PathDeviceVpn[] = "/user/device/instruct/vpn";
    static constexpr char PathBeats[] = "/user/beats";
    // Sent by the boxes (the box simulator), never by the client.
    static constexpr char PathBoxReport[] = "/box/report";
};
