// planetpics.dat and the eight type pictures it names, loaded as the viewer's
// creation loads them, with every failure and the report it gives.
#include "viewer/PlanetPictures.h"
#include "viewer/Unit2.h"

#include "catalogue/CSystem.h"
#include "store/Catalogue.h"
#include "platform/Application.h"
#include "platform/Exception.h"
#include "platform/Image.h"
#include "tests/support/TestSupport.h"
#include "tests/viewer/ViewerControls.h"

#include <QDir>
#include <QProcess>
#include <QPlainTextEdit>
#include <QTest>

#include <string>

namespace {

// Each fixture picture is split into a left and a right colour, so a decoded
// image is told from a blank one and from another type's.
QColor LeftColour(std::size_t type)
{
    // The hue steps by 45, so type 7 gets 315 and stays below the limit of 360. Going through
    // rgb() leaves the 8-bit colour that an RGB32 pixel can hold.
    return QColor(QColor::fromHsv(static_cast<int>(type) * 45, 255, 200).rgb());
}

QColor RightColour(std::size_t type)
{
    return QColor(QColor::fromHsv(static_cast<int>(type) * 45 + 20, 120, 90).rgb());
}

// The split at x = 16 lies on a JPEG block edge, so compression does not blend the two halves
// within one block.
constexpr int kWidth = 32;
constexpr int kHeight = 24;

// Writes the fixture picture of a type; the format follows the extension
// named, whatever its case.
void WritePicture(const QString& path, std::size_t type)
{
    QImage picture(kWidth, kHeight, QImage::Format_RGB32);
    picture.fill(LeftColour(type));
    for (int y = 0; y < kHeight; ++y)
        for (int x = kWidth / 2; x < kWidth; ++x)
            picture.setPixelColor(x, y, RightColour(type));
    // Takes what follows the last dot: swamp.v2.jpg gives jpg and snow.BMP gives bmp. Anything but
    // bmp is written as JPEG.
    const QString suffix = path.section(QLatin1Char('.'), -1).toLower();
    const char* format = suffix == QLatin1String("bmp") ? "BMP" : "JPEG";
    if (path.contains(QLatin1Char('/')))
        QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
    // The format is passed explicitly, and quality 100 keeps JPEG colours close enough for Near. A
    // failed check leaves only this helper, so the calling test runs on.
    QVERIFY2(picture.save(path, format, 100), qPrintable(path));
}

bool Near(const QColor& a, const QColor& b)
{
    // JPEG keeps colours within a few steps.
    return std::abs(a.red() - b.red()) <= 6 && std::abs(a.green() - b.green()) <= 6 &&
           std::abs(a.blue() - b.blue()) <= 6;
}

// The index is the planet type, which ties a name to its colours. Even types are JPEG and odd ones
// bitmaps, so both decoders run in a full load.
const QStringList kNames = {"pics/city.jpg",  "pics/desert.bmp", "pics/forest.jpg", "pics/gas.bmp",
                            "pics/ocean.jpg", "pics/snow.bmp",   "pics/swamp.jpg",  "pics/temperate.bmp"};

void WriteAllPictures()
{
    for (std::size_t type = 0; type < kPlanetTypeCount; ++type)
        WritePicture(kNames[static_cast<qsizetype>(type)], type);
}

// Builds the file's form: a leading character that the reader skips, then each name closed by a
// bar. An empty name gives two bars in a row.
QByteArray ListOf(const QStringList& names)
{
    return ("|" + names.join(QLatin1Char('|')) + "|").toLatin1();
}

} // namespace

