#pragma once

#include <QDateTime>
#include <QString>
#include <QVector>

// The last errors the program showed the user, with their times, for the diagnostic report. The one error
// box records every message it shows; the command line records what it prints as an error.
namespace Diagnostics {

struct ShownError {
    QDateTime at;
    QString text;
};

class ShownErrors {
public:
    static constexpr int kKept = 50;

    static void Record(const QString& text);
    // Oldest first, at most kKept.
    static QVector<ShownError> Last();
    static void Clear();
};

}  // namespace Diagnostics
