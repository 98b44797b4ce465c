// The real update, through the real button, against a data server that
// misbehaves in every way a player may meet.

#include "tests/app/AppFixture.h"

#include "app/UpdateProgress.h"
#include "catalogue/CPlanet.h"
#include "catalogue/CSystem.h"
#include "tests/web/FaultServer.h"
#include "viewer/Unit2.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <sys/resource.h>

#include <map>
#include <optional>
#include <string>
#include <tuple>

namespace {

using webtest::Fault;

const QByteArray kLocalSystems = "|1|0|0|Home|Local one|";
const QByteArray kLocalPlanets = "|5|1|1|1|2|Home I|Local planet|";

// A valid answer whose texts the files cannot carry as sent: too long, a
// byte 26, and every mix of CR and LF.
std::string OversizeSystems()
{
    return "|7|" + std::string(60, 'N') + "|" + std::string(5000, 'd') + "|1|2" + //
           "|8|Cr\rLf\nCrLf\r\nLfCr\n\r|end\r|3|4" +                              //
           "|9|Eof\x1A"
           "after|Line\x1A\r\n\x1A"
           "two\r|5|6|";
}
std::string OversizePlanets()
{
    return "|11|1|1|7|2|" + std::string(50, 'p') + "|" + std::string(4096, 'q') + //
           "|12|2|2|8|3|\x1A|\r\n\x1A\n|";
}

struct FaultCase
{
    const char* name;
    std::optional<Fault> fault; // none: nothing listens
    // The reason each catalogue's report gives after "...catalogue failed: ";
    // empty when the update reports nothing.
    QString reason;
    bool cancel = false;
    QByteArray extraConfig = {};
};

// "Update of the <catalogue> catalogue failed: <reason>" for both catalogues.
QStringList Reports(const QString& reason)
{
    if (reason.isEmpty())
        return {};
    return {QStringLiteral("Update of the systems catalogue failed: ") + reason,
            QStringLiteral("Update of the planets catalogue failed: ") + reason};
}

QString HtmlPageReport()
{
    // The page as one line, runs of blanks and control bytes made one space,
    // cut after 200 characters.
    QString line = QStringLiteral("<html><head><title>Error</title></head> <body> <img "
                                  "src=\"file:///usr/share/pixmaps/debian-logo.png\"> "
                                  "<a href=\"file:///etc/passwd\">details</a> ");
    while (line.size() < 200)
        line += QStringLiteral("<p>Internal server error, try again later.</p> ");
    return line.left(200) + QStringLiteral("...");
}

QString UnframedReport()
{
    QString line;
    while (line.size() < 200)
        line += QStringLiteral("warning: the catalogue service is down for maintenance ");
    return line.left(200) + QStringLiteral("...");
}

using SystemRecord = std::tuple<std::string, std::string, int, int>;
using PlanetRecord = std::tuple<std::string, std::string, int, int, int, int>;

std::map<int32_t, SystemRecord> SystemRecords(const CSystem_List& list)
{
    std::map<int32_t, SystemRecord> records;
    for (int32_t i = 0; i < list.GetCount(); ++i)
        records[list.GetId(i)] = {list.GetName(i), list.GetDescription(i), list.GetX(i), list.GetY(i)};
    return records;
}

std::map<int32_t, PlanetRecord> PlanetRecords(const CPlanet_List& list)
{
    std::map<int32_t, PlanetRecord> records;
    for (int32_t i = 0; i < list.GetCount(); ++i)
        records[list.GetId(i)] = {list.GetName(i), list.GetDescription(i), list.GetX(i),
                                  list.GetY(i),    list.GetSystemId(i),    list.GetType(i)};
    return records;
}

long PeakResidentKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

class UpdateFaultsTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Loopback must not go through a proxy set for the machine.
        for (const char* name :
             {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            qunsetenv(name);
    }

    void everyFaultKeepsTheFilesAndReportsOnce()
    {
        const QString communication = QStringLiteral("Communication Error!");
        const FaultCase cases[] = {
            {"connection refused", std::nullopt, communication},
            {"headers then silence", Fault::HeadersThenSilence, communication},
            {"slow answer cancelled with Escape", Fault::OneBytePerTick, {}, true},
            {"slow planets cancelled after the systems were saved", Fault::PlanetsTrickle, {}, true},
            {"body cut mid-way", Fault::BodyCutMidWay, communication},
            {"wrong Content-Length", Fault::WrongContentLength, communication},
            {"CRC mismatch", Fault::CrcMismatch, QStringLiteral("unreadable answer of 48 bytes")},
            {"gzip bomb", Fault::GzipBomb,
             QStringLiteral(
                 "answer larger than 16 MB (the limit is set by MaxAnswerMegabytes in config.conf)"),
             false, "MaxAnswerMegabytes=16\r\n"},
            {"redirect loop", Fault::RedirectLoop, communication},
            {"redirect to a dead port", Fault::RedirectToDeadPort, communication},
            {"redirect to a refused scheme", Fault::RedirectToFtp, communication},
            {"HTML error page", Fault::HtmlErrorPage, HtmlPageReport()},
            {"10 MB of unframed text", Fault::UnframedText, UnframedReport()},
            {"valid answer with oversize texts", Fault::Answer, {}},
        };
        for (const FaultCase& c : cases) {
            const QByteArray context = QByteArray("case: ") + c.name;
            std::optional<webtest::FaultServer> server;
            std::string base = "http://127.0.0.1:" + std::to_string(webtest::ClosedPort());
            if (c.fault) {
                server.emplace(*c.fault, OversizeSystems(), OversizePlanets());
                base = server->Base();
            }
            KestraneRun run(kLocalSystems, kLocalPlanets,
                            QByteArray("EnableAutoSystemMapAtStartup=1\r\nDataServerAddress=") +
                                QByteArray::fromStdString(base) + "\r\n" + c.extraConfig);
            Form1->WebUpdateOptions.lowSpeedSeconds = 1;
            const qsizetype reportsBefore = run.Reports().texts.size();

            // The event loop keeps running during the download: the ticks count it.
            int ticks = 0;
            QTimer ticker;
            QObject::connect(&ticker, &QTimer::timeout, &ticker, [&] { ++ticks; });
            ticker.start(10);
            QString progressSeen;
            QTimer canceller;
            if (c.cancel) {
                QObject::connect(&canceller, &QTimer::timeout, &canceller, [&] {
                    auto* progress = Form1->findChild<TUpdateProgress*>();
                    if (progress == nullptr || !progress->isVisible() ||
                        progress->BytesLabel->text().startsWith(QLatin1Char('0')))
                        return;
                    progressSeen =
                        progress->CatalogueLabel->text() + QLatin1Char(' ') + progress->BytesLabel->text();
                    QTest::keyClick(progress, Qt::Key_Escape);
                });
                canceller.start(20);
            }

            QTest::mouseClick(Form1->UpdateButton, Qt::LeftButton);
            ticker.stop();
            canceller.stop();

            const QStringList reports = run.Reports().texts.mid(reportsBefore);
            QStringList expected = Reports(c.reason);
            for (QString& text : expected) {
                // The report's full stop, after a text that ends in no punctuation.
                if (text.back() > QLatin1Char('.'))
                    text += QLatin1Char('.');
            }
            QVERIFY2(reports == expected, qPrintable(context + ": " + reports.join(QLatin1Char('\n'))));
            QVERIFY2(Form1->findChild<TUpdateProgress*>() == nullptr, context.constData());
            if (c.cancel) {
                const QString catalogue =
                    c.fault == Fault::PlanetsTrickle ? QStringLiteral("planets") : QStringLiteral("systems");
                QVERIFY2(progressSeen.startsWith(QStringLiteral("Loading the ") + catalogue +
                                                 QStringLiteral(" catalogue... ")),
                         qPrintable(progressSeen));
                QVERIFY2(progressSeen.endsWith(QStringLiteral(" bytes received")), qPrintable(progressSeen));
                QVERIFY2(ticks > 0, context.constData());
            }
            if (c.fault == Fault::HeadersThenSilence)
                QVERIFY2(ticks > 0, context.constData());

            if (c.fault == Fault::Answer) {
                // What the windows show is what the next start reads.
                CSystem_List systems;
                systems.Load("systems.dat");
                QCOMPARE(systems.GetCount(), 3);
                QVERIFY2(SystemRecords(systems) == SystemRecords(Form1->Systems), context.constData());
                QCOMPARE(std::get<0>(SystemRecords(systems)[7]).size(), std::size_t{49});
                QCOMPARE(std::get<1>(SystemRecords(systems)[7]).size(), std::size_t{4095});
                QCOMPARE(std::get<0>(SystemRecords(systems)[9]), std::string("Eofafter"));
                CPlanet_List planets;
                planets.Load("planets.dat");
                QCOMPARE(planets.GetCount(), 2);
                QVERIFY2(PlanetRecords(planets) == PlanetRecords(Form2->AllPlanets), context.constData());
                QCOMPARE(Form1->SystemNumber->text(), QStringLiteral("Total: 3 Systems"));
            } else {
                QVERIFY2(testsupport::ReadFile(QStringLiteral("systems.dat")) == kLocalSystems,
                         context.constData());
                QVERIFY2(testsupport::ReadFile(QStringLiteral("planets.dat")) == kLocalPlanets,
                         context.constData());
                QCOMPARE(Form1->SystemNumber->text(), QStringLiteral("Total: 1 Systems"));
                QCOMPARE(Form2->AllPlanets.GetCount(), 1);
            }
            // Still responsive: the next click on the map opens the viewer
            // on the system near the centre (Home, or system 7).
            KestraneRun::ClickMap(250, 250);
            QVERIFY2(Form2->isVisible(), context.constData());
        }
        // The bomb and the 10 MB page were held within bounds.
        QVERIFY2(PeakResidentKilobytes() < 400 * 1024, qPrintable(QString::number(PeakResidentKilobytes())));
    }
};

KESTRANE_TEST_MAIN(UpdateFaultsTest)
#include "update_faults_test.moc"
