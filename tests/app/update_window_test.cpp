// What the player sees while the catalogues download: the progress window
// above every other window of the program, its bar and byte count, and the
// main window consistent behind it.

#include "tests/app/AppFixture.h"

#include "app/UpdateProgress.h"
#include "platform/ListBox.h"
#include "tests/web/FaultServer.h"
#include "travel/myTrabelForm.h"
#include "viewer/Unit2.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <cstdint>

namespace {

const QByteArray kLocalSystems = "|1|-300|200|a|First|2|100|100|b|Second|3|0|0|c|Third|";
const QByteArray kLocalPlanets = "|11|1|1|3|0|Ash|first|";

// The windows of the program on screen, other than window.
QList<QWidget*> OthersShown(const QWidget* window)
{
    QList<QWidget*> shown;
    for (QWidget* other : QApplication::topLevelWidgets())
        if (other != window && other->isVisible())
            shown << other;
    return shown;
}

} // namespace

class UpdateWindowTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        for (const char* name :
             {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            qunsetenv(name);
    }

    void theProgressWindowIsOnTopWithItsCancelUncovered()
    {
        // An answer that trickles in keeps the window up for seconds.
        const webtest::FaultServer server(webtest::Fault::OneBytePerTick);
        KestraneRun run(kLocalSystems, kLocalPlanets,
                        QByteArray("EnableAutoSystemMapAtStartup=1\r\nDataServerAddress=") +
                            QByteArray::fromStdString(server.Base()) + "\r\n");
        // The viewer and the travel calculator stay on top, where the progress
        // window would open, centred on the main window.
        KestraneRun::ClickMap(MapColumn(0), MapRow(0));
        QVERIFY(Form2->isVisible());
        QTest::mouseClick(TravelCalculatorButton(), Qt::LeftButton);
        QVERIFY(TravelForm->isVisible());
        QVERIFY(Form2->frameGeometry().contains(Form1->frameGeometry().center()));

        QStringList seen;
        bool checked = false;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* progress = Form1->findChild<TUpdateProgress*>();
            if (checked || progress == nullptr || !progress->isVisible() ||
                QApplication::focusWidget() != CancelButton(progress))
                return;
            checked = true;
            // Owned by the main window, modal and kept above the windows that
            // stay on top.
            if (progress->parentWidget() != Form1 || !progress->isModal() ||
                !progress->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
                seen << QStringLiteral("not an owned modal window on top");
            if (QApplication::activeWindow() != progress)
                seen << QStringLiteral("not the active window");
            // Nothing of the program covers it, so nothing covers Cancel.
            for (const QWidget* other : OthersShown(progress))
                if (other != Form1 && other->frameGeometry().intersects(progress->frameGeometry())) {
                    const auto text = [](const QRect& r) {
                        return QStringLiteral("%1,%2 %3x%4")
                            .arg(r.x())
                            .arg(r.y())
                            .arg(r.width())
                            .arg(r.height());
                    };
                    seen << QStringLiteral("covered by ") + other->objectName() + QLatin1Char(' ') +
                                text(other->frameGeometry()) + QStringLiteral(" over ") +
                                text(progress->frameGeometry());
                }
            const QPoint cancel =
                CancelButton(progress)->mapToGlobal(CancelButton(progress)->rect().center());
            if (QApplication::topLevelAt(cancel) != progress)
                seen << QStringLiteral("Cancel is not the top window's");
            // No total announced: a busy bar beside the count.
            if (ProgressBar(progress)->maximum() != 0)
                seen << QStringLiteral("no busy bar");
            if (!BytesLabel(progress)->text().endsWith(QStringLiteral(" bytes received")))
                seen << QStringLiteral("no byte count");
            // The list is refilled: the total does not count the old one.
            if (SystemList()->count() != 0 || !SystemNumber()->text().isEmpty())
                seen << QStringLiteral("list of %1 under \"%2\"")
                            .arg(SystemList()->count())
                            .arg(SystemNumber()->text());
            // Enter on the focused Cancel ends the update.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        poll.start(20);
        QTest::mouseClick(UpdateButton(), Qt::LeftButton);
        poll.stop();

        QVERIFY(checked);
        QVERIFY2(seen.isEmpty(), qPrintable(seen.join(QStringLiteral("; "))));
        QVERIFY(Form1->findChild<TUpdateProgress*>() == nullptr);
        QCOMPARE(testsupport::ReadFile(QStringLiteral("systems.dat")), kLocalSystems);
        QCOMPARE(SystemList()->count(), 3);
        QCOMPARE(SystemNumber()->text(), QStringLiteral("Total: 3 Systems"));
    }

    void theBarShowsTheShareReceivedWhenTheTotalIsKnown()
    {
        KestraneRun run;
        TUpdateProgress progress(Form1);
        struct Step
        {
            int64_t received;
            int64_t total;
            int maximum; // 0: busy
            int value;
            const char* text;
        };
        const Step steps[] = {
            {0, -1, 0, -1, "0 bytes received"},
            {250, 1000, 1000, 250, "250 of 1,000 bytes received"},
            {1000, 1000, 1000, 1000, "1,000 of 1,000 bytes received"},
            // Beyond what an int counts.
            {3000000000, 4000000000, 1000, 750, "3,000,000,000 of 4,000,000,000 bytes received"},
            {12345, -1, 0, -1, "12,345 bytes received"},
        };
        for (const Step& step : steps) {
            QVERIFY(progress.Update("planets", step.received, step.total));
            QVERIFY(progress.isVisible());
            QCOMPARE(ProgressBar(&progress)->maximum(), step.maximum);
            if (step.maximum != 0)
                QCOMPARE(ProgressBar(&progress)->value(), step.value);
            QCOMPARE(BytesLabel(&progress)->text(), QString::fromLatin1(step.text));
            QCOMPARE(CatalogueLabel(&progress)->text(), QStringLiteral("Loading the planets catalogue..."));
            if (step.received == 250)
                QVERIFY(!testsupport::SaveScreenshot(progress, QStringLiteral("update_progress")).isEmpty());
        }
    }
};

KESTRANE_TEST_MAIN(UpdateWindowTest)
#include "update_window_test.moc"