// The loading cases fill a temporary folder, run the viewer's creation there and compare the texts
// it reported and the state of the global PlanetPictures table.
class PlanetPicturesTest final : public QObject
{
    Q_OBJECT

private:
    // Slots 0 .. loaded - 1 hold the fixture pictures; the slot of a failure
    // holds an empty picture and the later ones are absent.
    static void CheckSlots(std::size_t loaded, bool failed)
    {
        // With loaded = 2 and a failure, slots 0 and 1 must hold pictures, slot 2 a null image and
        // slots 3 to 7 no value. With loaded = 8 only the first branch is reached.
        for (std::size_t type = 0; type < kPlanetTypeCount; ++type) {
            const std::optional<QImage>& slot = PlanetPictures[type];
            if (type < loaded) {
                QVERIFY2(slot && !slot->isNull(), qPrintable(QString::number(type)));
                QCOMPARE(slot->size(), QSize(kWidth, kHeight));
                // Columns 2 and 29 are 14 and 13 pixels away from the split, clear of colours
                // running together there.
                QVERIFY2(Near(slot->pixelColor(2, kHeight / 2), LeftColour(type)),
                         qPrintable(slot->pixelColor(2, kHeight / 2).name()));
                QVERIFY2(Near(slot->pixelColor(kWidth - 3, kHeight / 2), RightColour(type)),
                         qPrintable(slot->pixelColor(kWidth - 3, kHeight / 2).name()));
            } else if (type == loaded && failed) {
                QVERIFY2(slot && slot->isNull(), qPrintable(QString::number(type)));
            } else {
                // init() gave every slot an image, so this also proves that loading emptied the
                // slots it did not reach.
                QVERIFY2(!slot, qPrintable(QString::number(type)));
            }
        }
    }

    // Creates the viewer as the program does, answering the report it shows.
    static QStringList CreateViewer()
    {
        static const Catalogue noSystems;
        // In place before RunCreate, since a message box would otherwise wait for a click.
        testsupport::MessageBoxAnswerer answerer;
        TForm2 form(noSystems);
        // Gives the clearing something to remove; a new form's description could be blank anyway.
        PlanetDescDisp(&form)->setPlainText(QStringLiteral("left over"));
        form.RunCreate();
        // The description is cleared first, whatever the pictures do.
        if (!PlanetDescDisp(&form)->toPlainText().isEmpty())
            return {QStringLiteral("description not cleared")};
        // An empty list means creation reported nothing. The failed clearing above comes back as a
        // text too, because QVERIFY contains a plain return, which does not fit a function that
        // returns a value.
        return answerer.texts;
    }

private Q_SLOTS:
    // Runs before each test and each data row. A 1 by 1 image is neither absent, null nor 32 by
    // 24, so every branch of CheckSlots rejects a slot that loading left alone.
    void init()
    {
        // Pictures from another case must not pass for this one's.
        PlanetPictures.fill(QImage(1, 1, QImage::Format_RGB32));
    }

    void AllEightLoad_data()
    {
        QTest::addColumn<QByteArray>("list");
        QTest::newRow("plain") << ListOf(kNames);
        // Once the eighth name is complete, the rest of the file has no effect.
        QTest::newRow("line break after the last") << ListOf(kNames) + "\r\n";
        QTest::newRow("eighth without separator") << ListOf(kNames).chopped(1);
        QTest::newRow("comment after the eighth") << ListOf(kNames) + "\r\nThese are the type pictures\r\n";
        QTest::newRow("end of text after the eighth") << ListOf(kNames).chopped(1) + "\x1a|anything after";
        // The first character is skipped whatever it is, so it need not be a bar.
        QTest::newRow("other first character") << "#" + ListOf(kNames).mid(1);
    }

    void AllEightLoad()
    {
        QFETCH(QByteArray, list);
        testsupport::TempWorkDir work;
        WriteAllPictures();
        testsupport::WriteFile(QStringLiteral("planetpics.dat"), list);
        QCOMPARE(CreateViewer(), QStringList{});
        CheckSlots(8, false);
    }

