#pragma once

#include <string>

#include "widgets/FramelessWindow.h"

namespace Ui {
class PasswdInput;
}

// Asks for a box's project password while a device message waits for it. Escape does not close it; Return and
// Enter press "确定".
class PasswdInputDialog : public FramelessDialog {
    Q_OBJECT
public:
    explicit PasswdInputDialog(QWidget* parent = nullptr);
    ~PasswdInputDialog() override;

    // The accepted password as its UTF-8 bytes; empty unless "确定" was pressed.
    virtual std::string Passwd();

public slots:
    void GetPasswd();

private:
    Ui::PasswdInput* m_ui;
    QString m_passwd;
};
