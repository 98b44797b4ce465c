/*
 * Tests the travel time calculator window through its own controls: typing, pasting, button clicks
 * and simulated map clicks. Each test makes a Calculator, which owns a system list and a form
 * working on it, fills the list or the coordinate boxes, and reads the outcome from the four
 * result boxes and the form's public state. A pick takes two steps, the button that hides the form
 * and the map click that brings it back. The expected times all fit 5184 seconds per unit of
 * distance, divided by hyperspeed, less 2.5 percent per point of astronavigation, with fractions
 * of a second cut off.
 */
#include "travel/myTrabelForm.h"

#include "catalogue/CSystem.h"
#include "platform/Application.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// The order has to match that of Time(), because Result() is compared with it as a whole list.
const QStringList kResultBoxes = {"DaysDisp", "HoursDisp", "MinutesDisp", "SecondsDisp"};

// A calculator over its own catalogue, created as the application creates it.
struct Calculator
{
    Calculator()
    {
        form = std::make_unique<TTravelForm>(systems);
        form->RunCreate();
    }

    // A wrong name fails the test and throws inside Control(), so callers use the pointer without
    // a null check.
    QLineEdit* Box(const QString& name) const { return testsupport::Control<QLineEdit>(form.get(), name); }
    QPushButton* Button(const QString& name) const
    {
        return testsupport::Control<QPushButton>(form.get(), name);
    }

    // Days, hours, minutes, seconds as the result boxes show them.
    QStringList Result() const
    {
        QStringList texts;
        for (const QString& name : kResultBoxes)
            texts << Box(name)->text();
        return texts;
    }

    // Leaves an x in every result box, so a later match proves that the computation wrote all four
    // and did not just leave old values standing.
    void ScribbleOverResult() const
    {
        for (const QString& name : kResultBoxes) {
            Box(name)->selectAll();
            QTest::keyClicks(Box(name), "x");
        }
    }

    // The coordinate boxes are read-only to the user; only a pick writes them.
    void SetCoordinates(int x1, int y1, int x2, int y2) const
    {
        // setText() works on read-only boxes and leaves StartIndex and TargetIndex at -1. That is
        // enough for a computation, which takes its distance from these boxes and not from the
        // picked positions.
        Box("Sys1XDisp")->setText(QString::number(x1));
        Box("Sys1YDisp")->setText(QString::number(y1));
        Box("Sys2XDisp")->setText(QString::number(x2));
        Box("Sys2YDisp")->setText(QString::number(y2));
    }

    // Replaces an option box's text by typing over it; an empty text erases it.
    void Type(const QString& box, const QString& text) const
    {
        QLineEdit* edit = Box(box);
        edit->setFocus();
        // With everything selected, the first key replaces the old text. Typing 25 still passes
        // through 2, and the form reacts to each step.
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        if (text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Backspace);
        else
            QTest::keyClicks(edit, text);
    }

    // Replaces an option box's text at once, as pasting over it does: a single
    // change, where typing goes through every shorter text on the way.
    void Paste(const QString& box, const QString& text) const
    {
        QLineEdit* edit = Box(box);
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        if (text.isEmpty()) {
            QTest::keyClick(edit, Qt::Key_Delete);
        } else {
            // The clipboard is filled first and then pasted over the selection, so the form sees
            // the new text as one change. This is what lets 11 be tested without the acceptable 1
            // before it.
            QGuiApplication::clipboard()->setText(text);
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        }
    }

    void ClickButton(const QString& name) const { QTest::mouseClick(Button(name), Qt::LeftButton); }

    // A map click that hits the system at position p, as the main window
    // hands it over.
    void MapClick(int32_t p) const { form->PickSystem(p); }

    // The button has to come first: it sets PickMode, and without that PickSystem() ignores the
    // position.
    void Pick(const QString& button, int32_t p) const
    {
        ClickButton(button);
        MapClick(p);
    }

    // Declared before the form so that it is destroyed after it. Tests change this list while the
    // form exists, and later picks see the changes.
    CSystem_List systems;
    std::unique_ptr<TTravelForm> form;
};

