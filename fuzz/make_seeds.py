#!/usr/bin/env python3
"""Writes the starting corpus of each fuzz target into fuzz/<area>/seeds/: well-formed inputs built from
the values the unit tests use, so that the fuzzer starts past the length and tag checks.
Run it again after a wire format changes: python3 fuzz/make_seeds.py"""

import json
import os
import re
import struct

here = os.path.dirname(os.path.abspath(__file__))


def wire_names(header):
    """The names of a table in src/wire/ (e.g. BoxMethods.h), by their C++ names."""
    with open(os.path.join(here, os.pardir, "src", "wire", header), encoding="utf-8") as f:
        return dict(re.findall(r'static constexpr char (\w+)\[\] = "([^"]*)";', f.read()))


box_methods = wire_names("BoxMethods.h")


def write(area, name, data):
    folder = os.path.join(here, area, "seeds")
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("utf-8")
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def i32(v):
    return struct.pack("<i", v)


def f64(v):
    return struct.pack("<d", v)


def text(t):
    b = t.encode("utf-8") if isinstance(t, str) else t
    return struct.pack("<I", len(b)) + b


# --- server replies (bodies as in tests/server/tst_protocol_replies.cpp) -------------------------------------
ok = {"succeed": True, "info": "", "error": 0}
server = {
    "login": dict(ok, token="tok-1", **{"ca-text": "client\nremote x", "ca-name": "c.ovpn"}, ver="3.1",
                  permission=5, auth=1),
    "lost_signin": {"succeed": False, "info": "", "error": 2},
    "users": dict(ok, userlist=[{"user": "admin", "auth": 0, "online": True, "permission": 7, "remark": "boss"},
                                {"user": "no-remark", "auth": 1, "online": False, "permission": 1},
                                "not an object", 42, None, []]),
    "user": dict(ok, user="bob", remark="r", online=True, auth=1, permission=6),
    "user_devices": dict(ok, devices=[{"sn": "A1", "alias": "Press 1", "contact": True},
                                      {"sn": "A3", "alias": "Press 3", "contact": False}]),
    "device_users": dict(ok, users=[{"user": "bob", "remark": "night shift", "contact": True},
                                    {"user": "eve", "contact": True}]),
    "boxes": dict(ok, devices=[{"sn": "SN1", "alias": "Press", "online": True, "vpn": True, "state": 3,
                                "remark": "hall", "ip": "10.8.0.6", "serverIP": "203.0.113.5",
                                "serverPort": 1194, "bind": "x"},
                               {"sn": "SN4", "alias": "中文", "online": True, "vpn": False, "remark": "r",
                                "ip": "i", "serverIP": "s", "state": 2}]),
    "box_info": dict(ok, ip="10.8.0.6", serverIP="1.2.3.4", vpn=True, serverPort=1194, bind="bound to bob"),
    "box_vpn": dict(ok, serverIP="198.51.100.7", serverPort="1195"),
    "odd_types": {"succeed": 1, "info": "", "error": 0.0,
                  "devices": [{"sn": 20230001, "alias": 1.5, "online": 1, "vpn": "true", "remark": None,
                               "ip": True, "serverIP": -7, "state": 2.9}]},
    "error_text": {"succeed": False, "info": "", "error": "1"},
}
for name, body in server.items():
    write("server", name + ".json", json.dumps(body, ensure_ascii=False, separators=(",", ":")))
write("server", "nested.json", '{"succeed":true,"info":' + "[" * 40 + "]" * 40 + ',"error":0}')

# --- lumo frames: first byte picks the cut size, then frames as on the wire ----------------------------------


def frame(kind, ident, body):
    return b"LM\x01" + bytes([kind]) + struct.pack("<II", ident, len(body)) + body


call = frame(1, 7, text(box_methods["GetServerIP"]) + i32(2) + text("Lumo::utils::String") + text("10.0.0.1"))
reply = frame(2, 7, text("Lumo::utils::String") + text("10.0.0.1"))
write("lumo", "call_reply", b"\x05" + call + reply)
write("lumo", "error_reply", b"\x01" + frame(3, 9, text("unknown method")))
write("lumo", "ping_pong", b"\x20" + frame(4, 1, b"") + frame(5, 1, b""))
write("lumo", "values", b"\x03" + frame(2, 2, i32(3) + text("a") + text("") + text("车间") + f64(18.5)))

