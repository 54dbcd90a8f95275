#pragma once

#include "widgets/FramelessWindow.h"
#include "server/ServerRecords.h"

namespace Ui {
class BoxEditDlg;
}

// Changes a box's name, VPN server address and comment; the serial number is shown but fixed.
class BoxEditDlg : public FramelessDialog {
    Q_OBJECT
public:
    static constexpr int kMaxNameLength = 32;
    static constexpr int kMaxCommentLength = 250;

    explicit BoxEditDlg(stBoxData data, QWidget* parent = nullptr);
    ~BoxEditDlg() override;

    void GetDeviceInfo(stBoxData& data);

public slots:
    void accept() override;

protected:
    // Neither Escape nor Return closes this dialog.
    void keyPressEvent(QKeyEvent* event) override;

private:
    Ui::BoxEditDlg* m_ui;
    stBoxData m_data;
};
