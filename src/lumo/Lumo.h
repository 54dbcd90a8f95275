#pragma once

// Everything a user of the library needs, client and server side.
#include "lumo/Address.h"
#include "lumo/DeserializeBlockError.h"
#include "lumo/DispatchClient.h"
#include "lumo/DispatchServer.h"
#include "lumo/Exception.h"
#include "lumo/IBuffer.h"
#include "lumo/IClient.h"
#include "lumo/IClientFactory.h"
#include "lumo/Limits.h"
#include "lumo/MemoryBuffer.h"
#include "lumo/Serialize.h"
#include "lumo/String.h"
#include "lumo/SyncProxy.h"
#include "lumo/TCPClient.h"
