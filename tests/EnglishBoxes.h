#pragma once

// For English page tests: records what each message box of the program showed, and what in it was still
// Chinese or did not fit, while the box was up; every box is answered with OK.

#include <QStringList>

#include "EnglishUi.h"
#include "widgets/ErrMsgBox.h"

class EnglishBoxes {
public:
    EnglishBoxes() {
        ErrMsgBox::SetAnswerHook([this](ErrMsgBox* box) {
            titles << box->Title();
            texts << box->Text();
            faults << EnglishFaults(box);
            box->accept();
        });
    }
    ~EnglishBoxes() { ErrMsgBox::SetAnswerHook(nullptr); }
    EnglishBoxes(const EnglishBoxes&) = delete;
    EnglishBoxes& operator=(const EnglishBoxes&) = delete;

    QStringList titles;
    QStringList texts;
    QStringList faults;
};
