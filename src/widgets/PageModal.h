#pragma once

// Modal dialogs of a page that the frame may delete while one is open (sign-in lost, application
// closing). The answer says whether the page is still there; the dialog is deleted later either way
// (with the page, when the page went first), so a caller may read it until it returns to the event loop.

#include <QString>

class QDialog;
class QWidget;

namespace PageModal {

enum class Answer { Accepted, Rejected, PageGone };

Answer Exec(QWidget* page, QDialog* dialog);
// A message box of the page; `question` keeps its cancel button.
Answer Message(QWidget* page, const QString& text, const QString& title, bool question);

}  // namespace PageModal