QStringList Time(int days, int hours, int minutes, int seconds)
{
    return {QString::number(days), QString::number(hours), QString::number(minutes),
            QString::number(seconds)};
}

} // namespace

// Qt Test runs the private slots in the order declared here. A slot ending in _data is not a test
// itself but supplies the rows for the slot of the same name without the ending.
class TravelFormTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startsHiddenWithItsWindowSettings();
    void controlsAsDrawn_data();
    void controlsAsDrawn();
    void noControlCoversAnother();
    void tabOrderRunsThroughTheGroupBoxes();
    void workedExamples_data();
    void workedExamples();
    void pickRoundTripFillsTheBoxesAndEndsThePick();
    void aMapClickWithoutAPickLeavesTheCalculatorAlone();
    void secondPickResetsTheResultUntilRecomputed();
    void refusedOptionIsReplacedAndComputedAtOnceOnShow();
    void astronavigationTakesOnlyValuesInRange_data();
    void astronavigationTakesOnlyValuesInRange();
    void hyperspeedTakesOnlyValuesInRange_data();
    void hyperspeedTakesOnlyValuesInRange();
    void typingIntoAnEmptiedHyperspeedRecomputesEachTime();
    void picksAndOptionsOutliveHideAndShow();
    void sameSystemTwiceTakesNoTime();
    void calculatorButtonEndsAPickWithoutASystem();
    void positionPastAShrunkCatalogueShowsAsNotPicked();
    void screenshotAfterAComputation();
};

