#pragma once

#include <memory>

#include "lumo/IBuffer.h"
#include "lumo/String.h"

namespace Lumo {
namespace utils {
class MemoryBuffer;
}

namespace RPC {

class DispatchClient;

// A local context for one call at a time on a DispatchClient (not owned):
// argsBuffer(method) -> write the arguments -> sync() -> read resultBuffer().
class SyncProxy {
public:
    static constexpr unsigned kDefaultTimeOutMs = 5000;

    explicit SyncProxy(DispatchClient* client);
    ~SyncProxy();

    SyncProxy(const SyncProxy&) = delete;
    SyncProxy& operator=(const SyncProxy&) = delete;

    void setTimeOut(unsigned ms);
    unsigned timeOut() const { return m_timeOutMs; }

    // Starts a new call of method and returns the empty argument buffer; null when there is no
    // client or the name is empty or longer than Limits::kMaxMethodName. Drops any earlier result.
    utils::IBuffer* argsBuffer(const utils::String& method);

    // Performs the call. Throws Net::Exception when it fails (no argsBuffer() before, arguments past
    // the frame cap, offline, time-out, peer gone, peer refused the call).
    void sync();

    // The reply of the last successful sync(), read position at its start; null otherwise.
    utils::IBuffer* resultBuffer();

private:
    DispatchClient* m_client;
    unsigned m_timeOutMs = kDefaultTimeOutMs;
    std::string m_method;
    bool m_haveCall = false;
    bool m_haveResult = false;
    std::unique_ptr<utils::MemoryBuffer> m_args;
    std::unique_ptr<utils::MemoryBuffer> m_result;
};

}  // namespace RPC
}  // namespace Lumo
