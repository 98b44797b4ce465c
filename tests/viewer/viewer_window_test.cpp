// The system viewer driven as a player drives it: the main window picks a
// system, the player clicks and types in the planet list.
#include "viewer/Unit2.h"

#include "catalogue/CSystem.h"
#include "store/Catalogue.h"
#include "platform/Application.h"
#include "platform/Image.h"
#include "platform/ListBox.h"
#include "tests/support/TestSupport.h"
#include "tests/viewer/ViewerControls.h"

#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <optional>

namespace {

// Type pictures told apart by colour, as if planetpics.dat had loaded them.
QColor TypeColour(std::size_t type)
{
    // Hues run from 0 to 280 and brightness from 120 to 190, so no two types look alike. The
    // detour through rgb() matters: QColor's == also compares the colour model, and pixelColor()
    // returns an RGB colour.
    return QColor(QColor::fromHsv(static_cast<int>(type) * 40, 200, 120 + static_cast<int>(type) * 10).rgb());
}

void FillPictures()
{
    for (std::size_t type = 0; type < kPlanetTypeCount; ++type) {
        QImage picture(150, 150, QImage::Format_RGB32);
        picture.fill(TypeColour(type));
        PlanetPictures[type] = picture;
    }
}

// One planet in the argument order of CPlanet_List::Add, so that tests can list planets as plain
// rows.
struct PlanetRow
{
    int32_t id;
    const char* name;
    // May be null, which the viewer shows as an empty description.
    const char* description;
    int16_t x;
    int16_t y;
    // Need not belong to a system in the catalogue; one test uses 42.
    int32_t systemId;
    // 0 to 7 are the known types; 8 and -1 are used to step outside them.
    int16_t type;
};

void AddPlanets(CPlanet_List& planets, std::initializer_list<PlanetRow> rows)
{
    for (const PlanetRow& row : rows)
        planets.Add(row.id, row.name, row.description, row.x, row.y, row.systemId, row.type);
}

QStringList ListedNames(const platform::ListBox* list)
{
    QStringList names;
    for (int row = 0; row < list->count(); ++row)
        names << list->Text(row);
    return names;
}

// The point is in the coordinates of the list's viewport, so clicks must be sent to viewport() and
// not to the list.
QPoint RowCentre(const platform::ListBox* list, int row)
{
    return list->LineRect(row).center();
}

} // namespace

// The tests build a form, usually over the shared catalogue, add planets, click a system and read
// the controls back. Systems are added once and stay; planets and the viewer's globals are reset
// by init().
class ViewerWindowTest final : public QObject
{
    Q_OBJECT

private:
    // The program's catalogue, its systems in name order as after a load.
    Catalogue catalogue;
    // Bound to the member above, so it has to stay declared after it.
    CSystem_List& systems = catalogue.Systems();

    // A map click with Show Clicked System on, as the main window hands it over.
    static void MapClick(TForm2& form, int32_t systemId) { form.ShowSystem(systemId); }

    // Reads the four detail controls back from the window. A mismatch ends this helper only, not
    // the test that called it.
    static void CheckDetails(const TForm2& form, const QString& name, const QString& type,
                             const QString& coordinates, const QString& description)
    {
        QCOMPARE(PlanetNameDisp(&form)->text(), name);
        QCOMPARE(PlanetTypeDisp(&form)->text(), type);
        QCOMPARE(PlanetCoorDisp(&form)->text(), coordinates);
        QCOMPARE(PlanetDescDisp(&form)->toPlainText(), description);
    }

    // An empty type stands for no picture at all. Otherwise the centre pixel tells which picture
    // is shown, as each one from FillPictures is of a single colour.
    static void CheckPicture(const TForm2& form, std::optional<std::size_t> type)
    {
        const QImage& shown = PlanetPicDisp(&form)->Picture();
        if (!type) {
            QVERIFY(shown.isNull());
            // Without this return the empty optional would be read below.
            return;
        }
        QCOMPARE(shown.size(), QSize(150, 150));
        QCOMPARE(shown.pixelColor(75, 75), TypeColour(*type));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Ids are neither sorted nor unique: both Gemini systems carry 5, for the test of an
        // identifier used twice. System 9 never gets a planet.
        systems.Add(7, "Alpha", "A busy system", 120, -45);
        systems.Add(3, "Borealis", nullptr, -500, 500);
        systems.Add(9, "Empty Reach", nullptr, 0, 0);
        systems.Add(5, "Gemini A", nullptr, 10, 20);
        systems.Add(5, "Gemini B", nullptr, 30, 40);
    }