void TravelFormTest::startsHiddenWithItsWindowSettings()
{
    Calculator c;
    TTravelForm& form = *c.form;
    QVERIFY(!form.isVisible());
    QCOMPARE(form.windowTitle(), QString("Travel Time Calculator"));
    QCOMPARE(form.pos(), QPoint(313, 227));
    QCOMPARE(form.size(), QSize(537, 312));
    QCOMPARE(form.minimumSize(), QSize(537, 312));
    QCOMPARE(form.maximumSize(), QSize(537, 312));
    QVERIFY(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(form.PickMode, 0);
    QCOMPARE(form.StartIndex, -1);
    QCOMPARE(form.TargetIndex, -1);
    QCOMPARE(form.Hyperspeed, 1);
    QCOMPARE(form.Astronavigation, 0);

    // The create handler brings every state member back to its start value.
    form.PickMode = 2;
    form.StartIndex = 4;
    form.TargetIndex = 5;
    form.Hyperspeed = 6;
    form.Astronavigation = 7;
    // Every field was just set to something other than its start value, so the checks below cannot
    // pass on leftovers from construction.
    form.FormCreate();
    QCOMPARE(form.PickMode, 0);
    QCOMPARE(form.StartIndex, -1);
    QCOMPARE(form.TargetIndex, -1);
    QCOMPARE(form.Hyperspeed, 1);
    QCOMPARE(form.Astronavigation, 0);
}

void TravelFormTest::controlsAsDrawn_data()
{
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("readOnly");

    // Where each control sits and its font are the form's to say; what the
    // player reads and can type into is checked here.
    const auto row = [](const char* name, const char* parent, const char* text, bool readOnly = false) {
        // The row's tag doubles as the object name that controlsAsDrawn() looks up, so it has to
        // be spelled exactly as in the form. The readOnly column is compared for line edits only.
        QTest::newRow(name) << QString(parent) << QString(text) << readOnly;
    };
    row("GroupBox1", "TravelForm", "Starting System");
    row("Label1", "GroupBox1", "Name:");
    row("Sys1NameDisp", "GroupBox1", "", true);
    row("Label9", "GroupBox1", "X:");
    row("Sys1XDisp", "GroupBox1", "0", true);
    row("Label10", "GroupBox1", "Y:");
    row("Sys1YDisp", "GroupBox1", "0", true);
    row("PickSys1Button", "GroupBox1", "Pick On Map");
    row("GroupBox2", "TravelForm", "Target System");
    row("Label3", "GroupBox2", "Name:");
    row("Sys2NameDisp", "GroupBox2", "", true);
    row("Label11", "GroupBox2", "X:");
    row("Sys2XDisp", "GroupBox2", "0", true);
    row("Label12", "GroupBox2", "Y:");
    row("Sys2YDisp", "GroupBox2", "0", true);
    row("PickSys2Button", "GroupBox2", "Pick On Map");
    row("GroupBox3", "TravelForm", "Options");
    row("Label2", "GroupBox3", "Hyperspeed:");
    row("HyperDisp", "GroupBox3", "1");
    row("Label4", "GroupBox3", "Astronavigation:");
    row("AstroDisp", "GroupBox3", "0");
    row("GroupBox4", "TravelForm", " Travel Infos ");
    row("DaysDisp", "GroupBox4", "0");
    row("Label5", "GroupBox4", "days");
    row("HoursDisp", "GroupBox4", "0");
    row("Label8", "GroupBox4", "hours");
    row("MinutesDisp", "GroupBox4", "0");
    row("Label6", "GroupBox4", "minutes");
    row("SecondsDisp", "GroupBox4", "0");
    row("Label7", "GroupBox4", "seconds");
    // text() returns the caption with its mnemonic marker, so the ampersand belongs in the
    // expected value.
    row("RefreshButton", "GroupBox4", "&Refresh");
}

void TravelFormTest::controlsAsDrawn()
{
    QFETCH(QString, parent);
    QFETCH(QString, text);
    QFETCH(bool, readOnly);

    Calculator c;
    c.form->Show();
    const QString name = QTest::currentDataTag();
    // Looked up as a plain QWidget, because the rows mix four kinds of control; the casts below
    // then choose the matching check.
    auto* control = testsupport::Control(c.form.get(), name);
    QCOMPARE(control->parentWidget()->objectName(), parent);

    if (auto* box = qobject_cast<QGroupBox*>(control)) {
        QCOMPARE(box->title(), text);
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        QCOMPARE(label->text(), text);
        // The caption shows whole in the room it was drawn with.
        QVERIFY2(label->sizeHint().width() <= label->width(),
                 qPrintable(QString("needs %1 px").arg(label->sizeHint().width())));
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        QCOMPARE(edit->text(), text);
        QCOMPARE(edit->isReadOnly(), readOnly);
    } else if (auto* button = qobject_cast<QPushButton*>(control)) {
        QCOMPARE(button->text(), text);
    } else {
        QFAIL("unexpected kind of control");
    }
}

void TravelFormTest::noControlCoversAnother()
{
    Calculator c;
    c.form->Show();
    QCOMPARE(testsupport::OverlappingControls(*c.form), QStringList());
}

void TravelFormTest::tabOrderRunsThroughTheGroupBoxes()
{
    Calculator c;
    c.form->Show();
    // Without an active window QApplication::focusWidget() can be null, and the loop below would
    // have nothing to send Tab to.
    QVERIFY(QTest::qWaitForWindowActive(c.form.get()));
    // The first name is repeated at the end to show that the chain wraps round. The order is not
    // the visual one: HoursDisp comes after RefreshButton.
    const QStringList expected = {"Sys1NameDisp",   "PickSys1Button", "Sys1XDisp", "Sys1YDisp",
                                  "PickSys2Button", "Sys2NameDisp",   "Sys2XDisp", "Sys2YDisp",
                                  "HyperDisp",      "AstroDisp",      "DaysDisp",  "MinutesDisp",
                                  "SecondsDisp",    "RefreshButton",  "HoursDisp", "Sys1NameDisp"};
    c.Box("Sys1NameDisp")->setFocus();
    QStringList seen = {QApplication::focusWidget()->objectName()};
    // Starts at 1 because the box focused by hand is already in the list, so 16 expected names
    // take 15 Tab presses.
    for (int i = 1; i < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        seen << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(seen, expected);
}

void TravelFormTest::workedExamples_data()
{
    QTest::addColumn<QPoint>("start");
    QTest::addColumn<QPoint>("target");
    QTest::addColumn<QString>("hyperspeed");
    QTest::addColumn<QString>("astronavigation");
    QTest::addColumn<QStringList>("result");

    // The distance is 5, and 7 h 12 min is 25920 s, which gives 5184 s per unit at hyperspeed 1
    // and astronavigation 0.
    QTest::newRow("d 5") << QPoint(0, 0) << QPoint(3, 4) << "1"
                         << "0" << Time(0, 7, 12, 0);
    // The differences 60 and 80 give a distance of 100, or 518400 s. Hyperspeed 2 halves that to
    // 259200 s, and astronavigation 5 takes off 12.5 percent, leaving 226800 s, which is 2 days 15
    // hours.
    QTest::newRow("d 100") << QPoint(10, -20) << QPoint(-50, 60) << "2"
                           << "5" << Time(2, 15, 0, 0);
    // About 3670.7 s, shown as 1 h 1 min 10 s: the fraction is dropped, not rounded up to 11.
    QTest::newRow("d sqrt 5") << QPoint(1, 1) << QPoint(2, 3) << "3"
                              << "2" << Time(0, 1, 1, 10);
    // The distance is about 1414.21, which makes roughly 7331283 s, or 84 days and 73683 s.
    QTest::newRow("corner to corner") << QPoint(-500, -500) << QPoint(500, 500) << "1"
                                      << "0" << Time(84, 20, 28, 3);
}

void TravelFormTest::workedExamples()
{
    QFETCH(QPoint, start);
    QFETCH(QPoint, target);
    QFETCH(QString, hyperspeed);
    QFETCH(QString, astronavigation);
    QFETCH(QStringList, result);

    Calculator c;
    c.form->Show();
    c.Type("HyperDisp", hyperspeed);
    c.Type("AstroDisp", astronavigation);
    // Set after the options, since typing those already recomputes. Together with the scribble
    // below, this leaves the Refresh click as the only source of the result.
    c.SetCoordinates(start.x(), start.y(), target.x(), target.y());
    c.ScribbleOverResult();
    c.ClickButton("RefreshButton");
    QCOMPARE(c.Result(), result);
}

void TravelFormTest::pickRoundTripFillsTheBoxesAndEndsThePick()
{
    Calculator c;
    c.systems.Add(1, "Aldera", "", 10, -20);
    c.systems.Add(2, "Borel", "", -50, 60);
    c.form->Show();
    c.Type("HyperDisp", "2");
    c.Type("AstroDisp", "5");

    c.ClickButton("PickSys1Button");
    QCOMPARE(c.form->PickMode, 1);
    QVERIFY(!c.form->isVisible());
    // The argument is the position in the list, counted from 0, not the number passed to Add():
    // position 0 is Aldera, added as 1.
    c.MapClick(0);
    QVERIFY(c.form->isVisible());
    QCOMPARE(c.form->PickMode, 0);
    QCOMPARE(c.form->StartIndex, 0);
    QCOMPARE(c.Box("Sys1NameDisp")->text(), QString("Aldera"));
    QCOMPARE(c.Box("Sys1XDisp")->text(), QString("10"));
    QCOMPARE(c.Box("Sys1YDisp")->text(), QString("-20"));

    c.ClickButton("PickSys2Button");
    QCOMPARE(c.form->PickMode, 2);
    QVERIFY(!c.form->isVisible());
    c.MapClick(1);
    QVERIFY(c.form->isVisible());
    QCOMPARE(c.form->PickMode, 0);
    QCOMPARE(c.form->TargetIndex, 1);
    QCOMPARE(c.Box("Sys2NameDisp")->text(), QString("Borel"));
    QCOMPARE(c.Box("Sys2XDisp")->text(), QString("-50"));
    QCOMPARE(c.Box("Sys2YDisp")->text(), QString("60"));
    // The start pick and the options are untouched by the target pick.
    QCOMPARE(c.Box("Sys1NameDisp")->text(), QString("Aldera"));
    QCOMPARE(c.form->Hyperspeed, 2);
    QCOMPARE(c.form->Astronavigation, 5);

    c.ClickButton("RefreshButton");
    QCOMPARE(c.Result(), Time(2, 15, 0, 0));
}

void TravelFormTest::aMapClickWithoutAPickLeavesTheCalculatorAlone()
{
    Calculator c;
    c.systems.Add(1, "Aldera", "", 10, -20);
    // With PickMode at 0 the call reports false and must neither show the form nor store the
    // position.
    QVERIFY(!c.form->PickSystem(0));
    QVERIFY(!c.form->isVisible());
    QCOMPARE(c.form->StartIndex, -1);
    QCOMPARE(c.form->TargetIndex, -1);
    QCOMPARE(c.Box("Sys1NameDisp")->text(), QString());
}

void TravelFormTest::secondPickResetsTheResultUntilRecomputed()
{
    Calculator c;
    c.systems.Add(1, "Aldera", "", 0, 0);
    c.systems.Add(2, "Borel", "", 3, 4);
    c.systems.Add(3, "Cyrrh", "", 10, 10);
    c.form->Show();
    c.Pick("PickSys1Button", 0);
    c.Pick("PickSys2Button", 2);
    c.ClickButton("RefreshButton");
    // From (0, 0) to (10, 10) is about 14.14, or 73312.8 s: 20 h 21 min 52 s after the cut.
    QCOMPARE(c.Result(), Time(0, 20, 21, 52));

    c.Pick("PickSys2Button", 1);
    // A pick shows the form again, which sets the result to zeros and does not compute the new
    // pair until Refresh is clicked.
    QCOMPARE(c.Result(), Time(0, 0, 0, 0));
    c.ClickButton("RefreshButton");
    QCOMPARE(c.Result(), Time(0, 7, 12, 0));

    // A new start pick keeps the target and the options, and resets the result too.
    c.Pick("PickSys1Button", 2);
    QCOMPARE(c.Box("Sys2NameDisp")->text(), QString("Borel"));
    QCOMPARE(c.Result(), Time(0, 0, 0, 0));
    c.ClickButton("RefreshButton");
    // Now from (10, 10) to (3, 4), about 9.22 or 47794 s. Had the target been lost, the time would
    // differ.
    QCOMPARE(c.Result(), Time(0, 13, 16, 34));
}

void TravelFormTest::refusedOptionIsReplacedAndComputedAtOnceOnShow()
{
    Calculator c;
    c.systems.Add(1, "Aldera", "", 0, 0);
    c.systems.Add(2, "Borel", "", 3, 4);
    c.form->Show();
    c.Pick("PickSys1Button", 0);
    c.Type("HyperDisp", "0");
    // Pasted because typing 12 would pass through 1, which is in range and would be stored. The
    // refused text stays in the box while the field keeps its old value.
    c.Paste("AstroDisp", "12");
    QCOMPARE(c.form->Hyperspeed, 1);
    QCOMPARE(c.form->Astronavigation, 0);

    // The form comes back and overwrites the refused texts with the stored values. That change of
    // text triggers a computation, so the result is there without Refresh, unlike in the test
    // above, where the boxes already matched.
    c.Pick("PickSys2Button", 1);
    QCOMPARE(c.Box("HyperDisp")->text(), QString("1"));
    QCOMPARE(c.Box("AstroDisp")->text(), QString("0"));
    QCOMPARE(c.Result(), Time(0, 7, 12, 0));
}

void TravelFormTest::astronavigationTakesOnlyValuesInRange_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QStringList>("result");

    // From astronavigation 5, over a distance of 5 at hyperspeed 1.
    QTest::newRow("11") << "11" << 5 << Time(0, 6, 18, 0);
    QTest::newRow("-1") << "-1" << 5 << Time(0, 6, 18, 0);
    QTest::newRow("10") << "10" << 10 << Time(0, 5, 24, 0);
    // The text is read as a leading number: spaces before it and letters after it are ignored, so
    // the next row's 3x counts as 3. At 7 the saving is 17.5 percent, which takes 25920 s down to
    // 21384 s.
    QTest::newRow("space 7") << " 7" << 7 << Time(0, 5, 56, 24);
    QTest::newRow("3x") << "3x" << 3 << Time(0, 6, 39, 36);
    // An emptied box counts as 0, which is in range here, so it replaces the 5. Hyperspeed treats
    // the same input differently, because 0 is refused there.
    QTest::newRow("emptied") << "" << 0 << Time(0, 7, 12, 0);
    QTest::newRow("past 32 bits") << "99999999999" << 5 << Time(0, 6, 18, 0);
}

void TravelFormTest::astronavigationTakesOnlyValuesInRange()
{
    QFETCH(QString, text);
    QFETCH(int, stored);
    QFETCH(QStringList, result);

    Calculator c;
    c.form->Show();
    c.SetCoordinates(0, 0, 3, 4);
    c.Type("AstroDisp", "5");
    QCOMPARE(c.form->Astronavigation, 5);
    c.ScribbleOverResult();
    // Created after the setup typing, so it counts only the refreshes caused by the paste.
    QSignalSpy refreshes(c.Button("RefreshButton"), &QPushButton::clicked);

    c.Paste("AstroDisp", text);
    // One change of text causes exactly one computation, even when the value is refused and the
    // old one is used.
    QCOMPARE(refreshes.count(), 1);
    QCOMPARE(c.form->Astronavigation, stored);
    // A refused text is not corrected while the player is editing; the box differs from the stored
    // value until the form is shown again.
    QCOMPARE(c.Box("AstroDisp")->text(), text);
    QCOMPARE(c.Result(), result);
}

void TravelFormTest::hyperspeedTakesOnlyValuesInRange_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QStringList>("result");

    // From hyperspeed 2, over a distance of 100 at astronavigation 5.
    QTest::newRow("0") << "0" << 2 << Time(2, 15, 0, 0);
    QTest::newRow("-3") << "-3" << 2 << Time(2, 15, 0, 0);
    // Text without a leading number counts as 0, which is below the lowest hyperspeed, so the 2
    // stays.
    QTest::newRow("letters") << "fast" << 2 << Time(2, 15, 0, 0);
    QTest::newRow("emptied") << "" << 2 << Time(2, 15, 0, 0);
    QTest::newRow("4") << "4" << 4 << Time(1, 7, 30, 0);
    // A leading plus sign is accepted and the words after the number are ignored. At hyperspeed 5
    // the 453600 s left after astronavigation become 90720 s, or 1 day 1 h 12 min.
    QTest::newRow("+5 knots") << "+5 knots" << 5 << Time(1, 1, 12, 0);
    // The highest value accepted; the row after it shows the next one refused. The trip then takes
    // under a hundredth of a second, which is cut to zero in all four boxes.
    QTest::newRow("fastest taken") << "53687091" << 53687091 << Time(0, 0, 0, 0);
    QTest::newRow("one past fastest") << "53687092" << 2 << Time(2, 15, 0, 0);
    QTest::newRow("past 32 bits") << "99999999999" << 2 << Time(2, 15, 0, 0);
}

