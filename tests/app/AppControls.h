/*
 * Gives the tests typed pointers to the program's widgets. Each call looks its control up again by
 * object name below a window, through testsupport::Control, and nothing is cached. The default
 * argument Form1 is evaluated at each call too, so after a restart has made new windows the same
 * accessor reaches the new control, while a pointer kept from before is stale. The update window's
 * accessors have no default and must be given their window; those at the end pass Form2 to
 * overloads that take a window.
 */
#pragma once

// The controls of the main window and the update window, found by the names
// their layouts give them; the main window's look in Form1 unless told another
// window. The viewer's are in tests/viewer/ViewerControls.h.

#include "app/essai3.h"
#include "platform/CheckBox.h"
#include "platform/Image.h"
#include "platform/ListBox.h"
#include "tests/support/TestSupport.h"
#include "tests/viewer/ViewerControls.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

// The main window.
inline QLabel* SystemNumber(const QObject* window = Form1)
{
    return testsupport::Control<QLabel>(window, QStringLiteral("SystemNumber"));
}
// Typed as platform::ListBox because tests need its LineRect to find where a row lies before they
// click on it.
inline platform::ListBox* SystemList(const QObject* window = Form1)
{
    return testsupport::Control<platform::ListBox>(window, QStringLiteral("SystemList"));
}
inline QPushButton* TravelCalculatorButton(const QObject* window = Form1)
{
    return testsupport::Control<QPushButton>(window, QStringLiteral("TravelCalculatorButton"));
}
inline QPushButton* PrefButton(const QObject* window = Form1)
{
    return testsupport::Control<QPushButton>(window, QStringLiteral("PrefButton"));
}
inline QPushButton* UpdateButton(const QObject* window = Form1)
{
    return testsupport::Control<QPushButton>(window, QStringLiteral("UpdateButton"));
}
inline QPushButton* AboutButton(const QObject* window = Form1)
{
    return testsupport::Control<QPushButton>(window, QStringLiteral("AboutButton"));
}
inline QLabel* SysNameDisp(const QObject* window = Form1)
{
    return testsupport::Control<QLabel>(window, QStringLiteral("SysNameDisp"));
}
inline QLabel* SysCoordDisp(const QObject* window = Form1)
{
    return testsupport::Control<QLabel>(window, QStringLiteral("SysCoordDisp"));
}
inline QLabel* SysIdDisp(const QObject* window = Form1)
{
    return testsupport::Control<QLabel>(window, QStringLiteral("SysIdDisp"));
}
inline QPlainTextEdit* Memo1(const QObject* window = Form1)
{
    return testsupport::Control<QPlainTextEdit>(window, QStringLiteral("Memo1"));
}
inline platform::CheckBox* AutoSysMapCheckBox(const QObject* window = Form1)
{
    return testsupport::Control<platform::CheckBox>(window, QStringLiteral("AutoSysMapCheckBox"));
}
inline platform::CheckBox* AutoEnlightCheckBox(const QObject* window = Form1)
{
    return testsupport::Control<platform::CheckBox>(window, QStringLiteral("AutoEnlightCheckBox"));
}
inline QLabel* DispXLabel(const QObject* window = Form1)
{
    return testsupport::Control<QLabel>(window, QStringLiteral("DispXLabel"));
}
inline QLabel* DispYLabel(const QObject* window = Form1)
{
    return testsupport::Control<QLabel>(window, QStringLiteral("DispYLabel"));
}
// The fixture reads map pixels from this control's Picture() and sends it the map clicks and
// moves. Picture() leaves out what is laid over the map; a test that wants the marks as well has
// to grab the widget.
inline platform::Image* GalaxyPicDisp(const QObject* window = Form1)
{
    return testsupport::Control<platform::Image>(window, QStringLiteral("GalaxyPicDisp"));
}

// The update window.
inline QLabel* CatalogueLabel(const QObject* window)
{
    return testsupport::Control<QLabel>(window, QStringLiteral("CatalogueLabel"));
}
inline QLabel* BytesLabel(const QObject* window)
{
    return testsupport::Control<QLabel>(window, QStringLiteral("BytesLabel"));
}
inline QProgressBar* ProgressBar(const QObject* window)
{
    return testsupport::Control<QProgressBar>(window, QStringLiteral("ProgressBar"));
}
inline QPushButton* CancelButton(const QObject* window)
{
    return testsupport::Control<QPushButton>(window, QStringLiteral("CancelButton"));
}

// The program's own viewer's controls.
inline QLabel* SysDisp()
{
    // The argument selects the overload that takes a window, so this does not call itself. That
    // overload must not get a default window: a call without arguments would then be ambiguous.
    return SysDisp(Form2);
}
inline QLabel* NbPlanetDisp()
{
    return NbPlanetDisp(Form2);
}
inline platform::ListBox* PlanetListDisp()
{
    return PlanetListDisp(Form2);
}
inline QLabel* PlanetNameDisp()
{
    return PlanetNameDisp(Form2);
}
inline QLabel* PlanetTypeDisp()
{
    return PlanetTypeDisp(Form2);
}
inline QLabel* PlanetCoorDisp()
{
    return PlanetCoorDisp(Form2);
}
inline platform::Image* PlanetPicDisp()
{
    return PlanetPicDisp(Form2);
}
inline QPlainTextEdit* PlanetDescDisp()
{
    return PlanetDescDisp(Form2);
}
inline QPushButton* HideButton()
{
    return HideButton(Form2);
}
