/*
 * Runs a page's dialog in a nested event loop and tells its result apart from the page being
 * deleted meanwhile.
 */
#include "widgets/PageModal.h"

#include <QDialog>
#include <QPointer>

#include "widgets/ErrMsgBox.h"

namespace PageModal {

Answer Exec(QWidget* page, QDialog* dialog) {
    QPointer<QWidget> alive(page);
    const int result = dialog->exec();
    // The dialog may have been destroyed with the page, so it must not be touched here.
    if (!alive) return Answer::PageGone;
    dialog->deleteLater();
    return result == QDialog::Accepted ? Answer::Accepted : Answer::Rejected;
}

Answer Message(QWidget* page, const QString& text, const QString& title, bool question) {
    auto* box = new ErrMsgBox(text, page);
    box->SetTitle(title);
    if (!question) box->HideCancelButton();
    return Exec(page, box);
}

}  // namespace PageModal
