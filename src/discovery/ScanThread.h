#pragma once

#include <QNetworkAddressEntry>
#include <QNetworkInterface>
#include <QThread>
#include <QVector>
#include <mutex>

#include "discovery/DeviceInfo.h"

// Finds boxes on the network of one adapter: a UDP broadcast on each of its IPv4 addresses, and when no box
// answers, a 4 s capture of the ARP requests seen on the adapter. One thread serves one scan; it ends on its
// own and reports once, by UpdateDeviceList, whatever happened.
class ScanThread : public QThread {
    Q_OBJECT

public:
    ScanThread(QObject* parent, QNetworkInterface iface);
    // Waits for the scan to end: the owner may delete a running scan without leaving run() on a dead object.
    ~ScanThread() override;

signals:
    void UpdateDeviceList(QVector<stDeviceInfo> infos);

protected:
    void run() override;

private:
    void BroadcastStage(const QNetworkAddressEntry& entry);
    void ArpStage();
    void AddDevice(const stDeviceInfo& info);

    QNetworkInterface m_iface;
    QVector<stDeviceInfo> m_devices;
    // Held by run() while it uses the members and taken by the destructor after wait(): the end of the scan
    // then visibly precedes the destruction, also for ThreadSanitizer, which cannot see QThread::wait.
    std::mutex m_runLock;
};
