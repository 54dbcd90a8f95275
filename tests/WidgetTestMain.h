#pragma once

// main() for test programs that show widgets: the application object, the pictures and the fonts the
// client registers at start-up.

#include <QApplication>
#include <QTest>

#include "widgets/AppFonts.h"
#include "resources/TarvoResources.h"

#define TARVO_WIDGET_TEST_MAIN(TestClass)                \
    int main(int argc, char** argv) {                    \
        QApplication app(argc, argv);                    \
        TarvoResources::Init();                          \
        InstallFontSubstitutes();                        \
        TestClass test;                                  \
        return QTest::qExec(&test, argc, argv);          \
    }
