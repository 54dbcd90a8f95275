#pragma once

#include <QWidget>

#include "DeviceRecords.h"

class QLabel;

// The "系统" tab: what the box reports about its application, its system and its storage. It only shows;
// the dialog reads the box and hands the records over.
class SystemInfoPage : public QWidget {
    Q_OBJECT
public:
    explicit SystemInfoPage(QWidget* parent = nullptr);

    // Binds the value labels found by name under form; nothing is shown before.
    void InitUI(QWidget* form);
    void UpdateInfoUI(const stRunTimeInfo& runTime, const stSysInfo& sysInfo, const stSpaceInfo& spaceInfo);

    // Sizes are megabytes; a failed read (-1) shows as "-1M".
    static QString SizeText(int megabytes);

public slots:
    // Refreshes the figures that change; the physical size stays.
    bool UpdateSpaceInfo(stSpaceInfo& info);
    void ResetUI();

private:
    enum Label {
        kAppVersion,
        kSN,
        kIPs,
        kProductConf,
        kProductNumber,
        kSysVersion,
        kSysType,
        kPublishTime,
        kBuildVersion,
        kDiskSize,
        kUsedDiskSize,
        kAvailDiskSize,
        kAvailMemory,
        kLabelCount
    };
    void SetText(Label label, const QString& text);

    QLabel* m_labels[kLabelCount] = {};
};
