// The real update, through the real button, against a data server that
// misbehaves in every way a player may meet.

#include "tests/app/AppFixture.h"

#include "app/UpdateProgress.h"
#include "catalogue/CPlanet.h"
#include "catalogue/CSystem.h"
#include "tests/web/FaultServer.h"
#include "viewer/Unit2.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <malloc.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <zlib.h>

#include <QScopeGuard>

#include <cerrno>
#include <cstring>

#include <map>
#include <optional>
#include <string>
#include <tuple>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kUnderAddressSanitizer = true;
#else
constexpr bool kUnderAddressSanitizer = false;
#endif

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
    // What Fault::Answer serves at both addresses instead of the oversize texts.
    std::string answer = {};
    // The most the update may add to the memory in use, in bytes; 0: not measured.
    int64_t memoryBound = 0;
};

// gzip of start and count copies of piece, as a server would send it.
std::string GzipOfPieces(const std::string& piece, std::size_t count, const std::string& start = {})
{
    std::string plain = start;
    plain.reserve(start.size() + piece.size() * count);
    for (std::size_t i = 0; i < count; ++i)
        plain += piece;
    webtest::MemberShape fast;
    fast.level = Z_BEST_SPEED;
    return webtest::Member(plain, fast);
}

// A figure of /proc/self/status, in bytes.
int64_t StatusBytes(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(static_cast<qsizetype>(std::strlen(field)))
                       .trimmed()
                       .split(' ')
                       .value(0)
                       .toLongLong() *
                   1024;
    }
    return -1;
}