void TravelFormTest::hyperspeedTakesOnlyValuesInRange()
{
    QFETCH(QString, text);
    QFETCH(int, stored);
    QFETCH(QStringList, result);

    Calculator c;
    c.form->Show();
    c.SetCoordinates(10, -20, -50, 60);
    c.Type("AstroDisp", "5");
    c.Type("HyperDisp", "2");
    QCOMPARE(c.form->Hyperspeed, 2);
    c.ScribbleOverResult();

    QSignalSpy refreshes(c.Button("RefreshButton"), &QPushButton::clicked);
    c.Paste("HyperDisp", text);
    QCOMPARE(refreshes.count(), 1);
    QCOMPARE(c.form->Hyperspeed, stored);
    QCOMPARE(c.Box("HyperDisp")->text(), text);
    QCOMPARE(c.Result(), result);
}

void TravelFormTest::typingIntoAnEmptiedHyperspeedRecomputesEachTime()
{
    Calculator c;
    c.form->Show();
    c.SetCoordinates(10, -20, -50, 60);
    c.Type("AstroDisp", "5");
    c.Type("HyperDisp", "3");
    QSignalSpy refreshes(c.Button("RefreshButton"), &QPushButton::clicked);

    c.ScribbleOverResult();
    c.Type("HyperDisp", "");
    QCOMPARE(refreshes.count(), 1);
    // The emptied box reads as 0 and is refused, so the time is still computed with 3: 453600 s
    // divided by 3 is 151200 s, or 1 day 18 hours.
    QCOMPARE(c.form->Hyperspeed, 3);
    QCOMPARE(c.Result(), Time(1, 18, 0, 0));

    QTest::keyClick(c.Box("HyperDisp"), Qt::Key_2);
    QCOMPARE(refreshes.count(), 2);
    QCOMPARE(c.form->Hyperspeed, 2);
    QCOMPARE(c.Result(), Time(2, 15, 0, 0));

    // Sent without selecting first, so it is added behind the 2 and the box holds 25. 453600 s
    // divided by 25 is 18144 s, or 5 h 2 min 24 s.
    QTest::keyClick(c.Box("HyperDisp"), Qt::Key_5);
    QCOMPARE(refreshes.count(), 3);
    QCOMPARE(c.form->Hyperspeed, 25);
    QCOMPARE(c.Result(), Time(0, 5, 2, 24));
}

