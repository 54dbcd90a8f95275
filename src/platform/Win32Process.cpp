/*
 * Holds the locked getters and the command-line handling of Win32Process. The list form of Start
 * joins its entries with blanks and goes on to the string form, and SplitCommandLine turns such a
 * text into separate arguments. The getters take m_mutex because other threads may be starting or
 * stopping the child.
 */
#include "Win32Process.h"

Win32Process::~Win32Process() { Stop(); }

bool Win32Process::Start(const QString& program, const QStringList& arguments) {
    return Start(program, arguments.join(QLatin1Char(' ')));
}

bool Win32Process::IsRunning() const {
    QMutexLocker lock(&m_mutex);
    return m_running;
}

QString Win32Process::Program() const {
    QMutexLocker lock(&m_mutex);
    return m_program;
}

QString Win32Process::Arguments() const {
    QMutexLocker lock(&m_mutex);
    return m_arguments;
}

QString Win32Process::CommandLine(const QString& arguments) {
    if (!arguments.isEmpty() && !arguments.startsWith(QLatin1Char(' '))) return QLatin1Char(' ') + arguments;
    return arguments;
}

QStringList Win32Process::SplitCommandLine(const QString& commandLine) {
    QStringList out;
    QString current;
    bool inQuotes = false;
    // Tells an empty quoted argument from no argument: a "" b gives three entries, the middle one
    // empty.
    bool haveToken = false;
    const int n = commandLine.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = commandLine.at(i);
        if (c == QLatin1Char('\\')) {
            // Backslashes are counted as a run because their meaning depends on what follows:
            // three and a quote give one backslash and a literal quote.
            int slashes = 0;
            while (i < n && commandLine.at(i) == QLatin1Char('\\')) {
                ++slashes;
                ++i;
            }
            if (i < n && commandLine.at(i) == QLatin1Char('"')) {
                // 2n backslashes and a quote: n backslashes, the quote toggles; 2n+1: n and a literal quote.
                current += QString(slashes / 2, QLatin1Char('\\'));
                if (slashes % 2) {
                    current += QLatin1Char('"');
                } else {
                    inQuotes = !inQuotes;
                }
            } else {
                current += QString(slashes, QLatin1Char('\\'));
                // The inner loop stopped on the first character after the run; stepping back lets
                // the outer ++i land on it again. In the quote case it stays put, since the quote
                // is used up.
                --i;
            }
            haveToken = true;
        } else if (c == QLatin1Char('"')) {
            // The quoted state goes on after the pair, so "a""b" gives the single argument a"b.
            if (inQuotes && i + 1 < n && commandLine.at(i + 1) == QLatin1Char('"')) {
                current += QLatin1Char('"');  // "" inside quotes is a literal quote
                ++i;
            } else {
                inQuotes = !inQuotes;
            }
            haveToken = true;
        } else if ((c == QLatin1Char(' ') || c == QLatin1Char('\t')) && !inQuotes) {
            // A run of blanks adds nothing after the first, so leading and repeated blanks make no
            // empty arguments.
            if (haveToken) out << current;
            current.clear();
            haveToken = false;
        } else {
            current += c;
            haveToken = true;
        }
    }
    // The last argument has no blank behind it to end it; an unclosed quote simply runs to the end
    // of the text.
    if (haveToken) out << current;
    return out;
}
