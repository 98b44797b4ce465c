#include "tests/app/AppFixture.h"

#include "platform/Beep.h"
#include "platform/CheckBox.h"
#include "settings/Unit1.h"
#include "settings/Unit3.h"
#include "tests/support/FileSizeLimit.h"
#include "travel/myTrabelForm.h"
#include "viewer/Unit2.h"

#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray kSystems = "|1|0|0|Origin||";

platform::CheckBox* Box(const char* name)
{
    return testsupport::Control<platform::CheckBox>(PrefForm, QString::fromLatin1(name));
}

void ClickBox(platform::CheckBox* box, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mouseClick(box, button, Qt::NoModifier, QPoint(8, box->height() / 2));
}

void ClickSave()
{
    QTest::mouseClick(PrefForm->findChild<QPushButton*>(QStringLiteral("SaveButton")), Qt::LeftButton);
}

// While it lives, file permissions bind this process even when the tests run
// as root: it acts as an unprivileged user.
class ActingAsUnprivilegedUser final
{
public:
    ActingAsUnprivilegedUser() : wasRoot_(geteuid() == 0)
    {
        if (wasRoot_ && seteuid(65534) != 0)
            qFatal("could not drop privileges");
    }
    ActingAsUnprivilegedUser(const ActingAsUnprivilegedUser&) = delete;
    ActingAsUnprivilegedUser& operator=(const ActingAsUnprivilegedUser&) = delete;
    ~ActingAsUnprivilegedUser()
    {
        if (wasRoot_ && seteuid(0) != 0)
            qFatal("could not take privileges back");
    }

private:
    bool wasRoot_;
};

} // namespace

class SettingsWindowsTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void showingMirrorsTheOptionsAndDisablesTheMainWindow()
    {
        KestraneRun run(kSystems, {},
                        "EnableAutoSystemMapAtStartup=1\r\nEnableAutoEnlightMapAtStartup=0\r\n");
        Form2->Show();
        TravelForm->Show();
        QTest::mouseClick(PrefButton(), Qt::LeftButton);
        QVERIFY(PrefForm->isVisible());
        QVERIFY(!Form2->isVisible());
        QVERIFY(!TravelForm->isVisible());
        QVERIFY(!Form1->isEnabled());
        QVERIFY(Box("ShowClickedCheckBox")->isChecked());
        QVERIFY(!Box("EasyCheckBox")->isChecked());
    }

    void clickingABoxFlipsTheMainWindowsOptionAtOnce()
    {
        KestraneRun run(kSystems);
        PrefForm->Show();
        ClickBox(Box("ShowClickedCheckBox"));
        QVERIFY(Box("ShowClickedCheckBox")->isChecked());
        QCOMPARE(Form1->AutoSysMap, int16_t{1});
        QVERIFY(AutoSysMapCheckBox()->isChecked());
        ClickBox(Box("EasyCheckBox"));
        QCOMPARE(Form1->AutoEnlight, int16_t{1});
        QVERIFY(AutoEnlightCheckBox()->isChecked());
        ClickBox(Box("ShowClickedCheckBox"));
        QCOMPARE(Form1->AutoSysMap, int16_t{0});
        QVERIFY(!QFile::exists(QStringLiteral("config.conf"))); // nothing saved yet
    }

    void spaceChangesOnlyTheBoxAndTheRightButtonOnlyTheOption()
    {
        KestraneRun run(kSystems);
        PrefForm->Show();
        platform::CheckBox* box = Box("ShowClickedCheckBox");
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Space);
        QVERIFY(box->isChecked());
        QCOMPARE(Form1->AutoSysMap, int16_t{0});
        ClickBox(Box("EasyCheckBox"), Qt::RightButton);
        QVERIFY(!Box("EasyCheckBox")->isChecked());
        QCOMPARE(Form1->AutoEnlight, int16_t{1});
    }

    void savingWritesTheTwoOptionsAndKeepsTheOtherEntries()
    {
        const QByteArray config =
            "EnableSound=0\r\nStartingSound=start.wav\r\nEnableAutoEnlightMapAtStartup=0\r\n"
            "not an entry\nClickOnMapSound=click.wav\n";
        KestraneRun run(kSystems, {}, config);
        // The player edits the file while the program runs: the save keeps
        // the edit, and every line it does not own, as written.
        testsupport::WriteFile(QStringLiteral("config.conf"), config + "MaxAnswerMegabytes=64\r\n");
        PrefForm->Show();
        ClickBox(Box("ShowClickedCheckBox"));
        ClickBox(Box("EasyCheckBox"));
        const int beeps = platform::BeepCount();
        QTest::mouseClick(testsupport::Control<QPushButton>(PrefForm, QStringLiteral("SaveButton")),
                          Qt::LeftButton);
        QCOMPARE(platform::BeepCount(), beeps + 1);
        QVERIFY(PrefForm->isVisible());
        QCOMPARE(testsupport::ReadFile(QStringLiteral("config.conf")),
                 QByteArray("EnableSound=0\r\nStartingSound=start.wav\r\nEnableAutoEnlightMapAtStartup=1\r\n"
                            "not an entry\nClickOnMapSound=click.wav\nMaxAnswerMegabytes=64\r\n"
                            "EnableAutoSystemMapAtStartup=1\r\n"));
        ClickBox(Box("EasyCheckBox"));
        QTest::mouseClick(testsupport::Control<QPushButton>(PrefForm, QStringLiteral("SaveButton")),
                          Qt::LeftButton);
        QCOMPARE(testsupport::ReadFile(QStringLiteral("config.conf")),
                 QByteArray("EnableSound=0\r\nStartingSound=start.wav\r\nEnableAutoEnlightMapAtStartup=0\r\n"
                            "not an entry\nClickOnMapSound=click.wav\nMaxAnswerMegabytes=64\r\n"
                            "EnableAutoSystemMapAtStartup=1\r\n"));
    }

    void savingWithoutAConfigCreatesOne()
    {
        KestraneRun run(kSystems);
        PrefForm->Show();
        QTest::mouseClick(testsupport::Control<QPushButton>(PrefForm, QStringLiteral("SaveButton")),
                          Qt::LeftButton);
        QCOMPARE(testsupport::ReadFile(QStringLiteral("config.conf")),
                 QByteArray("EnableAutoSystemMapAtStartup=0\r\nEnableAutoEnlightMapAtStartup=0\r\n"));
    }

    void aSaveThatCannotReplaceTheFileIsReportedWithoutABeep()
    {
        KestraneRun run(kSystems);
        // A folder stands where the file should be written.
        QVERIFY(QDir().mkdir(QStringLiteral("config.conf")));
        PrefForm->Show();
        const int beeps = platform::BeepCount();
        const qsizetype reports = run.Reports().texts.size();
        ClickSave();
        QCOMPARE(platform::BeepCount(), beeps);
        QCOMPARE(run.Reports().texts.mid(reports),
                 QStringList{QStringLiteral("Cannot save config.conf: Is a directory.")});
        QCOMPARE(run.Reports().icons.mid(reports), QList<QMessageBox::Icon>{QMessageBox::Critical});
        QVERIFY(PrefForm->isVisible());
    }

    void aWriteThatFailsIsReportedAndKeepsTheOldFile()
    {
        const QByteArray old = "EnableSound=1\r\n";
        KestraneRun run(kSystems, {}, old);
        PrefForm->Show();
        const int beeps = platform::BeepCount();
        const qsizetype reports = run.Reports().texts.size();
        {
            const FileSizeLimit limit(10);
            ClickSave();
        }
        QCOMPARE(platform::BeepCount(), beeps);
        QCOMPARE(run.Reports().texts.mid(reports),
                 QStringList{QStringLiteral("Cannot save config.conf: File too large.")});
        QCOMPARE(testsupport::ReadFile(QStringLiteral("config.conf")), old);
        // No temporary file is left behind.
        QCOMPARE(QDir().entryList(QDir::Files | QDir::Hidden, QDir::Name),
                 (QStringList{QStringLiteral("config.conf"), QStringLiteral("systems.dat")}));
    }

    void aFolderThatTakesNoNewFileStillGetsThePreferences()
    {
        KestraneRun run(kSystems, {}, "EnableSound=1\r\n");
        PrefForm->Show();
        ClickBox(Box("ShowClickedCheckBox"));
        QVERIFY(chmod("config.conf", 0666) == 0);
        QVERIFY(chmod(".", 0555) == 0);
        const int beeps = platform::BeepCount();
        const qsizetype reports = run.Reports().texts.size();
        {
            const ActingAsUnprivilegedUser unprivileged;
            ClickSave();
        }
        QVERIFY(chmod(".", 0700) == 0);
        QCOMPARE(run.Reports().texts.mid(reports), QStringList());
        QCOMPARE(platform::BeepCount(), beeps + 1);
        QCOMPARE(
            testsupport::ReadFile(QStringLiteral("config.conf")),
            QByteArray(
                "EnableSound=1\r\nEnableAutoSystemMapAtStartup=1\r\nEnableAutoEnlightMapAtStartup=0\r\n"));
    }

    void closingEnablesTheMainWindowAgain()
    {
        KestraneRun run(kSystems);
        PrefForm->Show();
        QVERIFY(!Form1->isEnabled());
        PrefForm->close(); // the title bar's close box
        QVERIFY(!PrefForm->isVisible());
        QVERIFY(Form1->isEnabled());
        PrefForm->Show();
        QTest::mouseClick(testsupport::Control<QPushButton>(PrefForm, QStringLiteral("CloseButton")),
                          Qt::LeftButton);
        QVERIFY(!PrefForm->isVisible());
        QVERIFY(Form1->isEnabled());
    }

    void aboutBoxShowsProductAuthorsAndTwoLineDisclaimer()
    {
        KestraneRun run(kSystems);
        AboutBox->Show();
        QCOMPARE(AboutBox->windowTitle(), QStringLiteral("About"));
        QCOMPARE(testsupport::Control<QLabel>(AboutBox, QStringLiteral("ProductName"))->text(),
                 QStringLiteral("Kestrane 1.1 "));
        const QRegularExpression authorLine(QStringLiteral("^- \\S.*\\S   \\(\\S+ , \\S.*\\)$"));
        for (const char* name : {"Label2", "Label4", "Label3"}) {
            const QString line = testsupport::Control<QLabel>(AboutBox, QString::fromLatin1(name))->text();
            QVERIFY2(authorLine.match(line).hasMatch(), qPrintable(line));
        }
        auto* memo = testsupport::Control<QPlainTextEdit>(AboutBox, QStringLiteral("Memo1"));
        QVERIFY(memo->isReadOnly());
        const QStringList lines = memo->toPlainText().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 2);
        QVERIFY(
            lines[0].startsWith(QStringLiteral("This software is provided as is and is free of charge.")));
        QVERIFY(lines[1].startsWith(QStringLiteral("If you encounter any bug, please mail us at ")));
        QVERIFY(lines[1].endsWith(
            QStringLiteral(" to ensure that a new and fixed version will be available soon.")));
        QTest::keyClicks(memo, QStringLiteral("x"));
        QCOMPARE(memo->toPlainText().split(QLatin1Char('\n')).size(), 2);
        QVERIFY(!testsupport::Control<QLabel>(AboutBox, QStringLiteral("ProgramIcon"))->pixmap().isNull());
    }

    void enterClosesTheAboutBox()
    {
        KestraneRun run(kSystems);
        AboutBox->Show();
        QVERIFY(QTest::qWaitForWindowActive(AboutBox));
        QTest::keyClick(AboutBox->focusWidget() ? AboutBox->focusWidget() : AboutBox, Qt::Key_Return);
        QVERIFY(!AboutBox->isVisible());
        QVERIFY(Form1->isEnabled());
    }

    void screenshot()
    {
        KestraneRun run(kSystems, {}, "EnableAutoSystemMapAtStartup=1\r\n");
        PrefForm->Show();
        AboutBox->Show();
        QVERIFY(!testsupport::SaveScreenshot(*PrefForm, QStringLiteral("preferences")).isEmpty());
        QVERIFY(!testsupport::SaveScreenshot(*AboutBox, QStringLiteral("about")).isEmpty());
    }
};

KESTRANE_TEST_MAIN(SettingsWindowsTest)
#include "settings_windows_test.moc"
