#pragma once

// Everything a user of the library needs, client and server side.
#include "Address.h"
#include "DeserializeBlockError.h"
#include "DispatchClient.h"
#include "DispatchServer.h"
#include "Exception.h"
#include "IBuffer.h"
#include "IClient.h"
#include "IClientFactory.h"
#include "Limits.h"
#include "MemoryBuffer.h"
#include "Serialize.h"
#include "String.h"
#include "SyncProxy.h"
#include "TCPClient.h"
