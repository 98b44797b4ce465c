// The main window's start: the two map options and the sounds that
// config.conf switches on, and the click sound of a map hit.
#include "tests/app/AppFixture.h"
#include "store/Catalogue.h"

#include "platform/CheckBox.h"
#include "platform/ListBox.h"
#include "platform/sound/Sound.h"
#include "travel/myTrabelForm.h"
#include "viewer/Unit2.h"

#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

namespace {

// Origin sits at map pixel (250, 250); nothing is near (400, 400).
const QByteArray kSystems = "|1|0|0|Origin|At the centre|2|-300|200|Far|Out there|";
const QPoint kOnOrigin(250, 250);
const QPoint kOnNothing(400, 400);

// A mono 8-bit 8000 Hz wave file of the given number of samples: a square
// wave, so that nothing in it reads as silence.
QByteArray Wave(int samples)
{
    QByteArray bytes;
    const auto put32 = [&bytes](quint32 v) {
        for (int i = 0; i < 4; ++i)
            bytes.append(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    const auto put16 = [&bytes](quint16 v) {
        bytes.append(static_cast<char>(v & 0xFF));
        bytes.append(static_cast<char>(v >> 8));
    };
    bytes.append("RIFF");
    put32(36 + static_cast<quint32>(samples));
    bytes.append("WAVEfmt ");
    put32(16);
    put16(1);    // PCM
    put16(1);    // mono
    put32(8000); // samples a second
    put32(8000); // bytes a second
    put16(1);    // bytes a frame
    put16(8);    // bits a sample
    bytes.append("data");
    put32(static_cast<quint32>(samples));
    for (int i = 0; i < samples; ++i)
        bytes.append(static_cast<char>((i / 8) % 2 == 0 ? 0xA0 : 0x60));
    return bytes;
}

// The reports of a run but the viewer's own, which finds no planetpics.dat in
// the run's fresh folder.
struct Reports
{
    QStringList texts;
    QStringList captions;
    QList<QMessageBox::Icon> icons;
};
Reports StartReports(const KestraneRun& run)
{
    const testsupport::MessageBoxAnswerer& all = run.Reports();
    Reports reports;
    for (qsizetype i = 0; i < all.texts.size(); ++i) {
        if (all.texts[i].startsWith(QStringLiteral("Unknown picture file extension")))
            continue;
        reports.texts.append(all.texts[i]);
        reports.captions.append(all.captions[i]);
        reports.icons.append(all.icons[i]);
    }
    return reports;
}

QByteArray Bytes(const VFile& file)
{
    return file.data ? QByteArray(file.data.get(), file.length) : QByteArray();
}

} // namespace

class StartupTest final : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir sounds_;
    QByteArray start_ = Wave(400);       // 50 ms
    QByteArray click_ = Wave(240);       // 30 ms
    QByteArray longClick_ = Wave(16000); // 2 s

    // "$D" in a config text stands for the folder of the test's sound files
    // (the run's own working folder only exists once the run starts).
    QByteArray Config(QByteArray text) const { return text.replace("$D", sounds_.path().toLocal8Bit()); }

private Q_SLOTS:
    void initTestCase()
    {
        // Run by hand, the program would otherwise look for a sound card.
        if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER"))
            qputenv("SDL_AUDIODRIVER", "dummy");
        QVERIFY(sounds_.isValid());
        testsupport::WriteFile(sounds_.filePath(QStringLiteral("start.wav")), start_);
        testsupport::WriteFile(sounds_.filePath(QStringLiteral("click.wav")), click_);
        testsupport::WriteFile(sounds_.filePath(QStringLiteral("long.wav")), longClick_);
        testsupport::WriteFile(sounds_.filePath(QStringLiteral("empty.wav")), QByteArray(""));
    }

    void cleanup()
    {
        // A sound still in flight must not show up in the next test.
        SoundShutdown();
        ResetKestraneGlobals();
    }

    void soundSettings_data()
    {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<int>("soundEnabled");
        QTest::addColumn<QString>("report");
        QTest::addColumn<bool>("startLoaded");
        QTest::addColumn<bool>("clickLoaded");

        const QByteArray present = "StartingSound=$D/start.wav\nClickOnMapSound=$D/click.wav\n";
        const QByteArray missing = "StartingSound=start.wav\nClickOnMapSound=click.wav\n";
        QTest::newRow("off, missing files not looked at")
            << "EnableSound=0\n" + missing << 0 << QString() << false << false;
        QTest::newRow("absent, missing files not looked at") << missing << 0 << QString() << false << false;
        QTest::newRow("absent, files present") << present << 0 << QString() << false << false;
        QTest::newRow("letters only read as 0")
            << "EnableSound=on\n" + present << 0 << QString() << false << false;
        QTest::newRow("minus zero") << "EnableSound=-0\n" + present << 0 << QString() << false << false;
        QTest::newRow("lower-case switch") << "enablesound=1\n" + missing << 0 << QString() << false << false;
        QTest::newRow("2 reads as on") << "EnableSound=2\n" + present << 1 << QString() << true << true;
        QTest::newRow("spaces, sign, trailing text")
            << "EnableSound= +1 yes\n" + present << 1 << QString() << true << true;
        QTest::newRow("past 32 bits still on")
            << "EnableSound=4294967296\n" + present << 1 << QString() << true << true;
        QTest::newRow("on without sound keys")
            << QByteArray("EnableSound=1\n") << 1 << QString() << false << false;
        QTest::newRow("lower-case sound keys")
            << QByteArray("EnableSound=1\nstartingsound=$D/start.wav\nclickonmapsound=$D/click.wav\n") << 1
            << QString() << false << false;
        QTest::newRow("only a click sound")
            << QByteArray("EnableSound=1\nClickOnMapSound=$D/click.wav\n") << 1 << QString() << false << true;
        // A missing starting sound ends the loading before the click sound.
        QTest::newRow("starting sound missing")
            << QByteArray("EnableSound=1\nStartingSound=start.wav\nClickOnMapSound=$D/click.wav\n") << 1
            << QStringLiteral("Cannot open file start.wav.") << false << false;
        // A missing click sound ends it before the starting sound is played.
        QTest::newRow("click sound missing")
            << QByteArray("EnableSound=1\nStartingSound=$D/start.wav\nClickOnMapSound=click.wav\n") << 1
            << QStringLiteral("Cannot open file click.wav.") << true << false;
        QTest::newRow("empty starting sound")
            << QByteArray("EnableSound=1\nStartingSound=$D/empty.wav\nClickOnMapSound=$D/click.wav\n") << 1
            << QString() << false << true;
    }

    void soundSettings()
    {
        QFETCH(QByteArray, config);
        QFETCH(int, soundEnabled);
        QFETCH(QString, report);
        QFETCH(bool, startLoaded);
        QFETCH(bool, clickLoaded);
        const bool failed = !report.isEmpty();
        const bool startPlays = soundEnabled != 0 && startLoaded && !failed;
        const bool clickPlays = soundEnabled != 0 && clickLoaded;

        const int32_t before = SoundPlayCount();
        KestraneRun run(kSystems, {}, Config(config));

        QCOMPARE(SoundEnabled, int16_t(soundEnabled));
        const Reports reports = StartReports(run);
        QCOMPARE(reports.texts, failed ? QStringList{report} : QStringList{});
        if (failed) {
            QCOMPARE(reports.captions, QStringList{QStringLiteral("Kestrane")});
            QCOMPARE(reports.icons, QList<QMessageBox::Icon>{QMessageBox::Critical});
        }
        // The buffers hold the whole file, byte for byte, or nothing.
        QCOMPARE(Bytes(StartingSound), startLoaded ? start_ : QByteArray());
        QCOMPARE(StartingSound.length, startLoaded ? int32_t(start_.size()) : 0);
        QCOMPARE(Bytes(ClickOnMapSound), clickLoaded ? click_ : QByteArray());
        QCOMPARE(ClickOnMapSound.length, clickLoaded ? int32_t(click_.size()) : 0);
        QCOMPARE(SoundPlayCount() - before, startPlays ? 1 : 0);
        if (startPlays)
            QCOMPARE(LastSoundPlayed(), static_cast<const void*>(StartingSound.data.get()));

        // A failed sound stops nothing else: the catalogue loads and the
        // panel starts empty.
        QCOMPARE(SystemList()->count(), 2);
        QVERIFY(SystemList()->isEnabled());
        QVERIFY(Memo1()->toPlainText().isEmpty());

        const int32_t beforeHit = SoundPlayCount();
        KestraneRun::ClickMap(kOnOrigin.x(), kOnOrigin.y());
        QCOMPARE(SysNameDisp()->text(), QStringLiteral("Origin"));
        QCOMPARE(SoundPlayCount() - beforeHit, clickPlays ? 1 : 0);
        if (clickPlays)
            QCOMPARE(LastSoundPlayed(), static_cast<const void*>(ClickOnMapSound.data.get()));
    }

    void startingOptions_data()
    {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<bool>("sysMap");
        QTest::addColumn<bool>("enlight");
        QTest::addColumn<int>("reports");

        QTest::newRow("none") << QByteArray() << false << false << 0;
        QTest::newRow("show clicked on, easy pick off")
            << QByteArray("EnableAutoSystemMapAtStartup=1\nEnableAutoEnlightMapAtStartup=0\n") << true
            << false << 0;
        QTest::newRow("show clicked off, easy pick on")
            << QByteArray("EnableAutoSystemMapAtStartup=0\r\nEnableAutoEnlightMapAtStartup=1\r\n") << false
            << true << 0;
        QTest::newRow("any number but 0")
            << QByteArray("EnableAutoSystemMapAtStartup=2\nEnableAutoEnlightMapAtStartup=-1\n") << true
            << true << 0;
        QTest::newRow("letters")
            << QByteArray("EnableAutoSystemMapAtStartup=yes\nEnableAutoEnlightMapAtStartup=true\n") << false
            << false << 0;
        QTest::newRow("lower-case keys")
            << QByteArray("enableautosystemmapatstartup=1\nenableautoenlightmapatstartup=1\n") << false
            << false << 0;
        QTest::newRow("the first of two entries counts")
            << QByteArray("EnableAutoSystemMapAtStartup=1\nEnableAutoSystemMapAtStartup=0\n") << true << false
            << 0;
        // The options are set before the sounds load, so a failed sound keeps them.
        QTest::newRow("starting sound missing")
            << QByteArray("EnableAutoSystemMapAtStartup=1\nEnableAutoEnlightMapAtStartup=1\nEnableSound=1\n"
                          "StartingSound=start.wav\n")
            << true << true << 1;
        QTest::newRow("click sound missing")
            << QByteArray("EnableAutoSystemMapAtStartup=1\nEnableAutoEnlightMapAtStartup=1\nEnableSound=1\n"
                          "StartingSound=$D/start.wav\nClickOnMapSound=click.wav\n")
            << true << true << 1;
    }

    void startingOptions()
    {
        QFETCH(QByteArray, config);
        QFETCH(bool, sysMap);
        QFETCH(bool, enlight);
        QFETCH(int, reports);

        KestraneRun run(kSystems, {}, Config(config));
        QCOMPARE(StartReports(run).texts.size(), reports);
        QCOMPARE(AutoSysMapCheckBox()->isChecked(), sysMap);
        QCOMPARE(Form1->AutoSysMap, int16_t(sysMap ? 1 : 0));
        QCOMPARE(AutoEnlightCheckBox()->isChecked(), enlight);
        QCOMPARE(Form1->AutoEnlight, int16_t(enlight ? 1 : 0));

        // The options act from the start: Easy Pick turns a movement over a
        // system into a hit, Show Clicked System opens the viewer on a hit.
        // (A movement to where the pointer already is would be dropped.)
        KestraneRun::MoveOverMap(kOnNothing.x(), kOnNothing.y());
        KestraneRun::MoveOverMap(kOnOrigin.x(), kOnOrigin.y());
        QCOMPARE(SysNameDisp()->text(), enlight ? QStringLiteral("Origin") : QString());
        KestraneRun::ClickMap(kOnOrigin.x(), kOnOrigin.y());
        QCOMPARE(Form2->isVisible(), sysMap);

        // And each flag keeps following its box.
        AutoSysMapCheckBox()->setChecked(!sysMap);
        AutoEnlightCheckBox()->setChecked(!enlight);
        QCOMPARE(Form1->AutoSysMap, int16_t(sysMap ? 0 : 1));
        QCOMPARE(Form1->AutoEnlight, int16_t(enlight ? 0 : 1));
    }

    void aFailedSoundLeavesTheListDisabledAndTheDescriptionEmpty()
    {
        // The main window alone, created as the application creates it, before
        // any catalogue is loaded.
        testsupport::TempWorkDir work;
        testsupport::WriteFile(
            QStringLiteral("config.conf"),
            "EnableAutoEnlightMapAtStartup=1\nEnableSound=1\nStartingSound=nowhere/start.wav\n");
        testsupport::MessageBoxAnswerer answerer;
        Catalogue catalogue;
        TForm1 form(catalogue);
        Memo1(&form)->setPlainText(QStringLiteral("left over"));
        form.RunCreate();
        QCOMPARE(answerer.texts, QStringList{QStringLiteral("Cannot open file nowhere/start.wav.")});
        QVERIFY(!SystemList(&form)->isEnabled());
        QVERIFY(Memo1(&form)->toPlainText().isEmpty());
        QCOMPARE(form.AutoEnlight, int16_t{1});
        QVERIFY(form.Config != nullptr);
        QCOMPARE(form.Config->GetCount(), 3);
    }

    // The program starts reading the files before its windows exist: its first
    // load shows the systems at once and takes the planets once the window
    // has been painted; a load before that takes them first, so that the
    // started planets never land in a later catalogue.
    void aStartedReadShowsTheSystemsFirstAndThePlanetsOnceThePaintIsDone()
    {
        KestraneRun run(KestraneRun::AsTheProgram{}, kSystems, "|10|1|1|1|1|Rock|Grey|11|2|2|2|2|Ice|Cold|");
        QCOMPARE(Form1->Systems.GetCount(), 2);
        QCOMPARE(Form1->Systems.GetName(0), "Far");
        QCOMPARE(Form2->Planets().GetCount(), 0);
        // The viewer asked for a system's planets meanwhile says it waits.
        Form2->ShowSystem(1);
        const auto planetCount = [] {
            return testsupport::Control<QLabel>(Form2, QStringLiteral("NbPlanetDisp"))->text();
        };
        QCOMPARE(planetCount(), QStringLiteral("loading planets..."));
        QCOMPARE(Form2->cursor().shape(), Qt::BusyCursor);
        Form1->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form1));
        QTRY_COMPARE(Form2->Planets().GetCount(), 2);
        QTRY_COMPARE(planetCount(), QStringLiteral("Found 1 planet."));
        QCOMPARE(Form2->cursor().shape(), Qt::ArrowCursor);
        Form2->Hide();
        QCOMPARE(Form2->Planets().GetName(1), "Ice");