    void ExtensionsInAnyCase()
    {
        testsupport::TempWorkDir work;
        // Same type order as kNames, and the files are written under the exact names listed. The
        // dots in dotted.name and swamp.v2 must not be taken for the start of the extension.
        const QStringList names = {"City.JPG",   "desert.Bmp",           "forest.JPEG",  "gas.bMP",
                                   "ocean.jpeg", "dotted.name/snow.BMP", "swamp.v2.jpg", "temperate.bmp"};
        for (std::size_t type = 0; type < kPlanetTypeCount; ++type)
            WritePicture(names[static_cast<qsizetype>(type)], type);
        testsupport::WriteFile(QStringLiteral("planetpics.dat"), ListOf(names));
        QCOMPARE(CreateViewer(), QStringList{});
        CheckSlots(8, false);
    }

    void LongestName()
    {
        testsupport::TempWorkDir work;
        WriteAllPictures();
        // 254 characters still fit when the separator follows.
        QStringList names = kNames;
        names[0] = QString(250, QLatin1Char('c')) + ".jpg";
        WritePicture(names[0], 0);
        testsupport::WriteFile(QStringLiteral("planetpics.dat"), ListOf(names));
        QCOMPARE(CreateViewer(), QStringList{});
        CheckSlots(8, false);
    }

    void Failures_data()
    {
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<QString>("report");
        // Counts the pictures loaded before the failure, which is also the index of the slot that
        // failed.
        QTest::addColumn<int>("loaded");

        const QByteArray all = ListOf(kNames);
        QStringList thirdMissing = kNames;
        thirdMissing[2] = "pics/lost.jpg";
        QStringList seven = kNames.mid(0, 7);
        QStringList broken = kNames;
        QStringList overlong = kNames;
        // One character more than fits: 250 + 5 = 255.
        overlong[0] = QString(250, QLatin1Char('c')) + ".jpgX";
        QStringList empty = kNames;
        empty[4] = QString();

        // A null list writes no file, while the empty but non-null one in the next row writes a
        // file of no bytes. Either way the first name is empty, and an empty name is reported as
        // extension (.).
        QTest::newRow("no planetpics.dat") << QByteArray() << "Unknown picture file extension (.)" << 0;
        QTest::newRow("empty planetpics.dat") << QByteArray("") << "Unknown picture file extension (.)" << 0;
        QTest::newRow("third picture missing")
            << ListOf(thirdMissing) << "Cannot open file pics/lost.jpg." << 2;
        QTest::newRow("seven names") << ListOf(seven) << "Unknown picture file extension (.)" << 7;
        QTest::newRow("empty name") << ListOf(empty) << "Unknown picture file extension (.)" << 4;
        // The break is not trimmed but becomes the first character of the third name; in the CR LF
        // row the pair has turned into one LF.
        QTest::newRow("line break between names")
            << "|pics/city.jpg|pics/desert.bmp|\npics/forest.jpg|" + all.mid(33)
            << "Cannot open file \npics/forest.jpg." << 2;
        QTest::newRow("CR LF between names")
            << "|pics/city.jpg|pics/desert.bmp|\r\npics/forest.jpg|" + all.mid(33)
            << "Cannot open file \npics/forest.jpg." << 2;
        QTest::newRow("first name starts the file") << all.mid(1) << "Cannot open file ics/city.jpg." << 0;
        // The 255th character breaks the read: the name keeps 254 characters
        // (the picture's own name), every later name is empty.
        QTest::newRow("overlong name") << ListOf(overlong) << "Unknown picture file extension (.)" << 1;
        QTest::newRow("end of text inside the list")
            << "|pics/city.jpg|pics/desert.bmp|pics/forest.jpg|\x1a" + all.mid(49)
            << "Unknown picture file extension (.)" << 3;
        QTest::newRow("unknown extension") << "|pics/city.jpg|pics/desert.PNG|" + all.mid(33)
                                           << "Unknown picture file extension (.png)" << 1;
        // The only dot in the second name is in its folder, so there is no extension.
        QTest::newRow("no extension")
            << "|pics/city.jpg|pics.old/desert|" + all.mid(33) << "Unknown picture file extension (.)" << 1;
        // desert.ico exists and holds bitmap data, so the extension alone causes this.
        QTest::newRow("icons are not decoded") << "|pics/city.jpg|pics/desert.ico|" + all.mid(33)
                                               << "Unknown picture file extension (.ico)" << 1;
        QTest::newRow("folder as picture")
            << "|pics/city.jpg|pics/dir.bmp|" + all.mid(33) << "Cannot open file pics/dir.bmp." << 1;
        // The extension picks the decoder, and data of the other format is refused rather than
        // detected.
        QTest::newRow("JPEG data named bitmap") << "|pics/city.jpg|pics/jpeg.bmp|" + all.mid(33)
                                                << "Bitmap image pics/jpeg.bmp is not valid." << 1;
        QTest::newRow("bitmap data named JPEG") << "|pics/city.jpg|pics/bitmap.jpg|" + all.mid(33)
                                                << "JPEG image pics/bitmap.jpg is not valid." << 1;
        QTest::newRow("damaged JPEG")
            << "|pics/city.jpg|pics/cut.jpeg|" + all.mid(33) << "JPEG image pics/cut.jpeg is not valid." << 1;
        QTest::newRow("empty bitmap") << "|pics/city.jpg|pics/empty.bmp|" + all.mid(33)
                                      << "Bitmap image pics/empty.bmp is not valid." << 1;
    }

