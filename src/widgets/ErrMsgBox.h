#pragma once

#include <functional>

#include "widgets/FramelessWindow.h"

namespace Ui {
class ErrMsgBox;
}

// The program's modal message box: a framed title, a centred message, "确定" and optionally "取消".
class ErrMsgBox : public FramelessDialog {
    Q_OBJECT
public:
    ErrMsgBox(const QString& text, QWidget* parent = nullptr);
    ~ErrMsgBox() override;

    void SetTitle(const QString& title);
    void HideCancelButton();

    QString Title() const;
    QString Text() const;

    // Tests answer boxes through this hook: when set, every box calls it once it is shown.
    using AnswerHook = std::function<void(ErrMsgBox*)>;
    static void SetAnswerHook(AnswerHook hook);

protected:
    void showEvent(QShowEvent* event) override;

private:
    Ui::ErrMsgBox* m_ui;
    // Shown once is one entry in the diagnostic report's list of errors, however often it is shown again.
    bool m_recorded = false;
};
