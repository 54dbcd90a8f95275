#pragma once

#include <memory>

#include "confpages/ConfigPage.h"
#include "boxrpc/DeviceRecords.h"

class QLabel;

namespace Ui {
class SystemInfoPage;
}

// The "系统" tab: what the box reports about its application, its system and its storage. It only shows;
// it reads them itself when the dialog asks it to.
class SystemInfoPage : public ConfigPage {
    Q_OBJECT
public:
    explicit SystemInfoPage(QWidget* parent = nullptr);
    ~SystemInfoPage() override;

    // Reads everything the page shows.
    void Activate() override;
    // Reads the figures that change, while the page shows.
    void Refresh();

    void UpdateInfoUI(const stRunTimeInfo& runTime, const stSysInfo& sysInfo, const stSpaceInfo& spaceInfo);

    // Sizes are megabytes; a failed read (-1) shows as "-1M".
    static QString SizeText(int megabytes);

public slots:
    // Refreshes the figures that change; the physical size stays.
    bool UpdateSpaceInfo(stSpaceInfo& info);
    void ResetUI() override;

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

    std::unique_ptr<Ui::SystemInfoPage> m_ui;
    QLabel* m_labels[kLabelCount] = {};
};