void TravelFormTest::picksAndOptionsOutliveHideAndShow()
{
    Calculator c;
    c.systems.Add(1, "Aldera", "", 1, 1);
    c.systems.Add(2, "Borel", "", 2, 3);
    c.form->Show();
    c.Pick("PickSys1Button", 0);
    c.Pick("PickSys2Button", 1);
    c.Type("HyperDisp", "3");
    c.Type("AstroDisp", "2");
    // No Refresh click is needed here, because typing the options computes with the coordinates
    // that the picks have filled in.
    QCOMPARE(c.Result(), Time(0, 1, 1, 10));

    // The close box only hides the window.
    c.form->close();
    QVERIFY(!c.form->isVisible());
    c.form->Show();
    QCOMPARE(c.form->StartIndex, 0);
    QCOMPARE(c.form->TargetIndex, 1);
    QCOMPARE(c.form->Hyperspeed, 3);
    QCOMPARE(c.form->Astronavigation, 2);
    QCOMPARE(c.Box("Sys1NameDisp")->text(), QString("Aldera"));
    QCOMPARE(c.Box("Sys2NameDisp")->text(), QString("Borel"));
    QCOMPARE(c.Box("HyperDisp")->text(), QString("3"));
    QCOMPARE(c.Box("AstroDisp")->text(), QString("2"));
    // Showing the form clears the result even with both systems picked. The option boxes already
    // hold the stored values, so no change of text starts a computation.
    QCOMPARE(c.Result(), Time(0, 0, 0, 0));
    c.ClickButton("RefreshButton");
    QCOMPARE(c.Result(), Time(0, 1, 1, 10));
}