        // Taken before the paint, by a load of its own.
        Form1->hide();
        testsupport::WriteFile(QStringLiteral("planets.dat"), "|12|3|3|1|3|Sand|Dry|");
        Form1->TakeStartedRead(std::make_unique<CatalogueRead>());
        Form1->LoadCatalogue(0);
        QCOMPARE(Form2->Planets().GetCount(), 0);
        testsupport::WriteFile(QStringLiteral("planets.dat"), "|13|4|4|2|4|Mud|Wet|14|5|5|2|5|Gas|Thin|");
        Form1->LoadCatalogue(0);
        QCOMPARE(Form2->Planets().GetCount(), 2);
        QCOMPARE(Form2->Planets().GetName(0), "Mud");
        QCOMPARE(Form1->Systems.GetCount(), 2);
        // Painted now, the window has no started planets left to take.
        Form1->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form1));
        QTest::qWait(100);
        QCOMPARE(Form2->Planets().GetCount(), 2);
        QCOMPARE(Form2->Planets().GetName(1), "Gas");
    }

    void playsTheStartingSoundOnceAndTheClickSoundAtEveryHit()
    {
        const int32_t before = SoundPlayCount();
        KestraneRun run(kSystems, {},
                        Config("EnableSound=1\nStartingSound=$D/start.wav\nClickOnMapSound=$D/click.wav\n"));
        QVERIFY(StartReports(run).texts.isEmpty());
        QCOMPARE(SoundPlayCount() - before, 1);
        QCOMPARE(LastSoundPlayed(), static_cast<const void*>(StartingSound.data.get()));
        const auto* click = static_cast<const void*>(ClickOnMapSound.data.get());

        // Loading the catalogue, showing windows: nothing plays.
        Form1->LoadCatalogue(0);
        Form1->AboutButtonClick();
        QCOMPARE(SoundPlayCount() - before, 1);

        const struct
        {
            const char* what;
            QPoint at;
            Qt::MouseButton button;
            int plays;
        } hits[] = {
            {"hit", kOnOrigin, Qt::LeftButton, 1},
            {"miss", kOnNothing, Qt::LeftButton, 0},
            {"hit at the square's corner", kOnOrigin + QPoint(2, 2), Qt::LeftButton, 1},
            {"right-button hit", kOnOrigin, Qt::RightButton, 1},
            {"hit on the other system", QPoint(100, 150), Qt::LeftButton, 1},
        };
        for (const auto& hit : hits) {
            const int32_t count = SoundPlayCount();
            KestraneRun::ClickMap(hit.at.x(), hit.at.y(), hit.button);
            QVERIFY2(SoundPlayCount() - count == hit.plays, hit.what);
            if (hit.plays != 0)
                QVERIFY2(LastSoundPlayed() == click, hit.what);
        }

        // A hit that feeds the travel calculator sounds too.
        TravelForm->PickMode = 1;
        int32_t count = SoundPlayCount();
        KestraneRun::ClickMap(kOnOrigin.x(), kOnOrigin.y());
        QCOMPARE(SoundPlayCount() - count, 1);
        QCOMPARE(TravelForm->StartIndex, 1);

        // With Easy Pick every movement over a system is a hit with its sound,
        // and a movement off it is silent.
        AutoEnlightCheckBox()->setChecked(true);
        count = SoundPlayCount();
        // (The pointer already rests on the origin, where a move would be dropped.)
        KestraneRun::MoveOverMap(kOnOrigin.x() + 1, kOnOrigin.y());
        KestraneRun::MoveOverMap(kOnOrigin.x() + 1, kOnOrigin.y() + 1);
        KestraneRun::MoveOverMap(kOnNothing.x(), kOnNothing.y());
        QCOMPARE(SoundPlayCount() - count, 2);
        QCOMPARE(LastSoundPlayed(), click);
    }

    void aHitWhileTheClickSoundPlaysRestartsIt()
    {
        KestraneRun run(kSystems, {}, Config("EnableSound=1\nClickOnMapSound=$D/long.wav\n"));
        QVERIFY(!SoundIsPlaying());
        const int32_t before = SoundPlayCount();

        KestraneRun::ClickMap(kOnOrigin.x(), kOnOrigin.y());
        // The audio thread may already have played a little of the sound
        // when this is read, so the whole sound can be a few bytes more.
        const int32_t whole = SoundBytesWaiting();
        QVERIFY(whole > 0);
        // Hit again once more than half of the first sound has played: a
        // restart brings the waiting bytes back to the whole sound; no new
        // sound leaves them below half, one queued behind the rest of the
        // first takes them to about one and a half times the whole.
        QTRY_VERIFY_WITH_TIMEOUT(SoundBytesWaiting() < whole / 2, 10000);
        QVERIFY(SoundIsPlaying());
        KestraneRun::ClickMap(kOnOrigin.x(), kOnOrigin.y());
        QCOMPARE(SoundPlayCount() - before, 2);
        QVERIFY(SoundBytesWaiting() > whole / 2);
        QVERIFY(SoundBytesWaiting() <= whole + whole / 4);
        QTRY_VERIFY_WITH_TIMEOUT(!SoundIsPlaying(), 10000);
        QCOMPARE(SoundPlayCount() - before, 2);
    }
};

KESTRANE_TEST_MAIN(StartupTest)
#include "startup_test.moc"
