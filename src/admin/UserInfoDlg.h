#pragma once

#include <QString>

#include "widgets/FramelessWindow.h"

namespace Ui {
class UserInfoDlg;
}

// Enters a new user or edits an existing one: name, password, comment and the three box permissions.
class UserInfoDlg : public FramelessDialog {
    Q_OBJECT
public:
    static constexpr int kMaxNameLength = 32;
    static constexpr int kMinPasswdLength = 8;
    static constexpr int kMaxPasswdLength = 20;
    static constexpr int kMaxCommentLength = 250;

    // Add mode: everything empty, a password is required.
    explicit UserInfoDlg(QWidget* parent = nullptr);
    // Edit mode: the name is fixed; an empty password means "unchanged".
    UserInfoDlg(QString strUsrName, QString strUsrPasswd, QString strComment, int nAccessFlags,
                QWidget* parent = nullptr);
    ~UserInfoDlg() override;

    void GetUsrInfo(QString& strUsrName, QString& strUsrPasswd, QString& strComment, int& nAccessFlags);

public slots:
    void accept() override;

private:
    void Setup(const QString& title);

    Ui::UserInfoDlg* m_ui;
    QString m_usrName;
    QString m_usrPasswd;
    QString m_comment;
    int m_accessFlags = 0;
    bool m_bPasswdRequired = true;
};
