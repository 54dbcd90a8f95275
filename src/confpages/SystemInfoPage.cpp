/*
 * Shows the box's details in an array of labels indexed by Label. Activate reads everything behind
 * a busy display and hands the result to UpdateInfoUI, while Refresh quietly reads the storage
 * figures and hands them to UpdateSpaceInfo. Both dereference Host() unchecked, so the page needs
 * its host before either is called. A failed read leaves the labels as they were.
 */
#include "confpages/SystemInfoPage.h"

#include <QLabel>

#include "boxrpc/DeviceInfoReadJob.h"
#include "confpages/NetPageText.h"
#include "boxrpc/SpaceInfoJob.h"
#include "ui_SystemInfoPage.h"

using NetPageText::Utf8;

SystemInfoPage::SystemInfoPage(QWidget* parent) : ConfigPage(parent), m_ui(new Ui::SystemInfoPage) {
    m_ui->setupUi(this);
    // Kept in the order of the Label enum, because SetText uses the enum value as the index. The
    // check below catches a wrong count, not a wrong order.
    QLabel* const labels[] = {
        m_ui->qornappVersionContentLabel, m_ui->sysSNContentLabel,         m_ui->sysIPsContentLabel,
        m_ui->productConfContentLabel,    m_ui->productNumberContentLabel, m_ui->NKVersionContentLabel,
        m_ui->systemTypeContentLabel,     m_ui->publishTimeContentLabel,   m_ui->buildVersionContentLabel,
        m_ui->diskSizeContentLabel,       m_ui->usedDiskSizeContentLabel,  m_ui->availDiskSizeContentLabel,
        m_ui->availMemoryContentLabel,
    };
    static_assert(sizeof(labels) / sizeof(labels[0]) == kLabelCount, "one label per Label");
    for (int i = 0; i < kLabelCount; ++i) {
        m_labels[i] = labels[i];
        // Plain text keeps markup characters in the box's strings from being rendered as rich
        // text.
        m_labels[i]->setTextFormat(Qt::PlainText);
    }
}

SystemInfoPage::~SystemInfoPage() = default;

void SystemInfoPage::Activate() {
    PageHost& host = *Host();
    host.ShowBusy();
    auto* msg = new DeviceInfoReadJob(host.Client());
    // Connected before the job is posted, so its result cannot be missed. Passing this as the
    // context ends the connection when the page is destroyed.
    connect(msg, &DeviceInfoReadJob::Complete, this, [this, &host](bool bSuc, stConfInfo info) {
        if (bSuc) UpdateInfoUI(info.runTime, info.sysInfo, info.spaceInfo);
        host.SetStatus(bSuc ? tr("刷新成功") : tr("刷新失败"));
        // Runs on failure too, to match the ShowBusy above.
        host.CloseBusy();
    });
    host.Post(msg);
}

void SystemInfoPage::Refresh() {
    PageHost& host = *Host();
    auto* msg = new SpaceInfoJob(host.Client());
    connect(msg, &SpaceInfoJob::Complete, this, [this, &host](bool bSuc, stSpaceInfo info) {
        // The user may have left the page while the job ran, so a late result is dropped, as is a
        // failed one.
        if (bSuc && host.Shows(this)) UpdateSpaceInfo(info);
    });
    host.Post(msg);
}

QString SystemInfoPage::SizeText(int megabytes) {
    return QStringLiteral("%1M").arg(megabytes);
}

void SystemInfoPage::SetText(Label label, const QString& text) {
    m_labels[label]->setText(text);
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
    // UpdateSpaceInfo takes a non-const reference, so it gets a copy.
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
    for (QLabel* label : m_labels) label->clear();
}