# --- device values (samples of tests/boxrpc/tst_devicecodec.cpp) ----------------------------------------


def record(fields):
    out = b""
    for f in fields:
        out += f64(f) if isinstance(f, float) else i32(f) if isinstance(f, int) else text(f)
    return out


samples = {
    "stRunTimeInfo": record(["2.4.1", "TB21000001", "192.168.1.100", "aux", "TB-2100", "ETH+4G"]),
    "stSysInfo": record(["5.10", "Linux", "2023-06-18", "b1"]),
    "stSpaceInfo": record([7456, 1840, 5616, 512]),
    "stAdapterCommonInfo": record([0, 1, 0, "192.168.1.10", "255.255.255.0", "192.168.1.1", "8.8.8.8"]),
    "st4GConnectInfo": record([1, 1, 18.5, "46000", "CMNET", "", "p4", "01:02:03"]),
    "stWifiConnectInfo": record([1, 1, 24.0, "车间无线", "12345678", "00:10:00"]),
    "stWifiHotspotInfo": record([1, 1, 2, "TarvoBox", "7315594280", "192.168.100.1"]),
    "std::vector<std::pair<std::string, int>>": i32(3) + text("eth0") + i32(0) + text("4G") + i32(1)
    + text("wlan0") + i32(2),
    "std::vector<std::string>": i32(3) + text("Workshop-AP") + text("") + text("车间无线"),
    "int": i32(1),
    "bool": b"\x01",
    "Lumo::utils::String": text("10.0.0.1"),
}
for n, (tag, value) in enumerate(samples.items()):
    write("boxrpc", "reply_%02d" % n, text(tag) + value)
write("boxrpc", "args_adapter",
      i32(2) + text("int") + i32(0) + text("stAdapterCommonInfo") + samples["stAdapterCommonInfo"])
write("boxrpc", "args_mode", i32(2) + text("int") + i32(2) + text("int") + i32(1))
write("boxrpc", "args_none", i32(0))

# --- discovery: the first 4 bytes are the request number the reply must carry --------------------------------


def reply_datagram(number, info, ip, n):
    payload = text(info) + text(ip) + i32(n)
    return struct.pack("<IBI", number, 1, len(payload)) + payload


write("discovery", "reply", reply_datagram(0x01020304, "TB1001 Press", "192.168.1.20", 1))
write("discovery", "reply_empty", reply_datagram(1, "", "", 0))
arp = (b"\xff" * 6 + b"\x02\x00\x00\x00\x00\x02" + b"\x08\x06" + struct.pack(">HHBBH", 1, 0x0800, 6, 4, 1)
       + b"\x02\x00\x00\x00\x00\x02" + bytes([10, 77, 0, 9]) + b"\x00" * 6 + bytes([10, 77, 0, 1]))
write("discovery", "arp_request", arp)

# --- the network page's address texts: IP, mask and gateway on three lines ------------------------------------
write("confpages", "ethernet", "192.168.1.10\n255.255.255.0\n192.168.1.1")
write("confpages", "no_mask", "10.0.0.5\n\n10.0.0.1")
write("confpages", "wide_mask", "172.16.4.9\n255.240.0.0\n172.16.0.1")
write("confpages", "fields", "1.22.333.0")

# --- the tunnel configuration the server hands out ------------------------------------------------------------
write("tunnel", "client", "client\ndev tun\nproto udp\nremote 127.0.0.1 11940\nnobind\npersist-key\n"
      "remote-cert-tls server\n<ca>\n-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n</ca>\n"
      "<key>\nKEY\n</key>\nverb 3\n")
write("tunnel", "quoted", "# comment\n; another\n--remote \"box.example\" 1194 udp\nsetenv-safe 'A B'\n"
      "cipher AES-256-GCM\\\n")
write("tunnel", "refused", "client\nscript-security 2\nup /bin/true\n")