    void init()
    {
        // The global state outlives a form, so a test would otherwise start with the planets, the
        // system and the pictures the one before it left. -1 is an id that no system here has.
        catalogue.Planets().Clear();
        SystemPlanets.Clear();
        ViewerSystemId = -1;
        FillPictures();
    }

    void Layout()
    {
        TForm2 form(catalogue);
        QCOMPARE(form.windowTitle(), QStringLiteral("System Viewer"));
        QVERIFY(!form.isVisible());
        // A fixed size; positions and fonts are the form's to say.
        QCOMPARE(form.minimumSize(), form.size());
        QCOMPARE(form.maximumSize(), form.size());
        QVERIFY(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        // The pictures are drawn for a 150 by 150 frame.
        QCOMPARE(PlanetPicDisp(&form)->size(), QSize(150, 150));
        QCOMPARE(HideButton(&form)->text(), QStringLiteral("&Close"));
        QVERIFY(PlanetDescDisp(&form)->isReadOnly());
        QCOMPARE(PlanetDescDisp(&form)->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

        struct Caption
        {
            QLabel* label;
            const char* text;
        };
        const Caption captions[] = {
            {testsupport::Control<QLabel>(&form, QStringLiteral("Label1")), "Planets from system:"},
            {SysDisp(&form), ""},
            {NbPlanetDisp(&form), ""},
            {testsupport::Control<QLabel>(&form, QStringLiteral("Label2")), "Planet Name:"},
            {PlanetNameDisp(&form), ""},
            {testsupport::Control<QLabel>(&form, QStringLiteral("Label4")), "Planet Type:"},
            {PlanetTypeDisp(&form), ""},
            {testsupport::Control<QLabel>(&form, QStringLiteral("Label3")), "Coordinates:"},
            {PlanetCoorDisp(&form), ""},
        };
        for (const Caption& caption : captions) {
            // Makes sure the final font is applied before the width is compared with the size
            // hint.
            caption.label->ensurePolished();
            QCOMPARE(caption.label->text(), QString::fromLatin1(caption.text));
            // A caption shows whole.
            if (!caption.label->text().isEmpty())
                QVERIFY2(caption.label->width() >= caption.label->sizeHint().width(),
                         qPrintable(caption.label->objectName()));
        }

        // Tab order: the button, the list, the description.
        QList<QWidget*> chain;
        // The focus chain is a ring, so the walk starts at the button and ends when it comes round
        // again. Widgets that Tab skips, such as labels, are filtered out.
        QWidget* widget = HideButton(&form);
        do {
            if (widget->focusPolicy() & Qt::TabFocus)
                chain << widget;
            widget = widget->nextInFocusChain();
        } while (widget != HideButton(&form));
        QCOMPARE(chain, (QList<QWidget*>{HideButton(&form), PlanetListDisp(&form), PlanetDescDisp(&form)}));

        AddPlanets(catalogue.Planets(), {{1, "One", nullptr, 0, 0, 7, 0}, {2, "Two", nullptr, 0, 0, 7, 0}});
        MapClick(form, 7);
        // Rows are 13 pixels high without a gap, so the second begins at 13.
        QCOMPARE(PlanetListDisp(&form)->LineRect(1).top(), 13);
        QCOMPARE(PlanetListDisp(&form)->LineRect(0).height(), 13);
    }

    void CreateClearsDescriptionAndReportsNoPictures()
    {
        // A fresh folder without planetpics.dat makes the first picture name empty, which gives
        // the report expected below.
        testsupport::TempWorkDir work;
        testsupport::MessageBoxAnswerer answerer;
        // CreateForm is called on platform::Application, so the cast has to succeed: the test main
        // must have created that type and not a plain QApplication.
        auto* app = qobject_cast<platform::Application*>(qApp);
        TForm2* form = app->CreateForm<TForm2>(catalogue);
        // No planetpics.dat: one report, no pictures, and the viewer works.
        QCOMPARE(answerer.texts, QStringList{QStringLiteral("Unknown picture file extension (.)")});
        QCOMPARE(answerer.captions, QStringList{QStringLiteral("Kestrane")});
        QCOMPARE(answerer.icons, QList<QMessageBox::Icon>{QMessageBox::Critical});
        QVERIFY(!form->isVisible());
        QVERIFY(PlanetDescDisp(form)->toPlainText().isEmpty());

        AddPlanets(catalogue.Planets(), {{1, "Rock", "Bare", 2, 3, 7, 1}});
        MapClick(*form, 7);
        CheckDetails(*form, "Rock", "Desert", "(2,3)", "Bare");
        // The type's name does not depend on its picture: Desert is shown beside an empty frame.
        CheckPicture(*form, std::nullopt);
        // CreateForm returned a pointer that is not deleted here, so the window is hidden to keep
        // it out of later tests.
        form->Hide();
    }

    void PlanetCount_data()
    {
        QTest::addColumn<int32_t>("systemId");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QStringList>("names");
        // The singular is used for 0 as well as for 1.
        QTest::newRow("none") << int32_t{9} << "Found 0 planet." << QStringList{};
        QTest::newRow("one") << int32_t{3} << "Found 1 planet." << QStringList{"Frost"};
        // Catalogue order, not name order; other systems' planets left out.
        QTest::newRow("three") << int32_t{7} << "Found 3 planets." << QStringList{"Zeta", "Alpha I", "Mu"};
        QTest::newRow("no system") << int32_t{-1} << "Found 0 planet." << QStringList{};
    }

    void PlanetCount()
    {
        QFETCH(int32_t, systemId);
        QFETCH(QString, count);
        QFETCH(QStringList, names);
        TForm2 form(catalogue);
        // Planet 2 belongs to system 3 and sits among those of system 7, so filtering must skip it
        // and keep the order: Zeta, Alpha I, Mu.
        AddPlanets(catalogue.Planets(), {{1, "Zeta", nullptr, 1, 1, 7, 0},
                                         {2, "Frost", nullptr, 2, 2, 3, 5},
                                         {3, "Alpha I", nullptr, 3, 3, 7, 1},
                                         {4, "Mu", nullptr, 4, 4, 7, 2}});
        MapClick(form, systemId);
        QCOMPARE(NbPlanetDisp(&form)->text(), count);
        QCOMPARE(ListedNames(PlanetListDisp(&form)), names);
        // SystemPlanets must hold the same planets in the same order as the list, so that a row
        // number means the same planet in both.
        QCOMPARE(SystemPlanets.GetCount(), names.size());
        for (int32_t i = 0; i < SystemPlanets.GetCount(); ++i)
            QCOMPARE(QString::fromLatin1(SystemPlanets.GetName(i)), names[i]);
        if (!names.isEmpty()) {
            QVERIFY(PlanetListDisp(&form)->IsSelected(0));
            QCOMPARE(PlanetNameDisp(&form)->text(), names[0]);
        }
        // No system has the id -1, so the caption the form started with stays.
        if (systemId == -1)
            QCOMPARE(form.windowTitle(), QStringLiteral("System Viewer"));
    }

    void SystemAndPlanetDetails()
    {
        TForm2 form(catalogue);
        // The row order matters: rows 2 and 3 carry the types 8 and -1, one past each end of 0 to
        // 7.
        AddPlanets(catalogue.Planets(), {{11, "Cinder", "Hot\r\nand dry", -10, -10, 3, 1},
                                         {12, "Origin", nullptr, 0, 7, 3, 7},
                                         {13, "Strange", "Off the chart", 1, 1, 3, 8},
                                         {14, "Stranger", "Below the chart", 2, 2, 3, -1}});
        MapClick(form, 3);
        QCOMPARE(form.windowTitle(), QStringLiteral("Borealis System Map"));
        QCOMPARE(SysDisp(&form)->text(), QStringLiteral("Borealis (-500,500)"));
        QVERIFY(SysDisp(&form)->width() >= SysDisp(&form)->sizeHint().width());
        CheckDetails(form, "Cinder", "Desert", "(-10,-10)", "Hot\nand dry");
        // CR LF counts as one line break, so the text forms two blocks and not three.
        QCOMPARE(PlanetDescDisp(&form)->document()->blockCount(), 2);
        CheckPicture(form, 1);

        // The picture shows on screen too, from the image's top-left corner.
        QCOMPARE(PlanetPicDisp(&form)->grab().toImage().pixelColor(0, 0), TypeColour(1));

        // Mouse events reach the list through its viewport, so that is the widget to click.
        QTest::mouseClick(PlanetListDisp(&form)->viewport(), Qt::LeftButton, {},
                          RowCentre(PlanetListDisp(&form), 1));
        CheckDetails(form, "Origin", "Temperate", "(0,7)", "");
        CheckPicture(form, 7);

        // Types outside the eight show no type and no picture.
        for (int row : {2, 3}) {
            QTest::mouseClick(PlanetListDisp(&form)->viewport(), Qt::LeftButton, {},
                              RowCentre(PlanetListDisp(&form), row));
            // The planet's name is still shown beside the blank type and picture.
            QCOMPARE(PlanetNameDisp(&form)->text(), ListedNames(PlanetListDisp(&form))[row]);
            QCOMPARE(PlanetTypeDisp(&form)->text(), QString());
            CheckPicture(form, std::nullopt);
        }
        form.Hide();
    }

    void PictureUnscaledAndClipped()
    {
        TForm2 form(catalogue);
        // Red fills the top-left 100 by 100 of the 200 by 200 pixels, and blue the rest.
        QImage large(200, 200, QImage::Format_RGB32);
        large.fill(Qt::blue);
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                large.setPixelColor(x, y, Qt::red);
        QImage small(50, 50, QImage::Format_RGB32);
        small.fill(Qt::green);
        PlanetPictures[0] = large;
        PlanetPictures[1] = small;
        AddPlanets(catalogue.Planets(),
                   {{1, "Large", nullptr, 0, 0, 7, 0}, {2, "Small", nullptr, 0, 0, 7, 1}});
        MapClick(form, 7);

        QImage shown = PlanetPicDisp(&form)->grab().toImage();
        QCOMPARE(shown.size(), QSize(150, 150));
        // Shrunk to 150 the red would end at 74, and centred it would end there too. Red at 99 and
        // blue at 100 prove that the picture is drawn at full size from the top-left corner.
        QCOMPARE(shown.pixelColor(99, 99), QColor(Qt::red));
        QCOMPARE(shown.pixelColor(100, 100), QColor(Qt::blue));
        QCOMPARE(shown.pixelColor(149, 149), QColor(Qt::blue));

        QTest::mouseClick(PlanetListDisp(&form)->viewport(), Qt::LeftButton, {},
                          RowCentre(PlanetListDisp(&form), 1));
        shown = PlanetPicDisp(&form)->grab().toImage();
        // Green ends at 49 and the next pixel is not green, so a small picture is not stretched to
        // the frame.
        QCOMPARE(shown.pixelColor(49, 49), QColor(Qt::green));
        QVERIFY(shown.pixelColor(50, 50) != QColor(Qt::green));
        form.Hide();
    }

    void MouseSelects()
    {
        TForm2 form(catalogue);
        AddPlanets(catalogue.Planets(), {{1, "Ash", "first", 1, 2, 7, 0},
                                         {2, "Brine", "second", 3, 4, 7, 4},
                                         {3, "Cobalt", "third", 5, 6, 7, 6}});
        MapClick(form, 7);
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        CheckDetails(form, "Ash", "City", "(1,2)", "first");

        // The press already shows the planet it selects.
        QTest::mousePress(PlanetListDisp(&form)->viewport(), Qt::LeftButton, {},
                          RowCentre(PlanetListDisp(&form), 2));
        CheckDetails(form, "Cobalt", "Swamp", "(5,6)", "third");
        CheckPicture(form, 6);
        QTest::mouseRelease(PlanetListDisp(&form)->viewport(), Qt::LeftButton, {},
                            RowCentre(PlanetListDisp(&form), 2));

        // The right button does not select.
        QTest::mouseClick(PlanetListDisp(&form)->viewport(), Qt::RightButton, {},
                          RowCentre(PlanetListDisp(&form), 1));
        QVERIFY(PlanetListDisp(&form)->IsSelected(2));
        CheckDetails(form, "Cobalt", "Swamp", "(5,6)", "third");

        // Below the last planet nothing is selected and nothing changes.
        QTest::mouseClick(PlanetListDisp(&form)->viewport(), Qt::LeftButton, {}, QPoint(20, 150));
        // Three rows of 13 pixels end at y = 39, so the click at y = 150 lies below them.
        CheckDetails(form, "Cobalt", "Swamp", "(5,6)", "third");
        form.Hide();
    }

    void KeyboardSelects()
    {
        TForm2 form(catalogue);
        AddPlanets(catalogue.Planets(), {{1, "Ash", "first", 1, 2, 7, 0},
                                         {2, "Brine", "second", 3, 4, 7, 4},
                                         {3, "Cobalt", "third", 5, 6, 7, 6}});
        MapClick(form, 7);
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        PlanetListDisp(&form)->setFocus();

        // Key down sees the selection from before the key, key up the new one.
        QTest::keyPress(PlanetListDisp(&form), Qt::Key_Down);
        // The press moves the selection from row 0 to row 1 at once, yet the details still show
        // row 0; they follow on release.
        QVERIFY(PlanetListDisp(&form)->IsSelected(1));
        CheckDetails(form, "Ash", "City", "(1,2)", "first");
        QTest::keyRelease(PlanetListDisp(&form), Qt::Key_Down);
        CheckDetails(form, "Brine", "Ocean", "(3,4)", "second");
        CheckPicture(form, 4);

        // First-letter search: the character goes to the list after the
        // handlers, the key release shows the planet found.
        QTest::keyPress(PlanetListDisp(&form), Qt::Key_C, {}, -1);
        QVERIFY(PlanetListDisp(&form)->IsSelected(2));
        CheckDetails(form, "Brine", "Ocean", "(3,4)", "second");
        QTest::keyRelease(PlanetListDisp(&form), Qt::Key_C);
        CheckDetails(form, "Cobalt", "Swamp", "(5,6)", "third");

        // keyClick sends press and release, so the details are up to date straight away.
        QTest::keyClick(PlanetListDisp(&form), Qt::Key_Home);
        CheckDetails(form, "Ash", "City", "(1,2)", "first");
        form.Hide();
    }

    void SystemWithoutPlanetsKeepsTypeAndPicture()
    {
        TForm2 form(catalogue);
        AddPlanets(catalogue.Planets(), {{1, "Vapour", "Bands", 4, -4, 7, 3}});

        // Nothing shown yet: both blank.
        MapClick(form, 9);
        QCOMPARE(form.windowTitle(), QStringLiteral("Empty Reach System Map"));
        QCOMPARE(SysDisp(&form)->text(), QStringLiteral("Empty Reach (0,0)"));
        // No planet has been shown by this form, so there is no type or picture to keep.
        CheckDetails(form, "", "", "", "");
        CheckPicture(form, std::nullopt);

        MapClick(form, 7);
        CheckDetails(form, "Vapour", "Gas", "(4,-4)", "Bands");

        MapClick(form, 9);
        QCOMPARE(NbPlanetDisp(&form)->text(), QStringLiteral("Found 0 planet."));
        QCOMPARE(PlanetListDisp(&form)->count(), 0);
        // The name, coordinates and description are cleared, but Gas and its picture stay from
        // Vapour, the last planet shown.
        CheckDetails(form, "", "Gas", "", "");
        CheckPicture(form, 3);
        form.Hide();
    }

    void UnknownSystemKeepsCaption()
    {
        TForm2 form(catalogue);
        AddPlanets(catalogue.Planets(),
                   {{1, "Stray", nullptr, 1, 1, 42, 2}, {2, "Home", nullptr, 1, 1, 7, 2}});
        MapClick(form, 7);
        // No system 42 in the catalogue: the caption stays, its planets list.
        MapClick(form, 42);
        // Finding the system matters to the caption and the system line; the planets are matched
        // by system id alone.
        QCOMPARE(form.windowTitle(), QStringLiteral("Alpha System Map"));
        QCOMPARE(SysDisp(&form)->text(), QStringLiteral("Alpha (120,-45)"));
        QCOMPARE(ListedNames(PlanetListDisp(&form)), QStringList{"Stray"});
        form.Hide();
    }

    void LongSystemNameShownWhole()
    {
        const std::string name(600, 'N');
        // Declared before the form, so it is destroyed after the form that uses it.
        Catalogue longNamed;
        longNamed.Systems().Add(4, name.c_str(), nullptr, -1, 0);
        TForm2 form(longNamed);
        MapClick(form, 4);
        QCOMPARE(form.windowTitle(), QString::fromStdString(name) + " System Map");
        QCOMPARE(SysDisp(&form)->text(), QString::fromStdString(name) + " (-1,0)");
        form.Hide();
    }

    void SameIdentifierTwice()
    {
        TForm2 form(catalogue);
        AddPlanets(catalogue.Planets(),
                   {{1, "Castor", nullptr, 1, 1, 5, 5}, {2, "Pollux", nullptr, 2, 2, 5, 6}});
        MapClick(form, 5);
        // The first system with id 5 gives the caption, while planets carry only the id and so are
        // both listed.
        QCOMPARE(form.windowTitle(), QStringLiteral("Gemini A System Map"));
        QCOMPARE(SysDisp(&form)->text(), QStringLiteral("Gemini A (10,20)"));
        QCOMPARE(ListedNames(PlanetListDisp(&form)), (QStringList{"Castor", "Pollux"}));
        QCOMPARE(NbPlanetDisp(&form)->text(), QStringLiteral("Found 2 planets."));
        form.Hide();
    }

    void ShownTwiceAndClosed()
    {
        TForm2 form(catalogue);
        AddPlanets(catalogue.Planets(),
                   {{1, "Ash", "first", 1, 2, 7, 0}, {2, "Brine", "second", 3, 4, 7, 4}});
        MapClick(form, 7);
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Moves the selection off row 0, so that the next map click can be seen to put it back.
        QTest::mouseClick(PlanetListDisp(&form)->viewport(), Qt::LeftButton, {},
                          RowCentre(PlanetListDisp(&form), 1));
        CheckDetails(form, "Brine", "Ocean", "(3,4)", "second");

        // While visible, a second map click refills once; the first planet
        // is selected again.
        MapClick(form, 7);
        // Adding to the old rows instead of replacing them would give four names.
        QCOMPARE(ListedNames(PlanetListDisp(&form)), (QStringList{"Ash", "Brine"}));
        QVERIFY(PlanetListDisp(&form)->IsSelected(0));
        QVERIFY(!PlanetListDisp(&form)->IsSelected(1));
        CheckDetails(form, "Ash", "City", "(1,2)", "first");

        QTest::mouseClick(HideButton(&form), Qt::LeftButton);
        // The form is hidden and not destroyed, so it can be shown again below.
        QVERIFY(!form.isVisible());

        // Closed, then the same system clicked again: the same contents.
        QTest::mouseClick(PlanetListDisp(&form)->viewport(), Qt::LeftButton, {},
                          RowCentre(PlanetListDisp(&form), 1));
        // The hidden form was just sent a click on row 1; showing it must still start at row 0.
        MapClick(form, 7);
        QVERIFY(form.isVisible());
        QCOMPARE(form.windowTitle(), QStringLiteral("Alpha System Map"));
        QCOMPARE(ListedNames(PlanetListDisp(&form)), (QStringList{"Ash", "Brine"}));
        QCOMPARE(SystemPlanets.GetCount(), 2);
        QCOMPARE(NbPlanetDisp(&form)->text(), QStringLiteral("Found 2 planets."));
        QVERIFY(PlanetListDisp(&form)->IsSelected(0));
        CheckDetails(form, "Ash", "City", "(1,2)", "first");

        // The close box hides it as well.
        form.close();
        QVERIFY(!form.isVisible());

        // So does the button's accelerator.
        MapClick(form, 7);
        // A keyboard shortcut works only in the active window, so being exposed is not enough
        // here.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        // Alt+C comes from the & in &Close. Sent to the list, it must reach the button and not
        // start the search for names beginning with C.
        QTest::keyClick(PlanetListDisp(&form), Qt::Key_C, Qt::AltModifier);
        // The accelerator presses the button visibly, then clicks it.
        QTRY_VERIFY(!form.isVisible());
    }

    void CopiesOutliveTheCatalogue()
    {
        TForm2 form(catalogue);
        AddPlanets(catalogue.Planets(), {{1, "Ash", "first", 1, 2, 7, 0}});
        MapClick(form, 7);
        // The catalogue loading empties AllPlanets; the shown list keeps its copies.
        catalogue.Planets().Clear();
        QTest::mouseClick(PlanetListDisp(&form)->viewport(), Qt::LeftButton, {},
                          RowCentre(PlanetListDisp(&form), 0));
        // The details come from the copies in SystemPlanets, which clearing the catalogue does not
        // touch.
        CheckDetails(form, "Ash", "City", "(1,2)", "first");
        form.Hide();
    }

    void SettingTheSystemOnlyStoresIt()
    {
        TForm2 form(catalogue);
        AddPlanets(catalogue.Planets(), {{1, "Ash", nullptr, 1, 2, 7, 0}});
        // The member and the free function below both write ViewerSystemId. After the member's
        // call the list is still empty and the caption unchanged.
        form.SetViewerSystemId(7);
        QCOMPARE(ViewerSystemId, 7);
        QCOMPARE(PlanetListDisp(&form)->count(), 0);
        QCOMPARE(form.windowTitle(), QStringLiteral("System Viewer"));
        SetViewerSystemId(3);
        QCOMPARE(ViewerSystemId, 3);
        // Showing the window fills it.
        form.Show();
        // The last id stored counts: 3 for Borealis, not 7 for Alpha.
        QCOMPARE(form.windowTitle(), QStringLiteral("Borealis System Map"));
        form.Hide();
    }

    void Screenshot()
    {
        // The sample pictures, as the program finds them in its folder.
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(QStringLiteral(KESTRANE_SOURCE_DIR "/sample")));
        testsupport::MessageBoxAnswerer answerer;
        TForm2 form(catalogue);
        // Replaces the plain colours from init() with the sample pictures, read from the current
        // folder.
        form.RunCreate();
        // Restored before the next check, since a failing one returns at once.
        QDir::setCurrent(previous);
        QCOMPARE(answerer.texts, QStringList{});

        AddPlanets(catalogue.Planets(),
                   {{1, "Verdance", "Rolling plains and shallow seas.\r\nA friendly world for settlers.", -3,
                     7, 7, 7},
                    {2, "Kharun", nullptr, 5, -2, 7, 1},
                    {3, "Tethys", nullptr, 8, 8, 7, 4}});
        MapClick(form, 7);
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(!PlanetPicDisp(&form)->Picture().isNull());

        QVERIFY(!testsupport::SaveScreenshot(form, QStringLiteral("viewer")).isEmpty());
        form.Hide();
    }
};

// The class is declared in this source file, so the moc output has to be included below it.
KESTRANE_TEST_MAIN(ViewerWindowTest)

#include "viewer_window_test.moc"