    void Failures()
    {
        QFETCH(QByteArray, list);
        QFETCH(QString, report);
        QFETCH(int, loaded);
        testsupport::TempWorkDir work;
        WriteAllPictures();
        // The overlong name's first 254 characters name a real picture.
        WritePicture(QString(250, QLatin1Char('c')) + ".jpg", 0);
        QDir().mkpath(QStringLiteral("pics/dir.bmp"));
        QFile::copy(QStringLiteral("pics/city.jpg"), QStringLiteral("pics/jpeg.bmp"));
        QFile::copy(QStringLiteral("pics/desert.bmp"), QStringLiteral("pics/bitmap.jpg"));
        testsupport::WriteFile(QStringLiteral("pics/cut.jpeg"),
                               testsupport::ReadFile("pics/city.jpg").left(40));
        testsupport::WriteFile(QStringLiteral("pics/empty.bmp"), QByteArray());
        testsupport::WriteFile(QStringLiteral("pics/desert.ico"), testsupport::ReadFile("pics/desert.bmp"));
        // isNull() tells the row without a file from the row with an empty one, which isEmpty()
        // would not.
        if (!list.isNull())
            testsupport::WriteFile(QStringLiteral("planetpics.dat"), list);

        QCOMPARE(CreateViewer(), QStringList{report});
        CheckSlots(static_cast<std::size_t>(loaded), true);
    }

    void LoaderMessages()
    {
        // The messages before the report adds its full stop.
        testsupport::TempWorkDir work;
        // Returns the message thrown, or an empty text if nothing was thrown, which matches none
        // of the texts expected below.
        const auto messageOf = [](const std::string& name) {
            try {
                LoadPictureFile(name);
            } catch (const platform::Exception& e) {
                return QString::fromLatin1(e.what());
            }
            return QString();
        };
        QCOMPARE(messageOf("missing.bmp"), QStringLiteral("Cannot open file missing.bmp"));
        QCOMPARE(messageOf(""), QStringLiteral("Unknown picture file extension (.)"));
        // a.Gif does not exist either, so the extension is checked before the file is opened.
        QCOMPARE(messageOf("a.Gif"), QStringLiteral("Unknown picture file extension (.gif)"));
        QCOMPARE(platform::ExceptionReportText(messageOf("missing.bmp")),
                 QStringLiteral("Cannot open file missing.bmp."));
        // A text ending in a bracket gets no full stop.
        QCOMPARE(platform::ExceptionReportText(messageOf("")),
                 QStringLiteral("Unknown picture file extension (.)"));
    }

