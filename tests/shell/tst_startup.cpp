/*
 * Exercises start-up against real lock files, with the built client running as a child process and
 * Startup called directly in this process. A test builds an InstanceLock from the instance name,
 * asks TakeInstanceLock for it and reads the returned text, which is empty on success. Where a
 * refusal is expected, Start() is run too, for its exit code and its message box. Two tests
 * rewrite process-wide environment variables and put them back before the first check that can
 * leave the function.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/InstanceLock.h"
#include "ModalAnswer.h"
#include "shell/Startup.h"
#include "TestSupport.h"
#include "WidgetTestMain.h"

namespace {

// True when some process holds an flock() on `path` (read from /proc/locks, without touching the lock).
bool SomeoneHoldsLock(const QString& path) {
    struct stat st {};
    // A lock file that does not exist yet counts as not held, so a caller can poll before the
    // first copy has created it.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return false;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly)) return false;
    // The inode is the last part of a major:minor:inode field, so the colon and the space pin down
    // the whole number: 123 matches neither 4123 nor 1234.
    const QByteArray inode = ":" + QByteArray::number(qulonglong(st.st_ino)) + " ";
    for (const QByteArray& line : locks.readAll().split('\n'))
        if (line.contains("FLOCK") && line.contains(inode)) return true;
    return false;
}

// Stays empty, with 0 buttons, when no message box was answered, so the comparisons on it then
// fail.
struct Refusal {
    QString title;
    QString text;
    int buttons = 0;
};

// Runs the start-up in this process and answers its refusal box; returns the exit code.
int StartAndAnswer(Refusal* seen) {
    // The answer has to be arranged before Start() is called, because the box is modal and holds
    // up Start() until somebody clicks.
    AnswerNextModal([seen](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box) return;
        seen->title = box->windowTitle();
        seen->text = box->text();
        seen->buttons = box->buttons().size();
        box->button(QMessageBox::Ok)->click();
    });
    return Startup::Start();
}

}  // namespace

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void secondInstanceIsRefusedAndFirstKeepsRunning() {
        QProcess first;
        first.setProgram(TestSupport::BinaryDir() + QStringLiteral("/src/app/TarvoClient"));
        first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        first.start();
        QVERIFY2(first.waitForStarted(30000), qPrintable(first.errorString()));

        Platform::InstanceLock lock(Startup::InstanceName());
        // Waits by reading /proc/locks instead of trying the lock: an early attempt that succeeded
        // would take it away from the first copy.
        QTRY_VERIFY_WITH_TIMEOUT(SomeoneHoldsLock(lock.LockFilePath()), 30000);

        QCOMPARE(Startup::TakeInstanceLock(lock), QStringLiteral("启动失败，不能启动多个实例"));

        Refusal seen;
        QCOMPARE(StartAndAnswer(&seen), -1);
        QCOMPARE(seen.title, QStringLiteral("错误"));
        QCOMPARE(seen.text, QStringLiteral("启动失败，不能启动多个实例"));
        QCOMPARE(seen.buttons, 1);

        // Checked before the kill, to show that two refusals left the first copy alone.
        QCOMPARE(first.state(), QProcess::Running);
        // The client gets no chance to clean up here; the kernel drops an flock() once the last
        // descriptor on it is closed.
        first.kill();
        first.waitForFinished(30000);

        // With the first copy gone the lock is free again.
        QTRY_VERIFY_WITH_TIMEOUT(!SomeoneHoldsLock(lock.LockFilePath()), 30000);
        // This is the same object that was refused above, so a failed attempt must leave it able
        // to try again.
        QCOMPARE(Startup::TakeInstanceLock(lock), QString());
    }

    // Without a runtime folder the lock must not sit in the shared temporary folder, where any user could
    // hold it and keep the client from starting.
    void lockStaysOutOfSharedFolder() {
        const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
        qunsetenv("XDG_RUNTIME_DIR");
        const QByteArray shared = QFile::encodeName(QDir::tempPath() + QStringLiteral("/Global_TarvoClient.lock"));
        const int squatter = ::open(shared.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        // flock() belongs to the open file, not the process, so this descriptor would block
        // another open of the same file even from within this test.
        const bool held = squatter >= 0 && ::flock(squatter, LOCK_EX | LOCK_NB) == 0;
        Platform::InstanceLock lock(Startup::InstanceName());
        const QString refusal = Startup::TakeInstanceLock(lock);
        const QByteArray folder = QFile::encodeName(QFileInfo(lock.LockFilePath()).path());
        lock.Release();
        if (squatter >= 0) ::close(squatter);
        ::unlink(shared.constData());
        qputenv("XDG_RUNTIME_DIR", saved);

        // Without a held lock on the shared file, an empty refusal would prove nothing about where
        // the lock went.
        QVERIFY(held);
        QCOMPARE(refusal, QString());
        struct stat st {};
        // lstat() does not follow links, so a symbolic link to a folder fails the next check.
        QCOMPARE(::lstat(folder.constData(), &st), 0);
        QVERIFY(S_ISDIR(st.st_mode));
        QCOMPARE(st.st_uid, ::geteuid());
        // The mask strips the file type bits and leaves the permissions: owner only.
        QCOMPARE(st.st_mode & 0777, 0700u);
    }

    void lockThatCannotBeCreatedAsksForAdministrator() {
        // No private folder anywhere: neither the runtime folder nor the temporary or home folder can hold one.
        const QByteArray saved[] = {qgetenv("XDG_RUNTIME_DIR"), qgetenv("TMPDIR"), qgetenv("HOME")};
        qputenv("XDG_RUNTIME_DIR", "/nonexistent/tarvo-test-runtime");
        qputenv("TMPDIR", "/nonexistent/tarvo-test-tmp");
        qputenv("HOME", "/nonexistent/tarvo-test-home");
        Platform::InstanceLock lock(Startup::InstanceName());
        const QString refusal = Startup::TakeInstanceLock(lock);
        Refusal seen;
        const int code = StartAndAnswer(&seen);
        // Both calls above need the broken variables, and a failing QCOMPARE returns at once, so
        // the values are restored in between.
        qputenv("XDG_RUNTIME_DIR", saved[0]);
        qputenv("TMPDIR", saved[1]);
        qputenv("HOME", saved[2]);

        QCOMPARE(refusal, QStringLiteral("启动失败，请以管理员身份启动"));
        QCOMPARE(code, -1);
        QCOMPARE(seen.title, QStringLiteral("错误"));
        QCOMPARE(seen.text, QStringLiteral("启动失败，请以管理员身份启动"));
    }
};

TARVO_WIDGET_TEST_MAIN(TestStartup)
#include "tst_startup.moc"
