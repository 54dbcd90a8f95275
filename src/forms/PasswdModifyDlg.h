/*
 * Declares the password dialog and its length limits; accept() stores both passwords once they
 * pass, and GetPasswords() returns them, so they are empty until a first valid entry.
 */
#pragma once

#include <QString>

#include "widgets/FramelessWindow.h"

namespace Ui {
class PasswdModifyDlg;
}

// Asks for the current password and a new one twice.
class PasswdModifyDlg : public FramelessDialog {
    Q_OBJECT
public:
    static constexpr int kMinLength = 8;
    static constexpr int kMaxLength = 20;

    explicit PasswdModifyDlg(QString strUsrName, QWidget* parent = nullptr);
    ~PasswdModifyDlg() override;

    virtual void GetPasswords(QString& strOldPasswd, QString& strNewPasswd);
    void SetTip(bool ok, const QString& text);

public slots:
    void accept() override;

private:
    Ui::PasswdModifyDlg* m_ui;
    QString m_oldPasswd;
    QString m_newPasswd;
};
