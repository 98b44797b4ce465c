// Two copies of the real program on one working folder.
#include "common/FolderLock.h"
#include "platform/FolderPeer.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <signal.h>
#include <unistd.h>

#include <map>
#include <memory>

namespace {

// Prepare writes these bytes, and the last test compares systems.dat with them to see that a dead
// holder's half-written file did not replace it.
const QByteArray kSystems = "1|10|20|Alpha|First|2|-5|7|Beta|Second|";
const QByteArray kPlanets = "|10|1|1|1|1|Rock|Grey|";
const QByteArray kConfig = "EnableSound=0\r\n";

// Every file of the folder and its bytes.
std::map<QString, QByteArray> Files()
{
    // Keyed by name, so two snapshots compare equal whatever order the directory was listed in.
    // Only the top level is read, not subfolders.
    std::map<QString, QByteArray> files;
    // Hidden is needed because the temporary files' names start with a dot.
    for (const QString& name : QDir::current().entryList(QDir::Files | QDir::Hidden))
        files[name] = testsupport::ReadFile(name);
    return files;
}

class Copy final
{
public:
    // The program starts in whatever directory is current at construction, so a test sets up and
    // fills its folder first.
    Copy()
    {
        process_.setProgram(QStringLiteral(KESTRANE_PROGRAM));
        process_.setWorkingDirectory(QDir::currentPath());
        process_.start();
    }
    // A test that fails early returns with its copy still running. Copies are declared after the
    // folder, so they are killed and waited for before the folder object is destroyed.
    ~Copy()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(10000);
        }
    }
    Copy(const Copy&) = delete;
    Copy& operator=(const Copy&) = delete;

    QProcess& Process() { return process_; }

    // Up once it holds the folder and answers a second start.
    bool WaitUntilUp()
    {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 20000) {
            // The id check comes first: after a kill, kestrane.lock may still hold the dead copy's
            // number, and only a match with this process goes on to ask for an answer.
            if (testsupport::ReadFile(QStringLiteral("kestrane.lock")).trimmed() ==
                    QByteArray::number(process_.processId()) &&
                platform::FolderPeer::AskToRaise(QDir::currentPath()))
                return true;
            // A copy that has already exited can't come up, so the wait ends early.
            if (process_.state() == QProcess::NotRunning)
                return false;
            // qWait runs the event loop, which lets QProcess notice an exit before the next state
            // check.
            QTest::qWait(20);
        }
        return false;
    }

private:
    QProcess process_;
};

// The sample galaxy with its pictures, and a small catalogue of our own.
void Prepare()
{
    const QString sample = QStringLiteral(KESTRANE_SOURCE_DIR "/sample");
    QDirIterator files(sample, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString from = files.next();
        const QString to = QDir(sample).relativeFilePath(from);
        // Creates the subfolder first, since QFile::copy does not make missing directories.
        QDir().mkpath(QFileInfo(to).path());
        QFile::copy(from, to);
    }
    // Written after the copying, because QFile::copy refuses to overwrite an existing file.
    testsupport::WriteFile(QStringLiteral("systems.dat"), kSystems);
    testsupport::WriteFile(QStringLiteral("planets.dat"), kPlanets);
    testsupport::WriteFile(QStringLiteral("config.conf"), kConfig);
}

} // namespace

class FolderLockTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aSecondStartRaisesTheFirstAndLeavesItsFilesAlone()
    {
        testsupport::TempWorkDir folder;
        Prepare();
        Copy first;
        QVERIFY(first.WaitUntilUp());
        // Taken once the first copy is up, so its lock file is part of the snapshot.
        const auto before = Files();

        Copy second;
        QVERIFY(second.Process().waitForFinished(20000));
        QCOMPARE(second.Process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.Process().exitCode(), 0);
        QCOMPARE(first.Process().state(), QProcess::Running);
        QVERIFY(Files() == before);
    }

    void aHolderThatCannotBeRaisedIsNamed()
    {
        testsupport::TempWorkDir folder;
        Prepare();
        // This process holds the folder and listens for no one.
        const FolderLock lock("kestrane.lock");
        QVERIFY(lock.Held());
        const auto before = Files();

        Copy second;
        QVERIFY(second.Process().waitForStarted(10000));
        QByteArray said;
        QElapsedTimer waited;
        waited.start();
        // Standard error can arrive in pieces, so reading goes on until a newline or 20 seconds.
        // The second copy need not exit; its destructor ends it.
        while (!said.contains('\n') && waited.elapsed() < 20000) {
            second.Process().waitForReadyRead(100);
            said += second.Process().readAllStandardError();
        }
        QVERIFY2(said.contains("in use by process " + QByteArray::number(::getpid())), said.constData());
        QVERIFY(Files() == before);
    }

    void aKilledHoldersFolderIsTakenAndItsLeftoversCleared()
    {
        testsupport::TempWorkDir folder;
        Prepare();
        {
            Copy first;
            QVERIFY(first.WaitUntilUp());
            // As if killed while saving: its temporary file stays.
            const QString leftover = QStringLiteral(".systems.dat.%1-1.tmp").arg(first.Process().processId());
            // For process 4242 the name is .systems.dat.4242-1.tmp.
            testsupport::WriteFile(leftover, "half a catalogue");
            ::kill(static_cast<pid_t>(first.Process().processId()), SIGKILL);
            // Waiting also reaps the child, so its id no longer belongs to a process when the next
            // copy starts.
            QVERIFY(first.Process().waitForFinished(10000));
        }
        Copy next;
        QVERIFY(next.WaitUntilUp());
        for (const QString& name : QDir::current().entryList(QDir::Files | QDir::Hidden))
            QVERIFY2(!name.endsWith(QStringLiteral(".tmp")), qPrintable(name));
        QCOMPARE(testsupport::ReadFile(QStringLiteral("systems.dat")), kSystems);
    }
};

KESTRANE_TEST_MAIN(FolderLockTest)
#include "folder_lock_test.moc"
