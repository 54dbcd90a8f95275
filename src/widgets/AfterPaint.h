#pragma once

#include <functional>

class QWidget;

// Runs `work` from the event loop once `widget` has been painted, so that what was just set on it is on
// screen first (a modal box opened before would hold the paint back until it closes). At once from the
// event loop when the widget is hidden; `latestMs` after the call when no paint comes.
void AfterPaint(QWidget* widget, std::function<void()> work, int latestMs = 500);
