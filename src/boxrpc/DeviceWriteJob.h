#pragma once

#include <QString>
#include <functional>

#include "boxrpc/BoxJob.h"
#include "boxrpc/BoxRpcClient.h"

// What a write reports: the call failed, the box refused (any result but 0), or it applied the change.
bool DeviceWriteOutcome(bool called, int result, QString* strErrMsg);

// The shape of every single-request write: the value is copied at construction, written with the result
// starting at 0, and the outcome reported as Complete(bool bSuc, QString strErrMsg), which Derived (the
// Q_OBJECT job class) declares.
template <typename Derived, typename Value>
class DeviceWriteJob : public BoxJob {
public:
    void Execute() override {
        int result = 0;
        const bool called = m_client && m_write(*m_client, m_adapter, m_value, result);
        QString text;
        const bool bSuc = DeviceWriteOutcome(called, result, &text);
        emit static_cast<Derived*>(this)->Complete(bSuc, text);
    }

protected:
    // Arg is the value's parameter type in the client's method (the record by reference, an int by value).
    template <typename Arg>
    DeviceWriteJob(BoxRpcClient* client, int adapter, const Value& value, bool (BoxRpcClient::*write)(int, Arg, int&))
        : m_client(client),
          m_adapter(adapter),
          m_value(value),
          m_write([write](BoxRpcClient& c, int a, const Value& v, int& r) { return (c.*write)(a, v, r); }) {}

private:
    BoxRpcClient* m_client;
    int m_adapter;
    Value m_value;
    std::function<bool(BoxRpcClient&, int, const Value&, int&)> m_write;
};
