// The keyboard of the classic controls in every window, driven by real key
// presses sent where the keyboard sends them (to the control with the focus):
// Enter and Space on push buttons, the arrow keys in the one-column lists, and
// the accelerator letters.
#include "tests/app/AppFixture.h"

#include "app/UpdateProgress.h"
#include "platform/CheckBox.h"
#include "platform/ListBox.h"
#include "settings/Unit1.h"
#include "settings/Unit3.h"
#include "travel/myTrabelForm.h"
#include "viewer/Unit2.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace {

// Three systems apart from each other: a, b, c in name order; a has three
// planets.
const QByteArray kThreeSystems = "|1|-300|200|a|First|2|100|100|b|Second|3|0|0|c|Third|";
const QByteArray kThreePlanets = "|11|1|1|1|0|Ash|first|12|2|2|1|4|Brine|second|13|3|3|1|5|Coal|third|";
// An update that fails at once: nothing listens on port 1.
const QByteArray kDeadServer = "DataServerAddress=http://127.0.0.1:1\r\n";

QWidget* Window(const QString& name)
{
    const std::map<QString, QWidget*> windows = {{QStringLiteral("Form1"), Form1},
                                                 {QStringLiteral("Form2"), Form2},
                                                 {QStringLiteral("TravelForm"), TravelForm},
                                                 {QStringLiteral("PrefForm"), PrefForm},
                                                 {QStringLiteral("AboutBox"), AboutBox}};
    const auto found = windows.find(name);
    return found != windows.end() ? found->second : nullptr;
}

template <class T = QWidget> T* In(const char* window, const char* name)
{
    return testsupport::Control<T>(Window(QString::fromLatin1(window)), QString::fromLatin1(name));
}

// Shows window as the program does (the viewer on system a) and waits until
// it takes the keyboard.
bool Open(QWidget* window)
{
    if (window == Form2)
        Form2->ShowSystem(1);
    else if (auto* form = qobject_cast<platform::Form*>(window))
        form->Show();
    else
        window->show();
    return QTest::qWaitForWindowActive(window);
}

// Gives control the focus, as Tab does, and presses key where the keyboard
// sends it.
bool PressWithFocusOn(QWidget* control, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    control->setFocus(Qt::TabFocusReason);
    if (QApplication::focusWidget() != control)
        return false;
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    return true;
}

bool Reported(const KestraneRun& run, const char* start)
{
    for (const QString& text : run.Reports().texts)
        if (text.startsWith(QLatin1String(start)))
            return true;
    return false;
}

struct Press
{
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* name;
};

const Press kEnter{Qt::Key_Return, Qt::NoModifier, "Enter"};
const Press kKeypadEnter{Qt::Key_Enter, Qt::KeypadModifier, "keypad Enter"};
const Press kSpace{Qt::Key_Space, Qt::NoModifier, "Space"};

// What a push button's handler leaves behind, checked after the key.
struct ButtonCase
{
    const char* window;
    const char* button;
    std::function<bool(const KestraneRun&)> ran;
};

std::vector<ButtonCase> ButtonCases()
{
    return {
        {"Form1", "TravelCalculatorButton", [](const KestraneRun&) { return TravelForm->isVisible(); }},
        {"Form1", "PrefButton", [](const KestraneRun&) { return PrefForm->isVisible(); }},
        {"Form1", "UpdateButton",
         [](const KestraneRun& run) { return Reported(run, "Update of the systems catalogue failed"); }},
        {"Form1", "AboutButton", [](const KestraneRun&) { return AboutBox->isVisible(); }},
        {"Form2", "HideButton", [](const KestraneRun&) { return !Form2->isVisible(); }},
        {"TravelForm", "PickSys1Button",
         [](const KestraneRun&) { return TravelForm->PickMode == 1 && !TravelForm->isVisible(); }},
        {"TravelForm", "PickSys2Button",
         [](const KestraneRun&) { return TravelForm->PickMode == 2 && !TravelForm->isVisible(); }},
        // The result boxes accept typing; a computation writes over them.
        {"TravelForm", "RefreshButton",
         [](const KestraneRun&) {
             return In<QLineEdit>("TravelForm", "DaysDisp")->text() == QLatin1String("0");
         }},
        {"PrefForm", "SaveButton",
         [](const KestraneRun&) {
             return testsupport::ReadFile(QStringLiteral("config.conf"))
                 .contains("EnableAutoSystemMapAtStartup=0");
         }},
        {"PrefForm", "CloseButton",
         [](const KestraneRun&) { return !PrefForm->isVisible() && Form1->isEnabled(); }},
        {"AboutBox", "OKButton", [](const KestraneRun&) { return !AboutBox->isVisible(); }},
    };
}

