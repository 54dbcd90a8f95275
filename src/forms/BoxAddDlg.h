#pragma once

#include <QString>

#include "widgets/FramelessWindow.h"

namespace Ui {
class BoxAddDlg;
}

// Asks for a new box: serial number, name and comment, checked before the dialog closes.
class BoxAddDlg : public FramelessDialog {
    Q_OBJECT
public:
    static constexpr int kMaxNameLength = 32;
    static constexpr int kMaxCommentLength = 250;

    explicit BoxAddDlg(QWidget* parent = nullptr);
    ~BoxAddDlg() override;

    virtual void GetDeviceInfo(QString& strName, QString& strSN, QString& strComment);
    void SetTip(bool ok, const QString& text);

public slots:
    void accept() override;

private:
    Ui::BoxAddDlg* m_ui;
    QString m_name;
    QString m_sn;
    QString m_comment;
};