void TravelFormTest::sameSystemTwiceTakesNoTime()
{
    Calculator c;
    c.systems.Add(1, "Aldera", "", -500, 500);
    c.form->Show();
    c.Pick("PickSys1Button", 0);
    // Only the start picked: measured to (0, 0).
    c.ClickButton("RefreshButton");
    // The target boxes still hold their initial 0, which gives a distance of about 707.11 and
    // 3665641 s.
    QCOMPARE(c.Result(), Time(42, 10, 14, 1));

    c.Pick("PickSys2Button", 0);
    // Needed because the pick has already set the result to zeros; only with the x marks do the
    // zeros below prove that Refresh computed them.
    c.ScribbleOverResult();
    c.ClickButton("RefreshButton");
    QCOMPARE(c.Result(), Time(0, 0, 0, 0));
}

void TravelFormTest::calculatorButtonEndsAPickWithoutASystem()
{
    Calculator c;
    c.systems.Add(1, "Aldera", "", 5, 6);
    c.form->Show();
    c.ClickButton("PickSys1Button");
    QCOMPARE(c.form->PickMode, 1);
    // The map click missed every system; the main window's button shows the window.
    c.form->Show();
    // Showing the form by any route ends a pending pick, so a later map click is not taken for
    // one.
    QCOMPARE(c.form->PickMode, 0);
    QCOMPARE(c.form->StartIndex, -1);
    QCOMPARE(c.Box("Sys1NameDisp")->text(), QString());
    QCOMPARE(c.Box("Sys1XDisp")->text(), QString("0"));
    QCOMPARE(c.Box("Sys1YDisp")->text(), QString("0"));
}

