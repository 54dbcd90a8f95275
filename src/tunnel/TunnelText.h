#pragma once

#include <QString>
#include <vector>

#include "tunnel/RemoteNets.h"
#include "tunnel/TunnelModel.h"
#include "tunnel/TunnelProfile.h"

// The client's own words for the tunnel's state, for the user page's status line and the error box.
namespace Tunnel {

// Empty when stopped. nowMs is on the same clock as the status's times.
QString StatusLine(const Status& status, int64_t nowMs, int timeoutSeconds);
// Why a failed tunnel failed: the program's own line when it gave one, otherwise ours.
QString FailureReason(const Status& status, int timeoutSeconds);
// Why the server's configuration was refused, naming the directive and its line.
QString ProfileRefusal(const ProfileCheck& check);
// "1.2 MB" and the like.
QString ByteText(uint64_t bytes);
// "00:03:12"; hours go on past 99.
QString DurationText(int64_t ms);
// What a clash means, beside the network it belongs to.
QString ClashText(const Clash& clash);
// The warning for the clashes that keep traffic from the tunnel (adapters, full tunnel), one per line;
// empty when there is none.
QString ClashWarning(const std::vector<Clash>& clashes);

}  // namespace Tunnel