    void NamesAsRead()
    {
        testsupport::TempWorkDir work;
        // The length 24 ends the literal right after byte 26, so the file continues with e|, which
        // must not turn up as a name.
        testsupport::WriteFile(QStringLiteral("planetpics.dat"),
                               QByteArray("| a.bmp |b\r\r\n.jpg|c.jpg\x1a|d.jpg|", 24) + "e|");
        const auto names = ReadPictureNames("planetpics.dat");
        // Spaces stay, a lone CR stays, CR LF is LF, byte 26 ends the text.
        QCOMPARE(names[0], std::string(" a.bmp "));
        // Of CR CR LF, the first CR is kept and the remaining pair becomes LF.
        QCOMPARE(names[1], std::string("b\r\n.jpg"));
        QCOMPARE(names[2], std::string("c.jpg"));
        for (std::size_t i = 3; i < kPlanetTypeCount; ++i)
            QCOMPARE(names[i], std::string());

        const QByteArray longName(300, 'x');
        testsupport::WriteFile(QStringLiteral("planetpics.dat"), "|" + longName + "|b.jpg|");
        const auto cut = ReadPictureNames("planetpics.dat");
        // The 300 letters are cut to the limit, and reading stops there: b.jpg is not picked up as
        // the second name.
        QCOMPARE(cut[0], std::string(kPictureNameMax, 'x'));
        QCOMPARE(cut[1], std::string());

        const auto none = ReadPictureNames("no such file");
        for (const std::string& name : none)
            QCOMPARE(name, std::string());
    }

    void SamplePictures()
    {
        // The pictures that ship with the program: all eight, 150 x 150.
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(QStringLiteral(KESTRANE_SOURCE_DIR "/sample")));
        PlanetPictureTable pictures;
        bool loaded = true;
        // The exception is only noted here, so the old folder is restored before a QVERIFY can
        // leave the test.
        try {
            LoadPlanetPictures("planetpics.dat", pictures);
        } catch (const platform::Exception&) {
            loaded = false;
        }
        QDir::setCurrent(previous);
        QVERIFY(loaded);
        for (const std::optional<QImage>& picture : pictures) {
            QVERIFY(picture && !picture->isNull());
            QCOMPARE(picture->size(), QSize(150, 150));
        }
    }

#ifdef KESTRANE_MAKE_PICTURES
    // Built when KESTRANE_MAKE_PICTURES names the tool. The tool writes into a temporary folder,
    // and the result is held against the sample folder: the list byte by byte, the pictures within
    // the tolerance of Near.
    void SamplePicturesAreTheToolsOutput()
    {
        testsupport::TempWorkDir work;
        QCOMPARE(QProcess::execute(QStringLiteral(KESTRANE_MAKE_PICTURES), {work.Path()}), 0);
        const QString sample = QStringLiteral(KESTRANE_SOURCE_DIR "/sample/");
        QCOMPARE(testsupport::ReadFile(QStringLiteral("planetpics.dat")),
                 testsupport::ReadFile(sample + QStringLiteral("planetpics.dat")));
        const auto names = ReadPictureNames("planetpics.dat");
        for (const std::string& name : names) {
            const QImage drawn = LoadPictureFile(name);
            const QImage committed = LoadPictureFile((sample + QString::fromStdString(name)).toStdString());
            // Sizes first, because the loop below reads both images by the drawn one's size. For
            // 150 by 150 pixels, steps of 7 visit 22 columns and 22 rows.
            QCOMPARE(drawn.size(), committed.size());
            // Another JPEG library may round a little differently.
            for (int y = 0; y < drawn.height(); y += 7)
                for (int x = 0; x < drawn.width(); x += 7)
                    QVERIFY2(Near(drawn.pixelColor(x, y), committed.pixelColor(x, y)), name.c_str());
        }
    }
#endif
};

KESTRANE_TEST_MAIN(PlanetPicturesTest)

#include "planet_pictures_test.moc"