void TravelFormTest::positionPastAShrunkCatalogueShowsAsNotPicked()
{
    Calculator c;
    c.systems.Add(1, "Aldera", "", 30, 40);
    c.systems.Add(2, "Borel", "", 3, 4);
    c.systems.Add(3, "Cyrrh", "", 100, 100);
    c.form->Show();
    c.Pick("PickSys1Button", 2);
    c.Pick("PickSys2Button", 1);
    c.ClickButton("RefreshButton");
    // From (100, 100) to (3, 4) is about 136.47, or 707478 s.
    QCOMPARE(c.Result(), Time(8, 4, 31, 18));
    c.form->Hide();

    // A reload leaves two systems: the start position is past the end now.
    c.systems.Clear();
    c.systems.Add(4, "Dunmor", "", 0, 0);
    // A system may be added with a null name; the form has to show it as empty text.
    c.systems.Add(5, nullptr, "", 3, 4);
    c.ScribbleOverResult();
    c.form->Show();
    // The stored position is kept although it is past the end. Only the display treats it as not
    // picked, which is why it can become valid again further down.
    QCOMPARE(c.form->StartIndex, 2);
    QCOMPARE(c.Box("Sys1NameDisp")->text(), QString());
    QCOMPARE(c.Box("Sys1XDisp")->text(), QString("0"));
    QCOMPARE(c.Box("Sys1YDisp")->text(), QString("0"));
    // The target position names whatever system stands there now; it has no name.
    QCOMPARE(c.Box("Sys2NameDisp")->text(), QString());
    QCOMPARE(c.Box("Sys2XDisp")->text(), QString("3"));
    QCOMPARE(c.Box("Sys2YDisp")->text(), QString("4"));
    // Not both picked: the result is left as it was.
    QCOMPARE(c.Result(), QStringList({"x", "x", "x", "x"}));
    c.ClickButton("RefreshButton");
    // Refresh works from the boxes, so the missing start counts as (0, 0) and the distance to (3,
    // 4) is 5.
    QCOMPARE(c.Result(), Time(0, 7, 12, 0));

    // The catalogue grows again: the kept position names a system once more.
    c.systems.Add(6, "Eridu", "", 3, 4);
    // The form reads the list again when it is shown, so it has to be hidden and shown for the new
    // system at position 2 to appear.
    c.form->Hide();
    c.form->Show();
    QCOMPARE(c.Box("Sys1NameDisp")->text(), QString("Eridu"));
    // Both positions are valid again, so showing resets the result, where the earlier showing left
    // the x marks alone.
    QCOMPARE(c.Result(), Time(0, 0, 0, 0));
}

void TravelFormTest::screenshotAfterAComputation()
{
    Calculator c;
    c.systems.Add(1, "Aldera", "", -500, -500);
    c.systems.Add(2, "Borel", "", 500, 500);
    c.form->Show();
    // The window has to be on screen before its picture is taken.
    QVERIFY(QTest::qWaitForWindowExposed(c.form.get()));
    c.Pick("PickSys1Button", 0);
    c.Pick("PickSys2Button", 1);
    c.ClickButton("RefreshButton");
    QCOMPARE(c.Result(), Time(84, 20, 28, 3));

    const QImage shot = c.form->grab().toImage();
    // The picture is measured in device pixels. At a ratio of 2 it is 1074 by 624, and dividing
    // brings it back to the window's size.
    QCOMPARE(shot.size() / shot.devicePixelRatio(), QSize(537, 312));
    QVERIFY(!testsupport::SaveScreenshot(*c.form, QStringLiteral("travel_form")).isEmpty());
}

KESTRANE_TEST_MAIN(TravelFormTest)

#include "travel_form_test.moc"