// Starts a new peak of resident memory from what is in use now.
bool ResetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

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
        constexpr int64_t kMegabyte = int64_t{1} << 20;
        const QString tooLarge = QStringLiteral(
            "answer larger than 32 MB (the limit is set by MaxAnswerMegabytes in config.conf)");
        // An update may add up to 1.5 times the answer limit, and a few
        // megabytes of its own.
        const int64_t memoryBound = 48 * kMegabyte + 8 * kMegabyte;
        const FaultCase cases[] = {
            // Small answers whose every byte or two is a field: their field
            // table and records would take many times the limit. First, while
            // the heap is still small, so that what they add shows.
            {"32 MB of \"|\" in a 32 KB gzip", Fault::Answer, tooLarge, false, "MaxAnswerMegabytes=32\r\n",
             GzipOfPieces("|", 32 << 20), memoryBound},
            {"8 MB of \"|\" in gzip", Fault::Answer, tooLarge, false, "MaxAnswerMegabytes=32\r\n",
             GzipOfPieces("|", 8 << 20), memoryBound},
            {"8 MB of \"|0|0|...\" in gzip", Fault::Answer, tooLarge, false, "MaxAnswerMegabytes=32\r\n",
             GzipOfPieces("0|", 4 << 20, "|"), memoryBound},
            {"connection refused", std::nullopt, communication},
            {"headers then silence", Fault::HeadersThenSilence, communication},
            {"slow answer cancelled with Escape", Fault::OneBytePerTick, {}, true},
            {"slow planets cancelled after the systems were saved", Fault::PlanetsTrickle, {}, true},
            // The systems' failure is not reported either: Cancel ends the
            // update as if it had not run.
            {"slow planets cancelled after the systems failed",
             Fault::SystemsDownThenPlanetsTrickle,
             {},
             true},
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
                if (c.answer.empty())
                    server.emplace(*c.fault, OversizeSystems(), OversizePlanets());
                else
                    server.emplace(*c.fault, c.answer, c.answer);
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
                        BytesLabel(progress)->text().startsWith(QLatin1Char('0')))
                        return;
                    progressSeen =
                        CatalogueLabel(progress)->text() + QLatin1Char(' ') + BytesLabel(progress)->text();
                    QTest::keyClick(progress, Qt::Key_Escape);
                });
                canceller.start(20);
            }

            // Memory freed by the cases before goes back to the system first,
            // so that the update cannot hide in it.
            if (c.memoryBound != 0)
                malloc_trim(0);
            const int64_t inUseBefore = StatusBytes("VmRSS:");
            if (c.memoryBound != 0)
                QVERIFY2(ResetPeakMemory(), "the peak of resident memory cannot be reset");
            QTest::mouseClick(UpdateButton(), Qt::LeftButton);
            ticker.stop();
            canceller.stop();
            if (c.memoryBound != 0) {
                const int64_t added = StatusBytes("VmHWM:") - inUseBefore;
                qInfo("%s: the update added %lld kB at its peak", c.name,
                      static_cast<long long>(added / 1024));
                // AddressSanitizer keeps freed blocks in quarantine and pads
                // every block, so the peak says nothing of the update there.
                if (!kUnderAddressSanitizer)
                    QVERIFY2(added < c.memoryBound, qPrintable(context + ": " + QString::number(added)));
            }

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
                    c.fault == Fault::PlanetsTrickle || c.fault == Fault::SystemsDownThenPlanetsTrickle
                        ? QStringLiteral("planets")
                        : QStringLiteral("systems");
                QVERIFY2(progressSeen.startsWith(QStringLiteral("Loading the ") + catalogue +
                                                 QStringLiteral(" catalogue... ")),
                         qPrintable(progressSeen));
                QVERIFY2(progressSeen.endsWith(QStringLiteral(" bytes received")), qPrintable(progressSeen));
                QVERIFY2(ticks > 0, context.constData());
            }
            if (c.fault == Fault::HeadersThenSilence)
                QVERIFY2(ticks > 0, context.constData());

            if (c.fault == Fault::Answer && c.answer.empty()) {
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
                QVERIFY2(PlanetRecords(planets) == PlanetRecords(Form2->Planets()), context.constData());
                QCOMPARE(SystemNumber()->text(), QStringLiteral("Total: 3 Systems"));
            } else {
                QVERIFY2(testsupport::ReadFile(QStringLiteral("systems.dat")) == kLocalSystems,
                         context.constData());
                QVERIFY2(testsupport::ReadFile(QStringLiteral("planets.dat")) == kLocalPlanets,
                         context.constData());
                QCOMPARE(SystemNumber()->text(), QStringLiteral("Total: 1 Systems"));
                QCOMPARE(Form2->Planets().GetCount(), 1);
            }
            // Nothing of the update is left beside the files, but for the
            // catalogue a successful one replaced and what the server said.
            const QStringList listing =
                QDir::current().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
            const QStringList left =
                c.fault == Fault::Answer && c.answer.empty()
                    ? QStringList({QStringLiteral("config.conf"), QStringLiteral("planets.dat"),
                                   QStringLiteral("planets.dat.previous"), QStringLiteral("systems.dat"),
                                   QStringLiteral("systems.dat.previous"),
                                   QStringLiteral("update-state.conf")})
                    : QStringList({QStringLiteral("config.conf"), QStringLiteral("planets.dat"),
                                   QStringLiteral("systems.dat")});
            QVERIFY2(listing == left, qPrintable(context + ": " + listing.join(QLatin1Char(' '))));
            // Still responsive: the next click on the map opens the viewer
            // on the system near the centre (Home, or system 7).
            KestraneRun::ClickMap(250, 250);
            QVERIFY2(Form2->isVisible(), context.constData());
        }
        // The bomb and the 10 MB page were held within bounds.
        QVERIFY2(PeakResidentKilobytes() < 400 * 1024, qPrintable(QString::number(PeakResidentKilobytes())));
    }

    // An update larger than the disk's free space fails with the system's
    // words, and leaves the files and the free space as they were.
    void aFullDiskKeepsBothFilesAndItsFreeSpace()
    {
        if (::geteuid() != 0)
            QSKIP("mounting the small file system the test needs takes root");
        QByteArray point = QDir::tempPath().toLocal8Bit() + "/kestrane-full-disk-XXXXXX";
        QVERIFY(::mkdtemp(point.data()) != nullptr);
        if (::mount("tmpfs", point.constData(), "tmpfs", 0, "size=512k") != 0) {
            const QByteArray reason = std::strerror(errno);
            ::rmdir(point.constData());
            QSKIP(qPrintable(QStringLiteral("no small file system could be mounted: ") +
                             QString::fromUtf8(reason)));
        }
        const auto unmount = qScopeGuard([&] {
            ::umount(point.constData());
            ::rmdir(point.constData());
        });

        std::string systems = "|";
        std::string planets = "|";
        for (int i = 1; i <= 20000; ++i) {
            systems += std::to_string(i) + "|System " + std::to_string(i) + "|Far away|1|2|";
            planets += std::to_string(i) + "|1|2|" + std::to_string(i) + "|3|Planet|Of a system far away|";
        }
        const webtest::FaultServer server(Fault::Answer, systems, planets);
        const QByteArray previousTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", point);
        std::optional<KestraneRun> run;
        run.emplace(kLocalSystems, kLocalPlanets,
                    QByteArray("DataServerAddress=") + QByteArray::fromStdString(server.Base()) + "\r\n");
        qputenv("TMPDIR", previousTemp);
        QVERIFY2(QDir::currentPath().startsWith(QString::fromLocal8Bit(point)),
                 qPrintable(QDir::currentPath()));
        const QStringList listing =
            QDir::current().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        struct statvfs before = {};
        QCOMPARE(::statvfs(".", &before), 0);
        const qsizetype reportsBefore = run->Reports().texts.size();

        QTest::mouseClick(UpdateButton(), Qt::LeftButton);

        const QStringList reports = run->Reports().texts.mid(reportsBefore);
        const QStringList expected = {
            QStringLiteral("The systems catalogue was downloaded but could not be saved to systems.dat: No "
                           "space left on device."),
            QStringLiteral("The planets catalogue was downloaded but could not be saved to planets.dat: No "
                           "space left on device.")};
        QVERIFY2(reports == expected, qPrintable(reports.join(QLatin1Char('\n'))));
        QCOMPARE(testsupport::ReadFile(QStringLiteral("systems.dat")), kLocalSystems);
        QCOMPARE(testsupport::ReadFile(QStringLiteral("planets.dat")), kLocalPlanets);
        QCOMPARE(QDir::current().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), listing);
        struct statvfs after = {};
        QCOMPARE(::statvfs(".", &after), 0);
        QCOMPARE(after.f_bfree, before.f_bfree);
        QCOMPARE(after.f_ffree, before.f_ffree);

        // The systems again cannot be saved, and Cancel comes during the
        // planets: Cancel says nothing, whatever went before it.
        const webtest::FaultServer trickle(Fault::PlanetsTrickle, systems, planets);
        testsupport::WriteFile(QStringLiteral("config.conf"), QByteArray("DataServerAddress=") +
                                                                  QByteArray::fromStdString(trickle.Base()) +
                                                                  "\r\n");
        QCOMPARE(::statvfs(".", &before), 0);
        QTimer canceller;
        QObject::connect(&canceller, &QTimer::timeout, &canceller, [&] {
            auto* progress = Form1->findChild<TUpdateProgress*>();
            if (progress != nullptr && progress->isVisible() &&
                CatalogueLabel(progress)->text().contains(QStringLiteral("planets")))
                QTest::keyClick(progress, Qt::Key_Escape);
        });
        canceller.start(20);
        const qsizetype reportsBeforeCancel = run->Reports().texts.size();
        QTest::mouseClick(UpdateButton(), Qt::LeftButton);
        canceller.stop();
        QCOMPARE(run->Reports().texts.mid(reportsBeforeCancel), QStringList());
        QCOMPARE(testsupport::ReadFile(QStringLiteral("systems.dat")), kLocalSystems);
        QCOMPARE(testsupport::ReadFile(QStringLiteral("planets.dat")), kLocalPlanets);
        QCOMPARE(SystemNumber()->text(), QStringLiteral("Total: 1 Systems"));
        QCOMPARE(QDir::current().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), listing);
        QCOMPARE(::statvfs(".", &after), 0);
        QCOMPARE(after.f_bfree, before.f_bfree);
        run.reset();
    }
};

KESTRANE_TEST_MAIN(UpdateFaultsTest)
#include "update_faults_test.moc"
