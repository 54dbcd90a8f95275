#pragma once

#include "boxrpc/DeviceRecords.h"

// The checks an Ethernet adapter's addressing must pass before it is written to the box. An empty mask is
// replaced by "255.255.255.0" in the record first. Returns false at the first failing check:
//   - the IP address parses and is not 255.255.255.255;
//   - unless the IP address or the gateway is 0.0.0.0, the gateway lies in the IP address's subnet (a gateway
//     that does not parse counts as 255.255.255.255);
//   - the mask parses and is contiguous (ones, then only zeros).
// The DNS text is not looked at.
bool CheckEthernetAddressing(stAdapterCommonInfo& info);
