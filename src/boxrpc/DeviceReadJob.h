#pragma once

#include <functional>

#include "boxrpc/BoxJob.h"
#include "boxrpc/BoxRpcClient.h"

// The shape of every single-request read: make the record with its initial values, call the client, and report
// the result of the call with the record whatever it was. Derived is the Q_OBJECT job class; it declares
// its own signal Complete(bool bSuc, Record value).
template <typename Derived, typename Record>
class DeviceReadJob : public BoxJob {
public:
    void Execute() override {
        Record record{};
        const bool bSuc = m_client && m_read(*m_client, record);
        emit static_cast<Derived*>(this)->Complete(bSuc, record);
    }

protected:
    DeviceReadJob(BoxRpcClient* client, bool (BoxRpcClient::*read)(Record&))
        : m_client(client), m_read([read](BoxRpcClient& c, Record& r) { return (c.*read)(r); }) {}
    DeviceReadJob(BoxRpcClient* client, int adapter, bool (BoxRpcClient::*read)(int, Record&))
        : m_client(client), m_read([read, adapter](BoxRpcClient& c, Record& r) { return (c.*read)(adapter, r); }) {}

private:
    BoxRpcClient* m_client;
    std::function<bool(BoxRpcClient&, Record&)> m_read;
};
