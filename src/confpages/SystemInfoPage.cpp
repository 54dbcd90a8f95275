#include "SystemInfoPage.h"

#include <QLabel>

#include "DataLabel.h"
#include "NetPageText.h"

namespace {
using NetPageText::Utf8;

// In the order of SystemInfoPage::Label.
const char* const kLabelNames[] = {
    "qornappVersionContentLabel", "sysSNContentLabel",     "sysIPsContentLabel",       "productConfContentLabel",
    "productNumberContentLabel",  "NKVersionContentLabel", "systemTypeContentLabel",   "publishTimeContentLabel",
    "buildVersionContentLabel",   "diskSizeContentLabel",  "usedDiskSizeContentLabel", "availDiskSizeContentLabel",
    "availMemoryContentLabel",
};
}  // namespace

SystemInfoPage::SystemInfoPage(QWidget* parent) : QWidget(parent) {}

void SystemInfoPage::InitUI(QWidget* form) {
    static_assert(sizeof(kLabelNames) / sizeof(kLabelNames[0]) == kLabelCount, "one name per label");
    for (int i = 0; i < kLabelCount; ++i) m_labels[i] = FindDataLabel(form, QLatin1String(kLabelNames[i]));
}

QString SystemInfoPage::SizeText(int megabytes) {
    return QStringLiteral("%1M").arg(megabytes);
}

void SystemInfoPage::SetText(Label label, const QString& text) {
    if (m_labels[label]) m_labels[label]->setText(text);
}

void SystemInfoPage::UpdateInfoUI(const stRunTimeInfo& runTime, const stSysInfo& sysInfo,
                                  const stSpaceInfo& spaceInfo) {
    SetText(kAppVersion, Utf8(runTime.strAppVersion));
    SetText(kSN, Utf8(runTime.strSN));
    SetText(kIPs, Utf8(runTime.strIPs));
    SetText(kProductConf, Utf8(runTime.strProductConf));
    SetText(kProductNumber, Utf8(runTime.strProductNumber));
    SetText(kSysVersion, Utf8(sysInfo.strSysVersion));
    SetText(kSysType, Utf8(sysInfo.strSysType));
    SetText(kPublishTime, Utf8(sysInfo.strPublishTime));
    SetText(kBuildVersion, Utf8(sysInfo.strBuildVersion));
    SetText(kDiskSize, SizeText(spaceInfo.nDiskSize));
    stSpaceInfo changing = spaceInfo;
    UpdateSpaceInfo(changing);
}

bool SystemInfoPage::UpdateSpaceInfo(stSpaceInfo& info) {
    SetText(kUsedDiskSize, SizeText(info.nUsedDiskSize));
    SetText(kAvailDiskSize, SizeText(info.nAvailDiskSize));
    SetText(kAvailMemory, SizeText(info.nAvailMemory));
    return true;
}

void SystemInfoPage::ResetUI() {
    for (QLabel* label : m_labels)
        if (label) label->clear();
}
