/*
 * Turns routing directives into the networks a tunnel takes over and finds where they collide with
 * the PC's own. NetsReader keeps two parts, one filled by ReadConfig and one by ReadLog, and both
 * go through Apply. Nets() merges them without changing either, so the two readers may run in
 * either order and Nets() may be asked again after each. FindClashes then compares that result
 * with the list from AdapterNets.
 */
#include "tunnel/RemoteNets.h"

#include <algorithm>
#include <cstring>

#include "platform/native/Adapters.h"
#include "tunnel/TunnelProfile.h"

namespace Tunnel {

namespace {

// A route's network: "route network [mask [gateway [metric]]]" (no mask: a host route), or
// "route-ipv6 net/bits [gateway [metric]]". Names and the program's keywords ("vpn_gateway") are not ours to
// resolve: left out.
bool RouteNet(const std::vector<std::string>& words, IpNet& net) {
    if (words.size() < 2) return false;
    if (words[0] == "route") {
        IpAddr addr;
        if (!ParseIp(words[1], addr) || addr.v6) return false;
        int prefix = 32;
        if (words.size() > 2 && words[2] != "default" && !MaskPrefix(words[2], prefix)) return false;
        net = MakeNet(addr, prefix);
        return true;
    }
    return ParseNet(words[1], net) && net.addr.v6;
}

void AddOnce(std::vector<IpNet>& list, const IpNet& net) {
    if (std::find(list.begin(), list.end(), net) == list.end()) list.push_back(net);
}

}  // namespace

void NetsReader::Apply(const std::vector<std::string>& words, Part& part) {
    if (words.empty()) return;
    const std::string& name = words[0];
    if (name == "route" || name == "route-ipv6") {
        IpNet net;
        if (!RouteNet(words, net)) return;
        // A /0 becomes a flag and stays out of the list, since FindClashes would find it
        // overlapping every adapter of its family.
        if (net.prefix == 0)
            (net.addr.v6 ? part.full6 : part.full4) = true;
        else
            AddOnce(part.routes, net);
    } else if (name == "ifconfig" && words.size() > 1) {
        IpAddr addr;
        if (ParseIp(words[1], addr) && !addr.v6) part.local4 = ToString(addr);
    } else if (name == "ifconfig-ipv6" && words.size() > 1) {
        IpNet net;
        // The prefix length is cut off first, so that the host part is kept: "fd00::5/64" is read
        // as "fd00::5". ToString gives it the one spelling that FindClashes compares.
        if (ParseNet(words[1].substr(0, words[1].find('/')), net) && net.addr.v6) part.local6 = ToString(net.addr);
    } else if (name == "route-gateway" && words.size() > 1) {
        part.gateway = words[1];
    } else if (name == "redirect-gateway") {
        const auto has = [&words](const char* flag) {
            return std::find(words.begin(), words.end(), flag) != words.end();
        };
        // IPv4 is redirected unless "!ipv4" is given, IPv6 only on request: "redirect-gateway
        // ipv6" sets both flags, "redirect-gateway ipv6 !ipv4" only the second. Apply sets flags
        // and does not clear them, so a new reading must start from a fresh Part.
        if (!has("!ipv4")) part.full4 = true;
        if (has("ipv6")) part.full6 = true;
    }
}

void NetsReader::ReadConfig(const std::string& text) {
    m_config = Part();
    m_noPull = false;
    for (const Directive& d : ReadDirectives(text)) {
        if (d.words[0] == "route-nopull") m_noPull = true;
        Apply(d.words, m_config);
    }
}

bool NetsReader::ReadLog(const std::string& message) {
    const size_t prefixLength = std::strlen(kPushPrefix);
    if (message.compare(0, prefixLength, kPushPrefix) != 0) return false;
    // The prefix holds the opening quote, so a message without a closing one finds that quote
    // here, before prefixLength; the options then run to the message's end.
    size_t end = message.rfind('\'');
    if (end == std::string::npos || end < prefixLength) end = message.size();
    const std::string options = message.substr(prefixLength, end - prefixLength);
    // The previous reply decides whether this one adds or replaces. After "push-continuation 2"
    // the next reply joins its routes; after "push-continuation 1", or none, the next one starts
    // afresh.
    if (!m_continues) m_pushed = Part();
    m_continues = false;
    size_t from = 0;
    std::vector<std::string> words;
    // The last option has no comma after it, so `comma` falls back to the size and the loop ends
    // at size + 1. Empty pieces give no words, and a piece that cannot be split is passed over
    // while the rest is still read.
    while (from <= options.size()) {
        const size_t comma = std::min(options.find(',', from), options.size());
        if (SplitDirectiveLine(options.substr(from, comma - from), words) && !words.empty()) {
            // "push-continuation 2": more replies follow; 1: the last one.
            if (words[0] == "push-continuation")
                m_continues = words.size() > 1 && words[1] == "2";
            else
                Apply(words, m_pushed);
        }
        from = comma + 1;
    }
    return true;
}

void NetsReader::ClearPushed() {
    m_pushed = Part();
    m_continues = false;
}

TunnelNets NetsReader::Nets() const {
    TunnelNets nets;
    // Both lists are already free of duplicates, so only the configuration's networks need
    // remembering. A network in both is listed once, with `pushed` false.
    std::vector<IpNet> seen;
    for (const IpNet& net : m_config.routes) {
        AddOnce(seen, net);
        nets.routes.push_back(RemoteNet{net, false});
    }
    // route-nopull holds back the pushed routes and, below, the pushed full-tunnel flags. The
    // pushed addresses and gateway still count.
    if (!m_noPull)
        for (const IpNet& net : m_pushed.routes)
            if (std::find(seen.begin(), seen.end(), net) == seen.end()) nets.routes.push_back(RemoteNet{net, true});
    // What the server pushes replaces the configuration's own.
    nets.local4 = m_pushed.local4.empty() ? m_config.local4 : m_pushed.local4;
    nets.local6 = m_pushed.local6.empty() ? m_config.local6 : m_pushed.local6;
    nets.routeGateway = m_pushed.gateway.empty() ? m_config.gateway : m_pushed.gateway;
    nets.fullTunnel4 = m_config.full4 || (!m_noPull && m_pushed.full4);
    nets.fullTunnel6 = m_config.full6 || (!m_noPull && m_pushed.full6);
    return nets;
}

std::vector<AdapterNet> AdapterNets(const std::vector<NetworkAdapter>& adapters) {
    std::vector<AdapterNet> nets;
    for (const NetworkAdapter& adapter : adapters) {
        for (const AdapterAddress& a : adapter.addresses) {
            IpAddr addr;
            addr.v6 = a.v6;
            // An IPv4 address fills only the front of the array; IpAddr::bytes must have room for
            // all of a.bytes.
            std::copy(a.bytes.begin(), a.bytes.end(), addr.bytes.begin());
            nets.push_back(
                AdapterNet{adapter.label.empty() ? adapter.name : adapter.label, addr, MakeNet(addr, a.prefix)});
        }
    }
    return nets;
}

std::vector<Clash> FindClashes(const TunnelNets& nets, const std::vector<AdapterNet>& adapters) {
    std::vector<Clash> clashes;
    if (nets.fullTunnel4) clashes.push_back(Clash{Clash::Kind::FullTunnel, {}, {}, {}, false});
    if (nets.fullTunnel6) clashes.push_back(Clash{Clash::Kind::FullTunnel, {}, {}, {}, true});

    // The tunnel's own adapter holds its local address; all of that adapter's networks are the tunnel's.
    std::vector<std::string> own;
    // This pass must be finished before routes are compared: an adapter's other networks may stand
    // in the list before the address that marks it as the tunnel's. Adapters are told apart by the
    // name AdapterNets gave them.
    for (const AdapterNet& a : adapters) {
        const std::string text = ToString(a.address);
        if ((!nets.local4.empty() && text == nets.local4) || (!nets.local6.empty() && text == nets.local6))
            own.push_back(a.adapter);
    }
    for (const RemoteNet& route : nets.routes) {
        for (const AdapterNet& a : adapters) {
            if (std::find(own.begin(), own.end(), a.adapter) != own.end()) continue;
            if (Overlaps(route.net, a.net))
                clashes.push_back(Clash{Clash::Kind::Adapter, route.net, a.net, a.adapter, route.net.addr.v6});
        }
    }
    for (size_t i = 0; i < nets.routes.size(); ++i)
        for (size_t j = i + 1; j < nets.routes.size(); ++j)
            if (Overlaps(nets.routes[i].net, nets.routes[j].net))
                clashes.push_back(
                    Clash{Clash::Kind::Route, nets.routes[i].net, nets.routes[j].net, {}, nets.routes[i].net.addr.v6});
    return clashes;
}

}  // namespace Tunnel
