#pragma once

#include "lumo/DispatchClient.h"
#include "lumo/Exception.h"
#include "lumo/SyncProxy.h"

#include "boxrpc/DeviceCodec.h"

// The one proxy call behind every remote method of the box's services: the arguments after the method name
// (the call still goes out when the library gives no argument buffer), the call, then the tagged result read
// into a local copy. Any failure (an exception from the library, no result, another tag, a short read) returns
// false and leaves result untouched. timeOutMs 0 keeps the library's default call time-out.
template <typename Result, typename... Args>
bool DeviceProxyCall(Lumo::RPC::DispatchClient* client, unsigned timeOutMs, const char* method, Result& result,
                     const Args&... args) {
    if (!client) return false;
    try {
        Lumo::RPC::SyncProxy proxy(client);
        if (timeOutMs) proxy.setTimeOut(timeOutMs);
        if (Lumo::utils::IBuffer* argsBuffer = proxy.argsBuffer(method)) {
            if (!DeviceCodec::WriteArgs(argsBuffer, args...))
                throw Lumo::Net::Exception("GeneratedPack", "serialize failed");
        }
        proxy.sync();
        Lumo::utils::IBuffer* reply = proxy.resultBuffer();
        if (!reply) throw Lumo::Net::Exception("GeneratedUnpack", "no result");
        Result local = result;
        if (!DeviceCodec::ReadTagged(reply, local)) throw Lumo::Net::Exception("GeneratedUnpack", "deserialize failed");
        result = std::move(local);
        return true;
    } catch (...) {
        return false;
    }
}
