/*
 * Fills the message box from its form and reacts when it is shown. The first show records the text
 * in the list of shown errors; each show also queues the answer hook, if one is set. The hook is
 * one function-local static shared by all boxes.
 */
#include "widgets/ErrMsgBox.h"

#include <QTimer>

#include "diagnostics/ShownErrors.h"
#include "ui_ErrMsgBox.h"

namespace {
ErrMsgBox::AnswerHook& Hook() {
    static ErrMsgBox::AnswerHook hook;
    return hook;
}
}  // namespace

ErrMsgBox::ErrMsgBox(const QString& text, QWidget* parent) : FramelessDialog(parent), m_ui(new Ui::ErrMsgBox) {
    m_ui->setupUi(this);
    SetTitleLabel(m_ui->titleLabel);
    m_ui->msgLabel->setText(text);
}

ErrMsgBox::~ErrMsgBox() { delete m_ui; }

void ErrMsgBox::SetTitle(const QString& title) { m_ui->titleLabel->setText(title); }
void ErrMsgBox::HideCancelButton() { m_ui->cancelBtn->hide(); }
QString ErrMsgBox::Title() const { return m_ui->titleLabel->text(); }
QString ErrMsgBox::Text() const { return m_ui->msgLabel->text(); }

void ErrMsgBox::SetAnswerHook(AnswerHook hook) { Hook() = std::move(hook); }

void ErrMsgBox::showEvent(QShowEvent* event) {
    FramelessDialog::showEvent(event);
    if (!m_recorded) Diagnostics::ShownErrors::Record(Text());
    m_recorded = true;
    if (Hook()) {
        QPointer<ErrMsgBox> self(this);
        // Queued so that the hook runs from the event loop, after the show event has finished; it
        // is looked up again then because it may have been cleared meanwhile.
        QTimer::singleShot(0, this, [self] {
            if (self && Hook()) Hook()(self);
        });
    }
}
