/*
 * Carries one call at a time through two reused buffers: argsBuffer() names the method and empties
 * both, the caller writes the arguments, and sync() passes them to the client and fills the
 * result. Two flags enforce that order.
 */
#include "lumo/SyncProxy.h"

#include "lumo/DispatchClient.h"
#include "lumo/Exception.h"
#include "lumo/Limits.h"
#include "lumo/MemoryBuffer.h"

namespace Lumo {
namespace RPC {

// Room left in a call frame once the method name and its length are in.
static constexpr std::size_t kArgsLimit = Limits::kMaxFrameBody - 4 - Limits::kMaxMethodName;

SyncProxy::SyncProxy(DispatchClient* client)
    : m_client(client),
      m_args(std::make_unique<utils::MemoryBuffer>(kArgsLimit)),
      m_result(std::make_unique<utils::MemoryBuffer>()) {}

SyncProxy::~SyncProxy() = default;

void SyncProxy::setTimeOut(unsigned ms) {
    m_timeOutMs = ms;
}

utils::IBuffer* SyncProxy::argsBuffer(const utils::String& method) {
    m_haveResult = false;
    m_result->clear();
    m_args->clear();
    // Dropped before the checks, so after a rejected name sync() throws instead of sending the
    // previous method.
    m_haveCall = false;
    if (!m_client || method.empty() || method.size() > Limits::kMaxMethodName) return nullptr;
    m_method = method.str();
    m_haveCall = true;
    return m_args.get();
}

void SyncProxy::sync() {
    // Lowered first and raised after call() returns, so a throw leaves resultBuffer() null.
    m_haveResult = false;
    if (!m_client) throw Net::Exception("sync", "no connection");
    if (!m_haveCall) throw Net::Exception("sync", "no method given");
    // Refused argument writes surface here, even if the caller ignored their return values.
    if (m_args->overflowed()) throw Net::Exception("sync", "arguments too large");
    m_client->call(m_method, *m_args, *m_result, m_timeOutMs);
    m_haveResult = true;
}

utils::IBuffer* SyncProxy::resultBuffer() {
    return m_haveResult ? m_result.get() : nullptr;
}

}  // namespace RPC
}  // namespace Lumo
