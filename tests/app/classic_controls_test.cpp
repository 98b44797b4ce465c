// The controls behave as classic controls do, in every window: check boxes,
// closing, single-selection lists, the about box's place, name boxes, the
// code page of the catalogue's texts, texts shown literally and a name for
// every control a screen reader reads.
#include "tests/app/AppFixture.h"

#include "platform/Application.h"
#include "platform/CheckBox.h"
#include "platform/ListBox.h"
#include "settings/Unit1.h"
#include "settings/Unit3.h"
#include "travel/myTrabelForm.h"
#include "viewer/Unit2.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWindow>

namespace {

// Three systems apart from each other: a, b, c in name order.
const QByteArray kThreeSystems = "|1|-300|200|a|First|2|100|100|b|Second|3|0|0|c|Third|";
// Two planets of system a.
const QByteArray kTwoPlanets = "|11|1|1|1|0|Ash|first|12|2|2|1|4|Brine|second|";

QPoint SystemPixel(int32_t i)
{
    return {MapColumn(Form1->Systems.GetX(i)), MapRow(Form1->Systems.GetY(i))};
}

void ClickSystem(int32_t i)
{
    const QPoint at = SystemPixel(i);
    KestraneRun::ClickMap(at.x(), at.y());
}

QPoint RowCentre(const platform::ListBox* list, int row)
{
    return list->visualRect(list->model()->index(row, 0)).center();
}

template <class T> T* Control(const QWidget* window, const char* name)
{
    T* control = window->findChild<T*>(QString::fromLatin1(name));
    if (control == nullptr)
        qFatal("no control %s in %s", name, qPrintable(window->objectName()));
    return control;
}

platform::CheckBox* PrefBox(const char* name)
{
    return Control<platform::CheckBox>(PrefForm, name);
}

// A label that shows its text literally is at least as wide as the text; a
// text taken for HTML shows as something else, here a missing picture.
bool ShowsLiterally(const QLabel* label)
{
    return label->textFormat() == Qt::PlainText &&
           label->width() >= label->fontMetrics().horizontalAdvance(label->text());
}

} // namespace

class ClassicControlsTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aClickAnywhereInACheckBoxTogglesBoxAndOptionTogether()
    {
        KestraneRun run(kThreeSystems);
        PrefForm->Show();
        platform::CheckBox* box = PrefBox("ShowClickedCheckBox");
        const int y = box->height() / 2;
        // Far right of the 353-pixel box, well past its caption.
        for (const int x : {box->width() - 2, box->width() / 2, 2}) {
            const bool before = box->isChecked();
            QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
            QCOMPARE(box->isChecked(), !before);
            QCOMPARE(Form1->ShowClickedSystem(), box->isChecked());
            QCOMPARE(AutoSysMapCheckBox()->isChecked(), box->isChecked());
        }
        // A press that leaves the box before its release changes neither.
        const bool before = box->isChecked();
        QTest::mousePress(box, Qt::LeftButton, Qt::NoModifier, QPoint(box->width() - 2, y));
        QTest::mouseRelease(box, Qt::LeftButton, Qt::NoModifier, QPoint(box->width() - 2, y + 40));
        QCOMPARE(box->isChecked(), before);
        QCOMPARE(Form1->ShowClickedSystem(), before);

        // The main window's own boxes too: the far right of Easy Pick.
        PrefForm->findChild<QPushButton*>(QStringLiteral("CloseButton"))->click();
        platform::CheckBox* easy = AutoEnlightCheckBox();
        QTest::mouseClick(easy, Qt::LeftButton, Qt::NoModifier,
                          QPoint(easy->width() - 2, easy->height() / 2));
        QVERIFY(easy->isChecked());
        QCOMPARE(Form1->AutoEnlight, int16_t{1});
    }

    void aDisabledWindowIgnoresACloseRequest()
    {
        KestraneRun run(kThreeSystems);
        QTest::mouseClick(PrefButton(), Qt::LeftButton);
        QVERIFY(!Form1->isEnabled());
        QVERIFY(!Form1->close());
        QVERIFY(Form1->isVisible());
        // The preferences window still closes, and the main window with it
        // enabled again would close as before.
        QVERIFY(PrefForm->close());
        QVERIFY(!PrefForm->isVisible());
        QVERIFY(Form1->isEnabled());
    }

    void ctrlCannotEmptyTheSystemList()
    {
        KestraneRun run(kThreeSystems);
        platform::ListBox* list = SystemList();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, RowCentre(list, 1));
        QVERIFY(list->IsSelected(1));
        QCOMPARE(SysNameDisp()->text(), QStringLiteral("b"));

        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, RowCentre(list, 1));
        QVERIFY(list->IsSelected(1));
        QCOMPARE(SysNameDisp()->text(), QStringLiteral("b"));

        list->setFocus();
        QTest::keyClick(list, Qt::Key_Space, Qt::ControlModifier);
        QVERIFY(list->IsSelected(1));
        QCOMPARE(SysNameDisp()->text(), QStringLiteral("b"));

        // Ctrl on another line selects it, as without Ctrl.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, RowCentre(list, 2));
        QVERIFY(list->IsSelected(2));
        QVERIFY(!list->IsSelected(1));
        QCOMPARE(SysNameDisp()->text(), QStringLiteral("c"));
    }

    void ctrlCannotEmptyThePlanetList()
    {
        KestraneRun run(kThreeSystems, kTwoPlanets);
        Form1->SetShowClickedSystem(true);
        ClickSystem(0);
        QVERIFY(Form2->isVisible());
        platform::ListBox* list = PlanetListDisp();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, RowCentre(list, 1));
        QCOMPARE(PlanetNameDisp()->text(), QStringLiteral("Brine"));

        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, RowCentre(list, 1));
        QVERIFY(list->IsSelected(1));
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Space, Qt::ControlModifier);
        QVERIFY(list->IsSelected(1));
        QCOMPARE(PlanetNameDisp()->text(), QStringLiteral("Brine"));
        QCOMPARE(PlanetDescDisp()->toPlainText(), QStringLiteral("second"));
    }

    void aListAnswersForTheLinesItHoldsAndNoOthers()
    {
        // Qt's model checker asks for lines in and out of range, in other
        // columns and under a line, after every change of the lines.
        platform::ListBox list;
        QAbstractItemModelTester checker(list.model(),
                                         QAbstractItemModelTester::FailureReportingMode::QtTest);
        list.SetLines(3, [](int row) { return QString::number(row); });
        const QAbstractItemModel* lines = list.model();
        QCOMPARE(lines->index(2, 0).data().toString(), QStringLiteral("2"));
        QVERIFY(!lines->index(-1, 0).isValid());
        QVERIFY(!lines->index(3, 0).isValid());
        QVERIFY(!lines->index(0, 1).isValid());
        QVERIFY(!lines->index(0, -1).isValid());
        QVERIFY(!lines->index(0, 0, lines->index(1, 0)).isValid());
        list.clear();
        QVERIFY(!lines->index(0, 0).isValid());
        list.addItem(QStringLiteral("a"));
        list.addItem(QStringLiteral("b"));
        QCOMPARE(lines->index(1, 0).data().toString(), QStringLiteral("b"));
        QVERIFY(!lines->index(2, 0).isValid());
    }

    void aLongListIsLaidOutInStepsYetAnswersForEveryLine()
    {
        const int lines = 3 * platform::ListBox::kLinesAStep + 5;
        const int far = 2 * platform::ListBox::kLinesAStep + 7;
        struct Case
        {
            const char* what;
            void (*act)(platform::ListBox&);
            int row;
        };
        const Case cases[] = {
            {"End", [](platform::ListBox& list) { QTest::keyClick(&list, Qt::Key_End); }, lines - 1},
            {"a far line selected", [](platform::ListBox& list) { list.Select(far); }, far},
            {"a far line typed", [](platform::ListBox& list) { QTest::keyClicks(&list, "far"); }, far},
        };
        for (const Case& sample : cases) {
            platform::ListBox list;
            list.resize(200, 300);
            list.show();
            QVERIFY(QTest::qWaitForWindowExposed(&list));
            list.setFocus();
            list.SetLines(lines, [far](int row) {
                return row == far ? QStringLiteral("far") : QStringLiteral("line");
            });
            list.LayOutLines();
            // Before the rest of the steps, the line is reached and shown.
            sample.act(list);
            QVERIFY2(list.currentRow() == sample.row && list.IsSelected(sample.row), sample.what);
            const QRect line = list.visualRect(list.model()->index(sample.row, 0));
            QVERIFY2(line.isValid() && list.viewport()->rect().contains(line), sample.what);
        }

        // Left alone, the layout reaches the last line between events.
        platform::ListBox list;
        list.resize(200, 300);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        list.SetLines(lines, [](int row) { return QString::number(row); });
        list.LayOutLines();
        const QModelIndex last = list.model()->index(lines - 1, 0);
        QVERIFY(!list.visualRect(last).isValid());
        QTRY_VERIFY(list.visualRect(last).isValid());
        list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum());
        QCOMPARE(list.indexAt(list.visualRect(last).center()).row(), lines - 1);
        QVERIFY(list.viewport()->rect().contains(list.visualRect(last)));
    }

    void theAboutBoxIsCentredEveryTimeItIsShown()
    {
        KestraneRun run;
        const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
        for (int shown = 0; shown < 2; ++shown) {
            QTest::mouseClick(AboutButton(), Qt::LeftButton);
            QVERIFY(AboutBox->isVisible());
            // Within the window frame's few pixels, which the window system
            // may add only once the box is on screen.
            const QRect frame = AboutBox->frameGeometry();
            QVERIFY2((frame.center() - centre).manhattanLength() <= 4,
                     qPrintable(QStringLiteral("shown at %1,%2").arg(frame.x()).arg(frame.y())));
            // The user moves it aside, then closes it.
            AboutBox->move(10, 10);
            QTest::mouseClick(Control<QPushButton>(AboutBox, "OKButton"), Qt::LeftButton);
            QVERIFY(!AboutBox->isVisible());
        }
    }

    void aPickedNameShowsItsBeginning()
    {
        const QByteArray name = "Long Reach of the Far Outer Spiral Arm";
        KestraneRun run("|1|0|0|" + name + "||");
        QTest::mouseClick(TravelCalculatorButton(), Qt::LeftButton);
        QTest::mouseClick(Control<QPushButton>(TravelForm, "PickSys1Button"), Qt::LeftButton);
        ClickSystem(0);
        QVERIFY(TravelForm->isVisible());
        QLineEdit* box = Control<QLineEdit>(TravelForm, "Sys1NameDisp");
        QCOMPARE(box->text(), QString::fromLatin1(name));
        QVERIFY(box->fontMetrics().horizontalAdvance(box->text()) > box->width());
        QCOMPARE(box->cursorPosition(), 0);
        // Its first letters are on screen: the box looks as a box holding
        // only the name's first word does.
        QLineEdit start;
        start.setFont(box->font());
        start.resize(box->size());
        start.setReadOnly(true);
        start.setText(QStringLiteral("Long"));
        start.setCursorPosition(0);
        const QImage shown = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage expected = start.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const int letters = box->fontMetrics().horizontalAdvance(QStringLiteral("Long"));
        QCOMPARE(shown.copy(0, 0, letters, shown.height()), expected.copy(0, 0, letters, expected.height()));
    }

    void catalogueTextsShowInWindows1252()
    {
        // Euro sign, curly quotes, a dash, the trade mark sign and an
        // unassigned byte; the description has an en dash.
        const QByteArray name = "\x80\x93Q\x94\x97\x99\x81";
        KestraneRun run("|1|0|0|" + name + "|a \x96 b|", "|11|1|1|1|0|Caf\xe9 \x80|\x85|");
        const QString shown = QString::fromUtf16(u"\u20AC\u201CQ\u201D\u2014\u2122\u0081");
        QCOMPARE(SystemList()->model()->index(0, 0).data().toString(), shown);
        Form1->SetShowClickedSystem(true);
        ClickSystem(0);
        QCOMPARE(SysNameDisp()->text(), shown);
        QCOMPARE(Memo1()->toPlainText(), QString::fromUtf16(u"a \u2013 b"));
        QCOMPARE(PlanetNameDisp()->text(), QString::fromUtf16(u"Caf\u00E9 \u20AC"));
        QCOMPARE(PlanetDescDisp()->toPlainText(), QString::fromUtf16(u"\u2026"));
        // The bytes in memory stay as read.
        QCOMPARE(QByteArray(Form1->Systems.GetName(0)), name);
    }

    void dataTextsAreShownLiterally()
    {
        const QByteArray picture = "<img src=\"m.png\">";
        const QByteArray marker = "Rim [*] Gate";
        KestraneRun run("|1|-300|200|" + picture + "|<b>bold</b>|2|300|-200|" + marker + "||",
                        "|11|1|1|1|0|" + picture + "||");
        Form1->SetShowClickedSystem(true);
        ClickSystem(0);
        QCOMPARE(SysNameDisp()->text(), QString::fromLatin1(picture));
        QVERIFY(ShowsLiterally(SysNameDisp()));
        QCOMPARE(Memo1()->toPlainText(), QStringLiteral("<b>bold</b>"));
        QVERIFY(ShowsLiterally(SysDisp()));
        QVERIFY(ShowsLiterally(PlanetNameDisp()));
        QCOMPARE(Form2->windowHandle()->title(),
                 QString::fromLatin1(picture) + QStringLiteral(" System Map"));

        ClickSystem(1);
        QCOMPARE(Form2->windowHandle()->title(), QStringLiteral("Rim [*] Gate System Map"));

        // Every label of every window shows its text literally.
        for (const QWidget* window :
             std::initializer_list<const QWidget*>{Form1, Form2, TravelForm, PrefForm}) {
            const_cast<QWidget*>(window)->show();
            for (const QLabel* label : window->findChildren<QLabel*>())
                QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(label->objectName()));
        }
    }

    void theExceptionReportShowsItsTextLiterally()
    {
        KestraneRun::App()->SetTitle(QStringLiteral("Kestrane"));
        const QString message =
            QStringLiteral("<a href=\"file:///etc/passwd\">here</a><img src=\"file:///x.png\">");
        Qt::TextFormat format = Qt::RichText;
        QString text;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr)
                return;
            format = box->textFormat();
            text = box->text();
            box->accept();
        });
        poll.start(10);
        platform::ReportException(message);
        QCOMPARE(format, Qt::PlainText);
        QCOMPARE(text, message + QLatin1Char('.'));
    }

    void everyControlHasAnAccessibleName()
    {
        KestraneRun run(kThreeSystems, kTwoPlanets);
        const QList<QWidget*> windows = {Form1, Form2, TravelForm, PrefForm, AboutBox};
        QStringList unnamed;
        for (QWidget* window : windows) {
            window->show();
            for (QWidget* control : window->findChildren<QWidget*>()) {
                // Panels only hold other controls; Qt's own parts of a
                // control (scroll bars, viewports) are named with it.
                const QMetaObject* kind = control->metaObject();
                if (control->objectName().isEmpty() ||
                    control->objectName().startsWith(QStringLiteral("qt_")) ||
                    kind == &QFrame::staticMetaObject || kind == &QWidget::staticMetaObject)
                    continue;
                QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
                if (accessible == nullptr || accessible->text(QAccessible::Name).trimmed().isEmpty())
                    unnamed << window->objectName() + QLatin1Char('.') + control->objectName();
            }
        }
        QCOMPARE(unnamed, QStringList());

        const auto name = [](QWidget* control) {
            return QAccessible::queryAccessibleInterface(control)->text(QAccessible::Name);
        };
        QCOMPARE(name(GalaxyPicDisp()), QStringLiteral("Galaxy map"));
        QCOMPARE(QAccessible::queryAccessibleInterface(GalaxyPicDisp())->role(), QAccessible::Graphic);
        QVERIFY(!QAccessible::queryAccessibleInterface(GalaxyPicDisp())
                     ->text(QAccessible::Description)
                     .isEmpty());
        // A label that shows data reads as what it shows (the next test has
        // the rest).
        QVERIFY(PrefForm->close());
        ClickSystem(1);
        QCOMPARE(name(SysNameDisp()), QStringLiteral("b"));
        QCOMPARE(name(SystemList()), QStringLiteral("System list"));
        QCOMPARE(name(PlanetListDisp()), QStringLiteral("Planet list"));
        // Captions and object names stay.
        QCOMPARE(AutoSysMapCheckBox()->text(), QStringLiteral("&Show Clicked System."));
        QCOMPARE(GalaxyPicDisp()->objectName(), QStringLiteral("GalaxyPicDisp"));
    }

    void aDataLabelReadsAsWhatItShowsTiedToItsCaption()
    {
        KestraneRun run(kThreeSystems, kTwoPlanets);
        Form1->SetShowClickedSystem(true);
        ClickSystem(0);
        // Below the viewer, which stays on top of the map. On a real display
        // the pointer's moves arrive through the window system, and only
        // when it really moves.
        KestraneRun::MoveOverMap(290, 400);
        KestraneRun::MoveOverMap(300, 400);
        QTRY_VERIFY(!DispXLabel()->text().isEmpty());
        QVERIFY(Form2->isVisible());
        struct DataLabel
        {
            QWidget* window;
            const char* data;
            const char* caption; // none: the text says what it is
        };
        const DataLabel labels[] = {
            {Form1, "SystemNumber", nullptr},    {Form1, "SysNameDisp", "SysNameDeco"},
            {Form1, "SysCoordDisp", "Label1"},   {Form1, "SysIdDisp", "Label2"},
            {Form1, "DispXLabel", "Label3"},     {Form1, "DispYLabel", "Label5"},
            {Form2, "SysDisp", "Label1"},        {Form2, "NbPlanetDisp", nullptr},
            {Form2, "PlanetNameDisp", "Label2"}, {Form2, "PlanetTypeDisp", "Label4"},
            {Form2, "PlanetCoorDisp", "Label3"},
        };
        const auto related = [](QAccessibleInterface* of, QAccessible::Relation relation, const QWidget* to) {
            for (const auto& [other, kind] : of->relations(relation))
                if (other->object() == to && kind == relation)
                    return true;
            return false;
        };
        for (const DataLabel& l : labels) {
            auto* data = Control<QLabel>(l.window, l.data);
            QVERIFY2(!data->text().isEmpty(), l.data);
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(data);
            QCOMPARE(accessible->text(QAccessible::Name), data->text());
            // What the value is: the description, and the caption beside it.
            QVERIFY2(!accessible->text(QAccessible::Description).isEmpty(), l.data);
            if (l.caption == nullptr)
                continue;
            auto* caption = Control<QLabel>(l.window, l.caption);
            QVERIFY2(related(accessible, QAccessible::Label, caption), l.data);
            QVERIFY2(related(QAccessible::queryAccessibleInterface(caption), QAccessible::Labelled, data),
                     l.data);
        }
        // The names follow the texts.
        ClickSystem(2);
        QCOMPARE(QAccessible::queryAccessibleInterface(SysNameDisp())->text(QAccessible::Name),
                 QStringLiteral("c"));
        QCOMPARE(QAccessible::queryAccessibleInterface(SysCoordDisp())->text(QAccessible::Name),
                 QStringLiteral("(0 , 0)"));
        QCOMPARE(QAccessible::queryAccessibleInterface(SysIdDisp())->text(QAccessible::Name),
                 QStringLiteral("#3"));
        QCOMPARE(QAccessible::queryAccessibleInterface(SystemNumber())->text(QAccessible::Name),
                 QStringLiteral("Total: 3 Systems"));
    }
};

KESTRANE_TEST_MAIN(ClassicControlsTest)
#include "classic_controls_test.moc"