// A list's line texts at key-down and key-up, and its selection after the key.
struct ListSeen
{
    QString atKeyDown;
    QString atKeyUp;
    int selectedAfter = -1;
};

int SelectedRow(const platform::ListBox* list)
{
    for (int row = 0; row < list->count(); ++row)
        if (list->IsSelected(row))
            return row;
    return -1;
}

// Starts the list at a selection (-1: none, the list reached by Tab; else the
// line clicked), presses key in it and records what the details showed to
// the key handlers.
ListSeen PressInList(platform::ListBox* list, QLabel* shown, int start, Qt::Key key)
{
    if (start == -1) {
        list->setFocus(Qt::TabFocusReason);
    } else {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->LineRect(start).center());
    }
    ListSeen seen;
    const QMetaObject::Connection down =
        QObject::connect(list, &platform::ListBox::KeyDown, list, [&] { seen.atKeyDown = shown->text(); });
    const QMetaObject::Connection up =
        QObject::connect(list, &platform::ListBox::KeyUp, list, [&] { seen.atKeyUp = shown->text(); });
    if (QApplication::focusWidget() == list)
        QTest::keyClick(QApplication::focusWidget(), key);
    QObject::disconnect(down);
    QObject::disconnect(up);
    seen.selectedAfter = SelectedRow(list);
    return seen;
}

struct KeyMove
{
    Qt::Key key;
    const char* name;
    // The line selected after the key, by starting line (first, middle, last).
    int after[3];
};

// Three lines: Left goes as Up, Right as Down.
const KeyMove kMoves[] = {
    {Qt::Key_Up, "Up", {0, 0, 1}},       {Qt::Key_Down, "Down", {1, 2, 2}}, {Qt::Key_Left, "Left", {0, 0, 1}},
    {Qt::Key_Right, "Right", {1, 2, 2}}, {Qt::Key_Home, "Home", {0, 0, 0}}, {Qt::Key_End, "End", {2, 2, 2}},
};

// The letter each control's caption marks, in the window's creation order.
QStringList Accelerators(const QWidget* window)
{
    QStringList found;
    for (const QAbstractButton* control : window->findChildren<QAbstractButton*>()) {
        const QKeySequence mnemonic = QKeySequence::mnemonic(control->text());
        if (!mnemonic.isEmpty())
            found << control->objectName() + QLatin1Char('=') + QKeySequence(mnemonic[0].key()).toString();
    }
    return found;
}

struct AcceleratorCase
{
    const char* window;
    Qt::Key letter;
    // The control that has the focus before the letter.
    const char* focus;
    // The control the letter reaches; where the focus is afterwards.
    const char* target;
    const char* focusAfter;
    std::function<bool(const KestraneRun&)> ran;
};

} // namespace

class KeyboardTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void enterAndSpacePressTheFocusedPushButton()
    {
        for (const ButtonCase& c : ButtonCases()) {
            for (const Press& press : {kEnter, kKeypadEnter, kSpace}) {
                const QByteArray context = QByteArray(c.window) + "." + c.button + " " + press.name;
                KestraneRun run(kThreeSystems, kThreePlanets, kDeadServer);
                QWidget* window = Window(QString::fromLatin1(c.window));
                QVERIFY2(Open(window), context.constData());
                In<QLineEdit>("TravelForm", "DaysDisp")->setText(QStringLiteral("9"));
                QVERIFY2(PressWithFocusOn(In(c.window, c.button), press.key, press.modifiers),
                         context.constData());
                QVERIFY2(c.ran(run), context.constData());
            }
        }
    }

    void enterAndSpacePressTheUpdatesCancel()
    {
        for (const Press& press : {kEnter, kKeypadEnter, kSpace}) {
            KestraneRun run(kThreeSystems);
            TUpdateProgress progress(Form1);
            QVERIFY(progress.Update("systems", 0, -1));
            QVERIFY(QTest::qWaitForWindowActive(&progress));
            // A window manager may hand over the focus a moment later.
            QTRY_VERIFY(QApplication::focusWidget() == CancelButton(&progress));
            QVERIFY(PressWithFocusOn(CancelButton(&progress), press.key, press.modifiers));
            QVERIFY2(!progress.Update("systems", 10, -1), press.name);
        }
    }

    void enterElsewhereDoesWhatItDidBefore()
    {
        {
            // The about box's default button answers Enter from anywhere in it.
            KestraneRun run;
            QVERIFY(Open(AboutBox));
            QVERIFY(PressWithFocusOn(In("AboutBox", "Memo1"), Qt::Key_Return));
            QVERIFY(!AboutBox->isVisible());
        }
        {
            // Nothing in the travel calculator's boxes.
            KestraneRun run(kThreeSystems);
            QVERIFY(Open(TravelForm));
            auto* days = In<QLineEdit>("TravelForm", "DaysDisp");
            days->setText(QStringLiteral("9"));
            for (const char* box : {"HyperDisp", "AstroDisp", "DaysDisp"}) {
                QVERIFY(PressWithFocusOn(In("TravelForm", box), Qt::Key_Return));
                QVERIFY2(TravelForm->isVisible(), box);
                QCOMPARE(days->text(), QStringLiteral("9"));
                QCOMPARE(TravelForm->PickMode, 0);
            }
        }
        {
            // In a list it is a key for the list's handlers, and presses no
            // button.
            KestraneRun run(kThreeSystems);
            QVERIFY(Open(Form1));
            platform::ListBox* list = SystemList();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->LineRect(1).center());
            int handled = 0;
            connect(list, &platform::ListBox::KeyDown, list, [&] { ++handled; });
            connect(list, &platform::ListBox::KeyUp, list, [&] { ++handled; });
            QVERIFY(PressWithFocusOn(list, Qt::Key_Return));
            QCOMPARE(handled, 2);
            QVERIFY(list->IsSelected(1));
            QCOMPARE(SysNameDisp()->text(), QStringLiteral("b"));
            QVERIFY(!TravelForm->isVisible() && !PrefForm->isVisible() && !AboutBox->isVisible());
        }
    }

    void arrowsHomeAndEndMoveTheSystemList()
    {
        const QString names[] = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
        for (const KeyMove& move : kMoves) {
            // none (reached by Tab), first, middle, last.
            for (int start = -1; start < 3; ++start) {
                const QByteArray context = QByteArray(move.name) + " from " + QByteArray::number(start);
                KestraneRun run(kThreeSystems);
                QVERIFY(Open(Form1));
                const ListSeen seen = PressInList(SystemList(), SysNameDisp(), start, move.key);
                // With none selected the keys start from the line Tab made
                // current, the first.
                const int after = move.after[start == -1 ? 0 : start];
                QVERIFY2(seen.selectedAfter == after, context.constData());
                // Key down sees the line before the key (the last one when
                // none is selected), key up the line after it.
                QVERIFY2(seen.atKeyDown == names[start == -1 ? 2 : start], context.constData());
                QVERIFY2(seen.atKeyUp == names[after], context.constData());
                QCOMPARE(SysNameDisp()->text(), names[after]);
                QCOMPARE(HighlightedIndex, after);
            }
        }
    }

    void arrowsHomeAndEndMoveThePlanetList()
    {
        const QString names[] = {QStringLiteral("Ash"), QStringLiteral("Brine"), QStringLiteral("Coal")};
        const QString descriptions[] = {QStringLiteral("first"), QStringLiteral("second"),
                                        QStringLiteral("third")};
        // The viewer always opens with its first planet selected: a list the
        // player cannot empty.
        for (const KeyMove& move : kMoves) {
            for (int start = 0; start < 3; ++start) {
                const QByteArray context = QByteArray(move.name) + " from " + QByteArray::number(start);
                KestraneRun run(kThreeSystems, kThreePlanets);
                QVERIFY(Open(Form2));
                const ListSeen seen = PressInList(PlanetListDisp(), PlanetNameDisp(), start, move.key);
                const int after = move.after[start];
                QVERIFY2(seen.selectedAfter == after, context.constData());
                QVERIFY2(seen.atKeyDown == names[start], context.constData());
                QVERIFY2(seen.atKeyUp == names[after], context.constData());
                QCOMPARE(PlanetDescDisp()->toPlainText(), descriptions[after]);
            }
        }
    }

    void everyAcceleratorPressesTheFirstControlWithItsLetter()
    {
        // The letters of every window, in creation order: the one shared
        // letter, S in the preferences, goes to Save, which comes first.
        {
            KestraneRun run;
            const std::map<QString, QStringList> letters = {
                {QStringLiteral("Form1"),
                 {"TravelCalculatorButton=T", "PrefButton=E", "UpdateButton=U", "AboutButton=A",
                  "AutoSysMapCheckBox=S", "AutoEnlightCheckBox=P"}},
                {QStringLiteral("Form2"), {"HideButton=C"}},
                {QStringLiteral("TravelForm"), {"RefreshButton=R"}},
                {QStringLiteral("PrefForm"),
                 {"SaveButton=S", "CloseButton=C", "ShowClickedCheckBox=S", "EasyCheckBox=E"}},
                {QStringLiteral("AboutBox"), {}},
            };
            for (const auto& [window, expected] : letters)
                QCOMPARE(Accelerators(Window(window)), expected);
            TUpdateProgress progress(Form1);
            QCOMPARE(Accelerators(&progress), QStringList());
        }

        const std::vector<AcceleratorCase> cases = {
            {"Form1", Qt::Key_T, "SystemList", "TravelCalculatorButton", "SystemList",
             [](const KestraneRun&) { return TravelForm->isVisible(); }},
            {"Form1", Qt::Key_E, "SystemList", "PrefButton", nullptr,
             [](const KestraneRun&) { return PrefForm->isVisible() && !Form1->isEnabled(); }},
            {"Form1", Qt::Key_U, "SystemList", "UpdateButton", nullptr,
             [](const KestraneRun& run) { return Reported(run, "Update of the systems catalogue failed"); }},
            {"Form1", Qt::Key_A, "SystemList", "AboutButton", nullptr,
             [](const KestraneRun&) { return AboutBox->isVisible(); }},
            {"Form1", Qt::Key_S, "SystemList", "AutoSysMapCheckBox", "AutoSysMapCheckBox",
             [](const KestraneRun&) { return AutoSysMapCheckBox()->isChecked() && Form1->AutoSysMap == 1; }},
            {"Form1", Qt::Key_P, "SystemList", "AutoEnlightCheckBox", "AutoEnlightCheckBox",
             [](const KestraneRun&) {
                 return AutoEnlightCheckBox()->isChecked() && Form1->AutoEnlight == 1;
             }},
            {"Form2", Qt::Key_C, "PlanetListDisp", "HideButton", nullptr,
             [](const KestraneRun&) { return !Form2->isVisible(); }},
            {"TravelForm", Qt::Key_R, "HyperDisp", "RefreshButton", "HyperDisp",
             [](const KestraneRun&) {
                 return In<QLineEdit>("TravelForm", "DaysDisp")->text() == QLatin1String("0");
             }},
            // Save is pressed and config.conf written; the check box with the
            // same letter is left alone.
            {"PrefForm", Qt::Key_S, "EasyCheckBox", "SaveButton", "EasyCheckBox",
             [](const KestraneRun&) {
                 const QByteArray saved = testsupport::ReadFile(QStringLiteral("config.conf"));
                 return saved.contains("EnableAutoSystemMapAtStartup=0\r\n") &&
                        saved.contains("EnableAutoEnlightMapAtStartup=0\r\n") &&
                        !In<platform::CheckBox>("PrefForm", "ShowClickedCheckBox")->isChecked();
             }},
            {"PrefForm", Qt::Key_C, "SaveButton", "CloseButton", nullptr,
             [](const KestraneRun&) { return !PrefForm->isVisible() && Form1->isEnabled(); }},
            // Toggled from the keyboard, as with Space: the box alone, not
            // the main window's option.
            {"PrefForm", Qt::Key_E, "SaveButton", "EasyCheckBox", "EasyCheckBox",
             [](const KestraneRun&) {
                 return In<platform::CheckBox>("PrefForm", "EasyCheckBox")->isChecked() &&
                        Form1->AutoEnlight == 0;
             }},
        };
        for (const AcceleratorCase& c : cases) {
            const QByteArray context =
                QByteArray(c.window) + " Alt+" + QKeySequence(c.letter).toString().toLatin1();
            KestraneRun run(kThreeSystems, kThreePlanets, kDeadServer);
            QVERIFY2(Open(Window(QString::fromLatin1(c.window))), context.constData());
            In<QLineEdit>("TravelForm", "DaysDisp")->setText(QStringLiteral("9"));
            QVERIFY2(PressWithFocusOn(In(c.window, c.focus), c.letter, Qt::AltModifier), context.constData());
            QVERIFY2(c.ran(run), context.constData());
            if (c.focusAfter != nullptr)
                QVERIFY2(QApplication::focusWidget() == In(c.window, c.focusAfter), context.constData());
            // No focus cycling: the same letter again does the same.
            if (c.letter == Qt::Key_S && c.window == QLatin1String("PrefForm")) {
                QFile::remove(QStringLiteral("config.conf"));
                QTest::keyClick(QApplication::focusWidget(), c.letter, Qt::AltModifier);
                QVERIFY2(c.ran(run), context.constData());
                QVERIFY2(QApplication::focusWidget() == In(c.window, c.focusAfter), context.constData());
            }
        }
    }
};

KESTRANE_TEST_MAIN(KeyboardTest)
#include "keyboard_test.moc"
