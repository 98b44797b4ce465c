/*
 * Gives the viewer tests one typed way to reach a control: a function passes the window and a
 * fixed name to testsupport::Control, which returns a pointer of the type asked for. The name
 * string has to match the layout, since the compiler cannot check it. Nothing is kept between
 * calls, so the lookup runs afresh for the window given.
 */
#pragma once

// The viewer's controls, found by the names its layout gives them in the
// window given (the program's own viewer: tests/app/AppControls.h).

#include "platform/Image.h"
#include "platform/ListBox.h"
#include "tests/support/TestSupport.h"
#include "viewer/Unit2.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

inline QLabel* SysDisp(const QObject* window)
{
    return testsupport::Control<QLabel>(window, QStringLiteral("SysDisp"));
}
inline QLabel* NbPlanetDisp(const QObject* window)
{
    return testsupport::Control<QLabel>(window, QStringLiteral("NbPlanetDisp"));
}
inline platform::ListBox* PlanetListDisp(const QObject* window)
{
    return testsupport::Control<platform::ListBox>(window, QStringLiteral("PlanetListDisp"));
}
inline QLabel* PlanetNameDisp(const QObject* window)
{
    return testsupport::Control<QLabel>(window, QStringLiteral("PlanetNameDisp"));
}
inline QLabel* PlanetTypeDisp(const QObject* window)
{
    return testsupport::Control<QLabel>(window, QStringLiteral("PlanetTypeDisp"));
}
inline QLabel* PlanetCoorDisp(const QObject* window)
{
    return testsupport::Control<QLabel>(window, QStringLiteral("PlanetCoorDisp"));
}
// Returns the widget; tests read the image it was given through Picture() and what it paints
// through grab().
inline platform::Image* PlanetPicDisp(const QObject* window)
{
    return testsupport::Control<platform::Image>(window, QStringLiteral("PlanetPicDisp"));
}
inline QPlainTextEdit* PlanetDescDisp(const QObject* window)
{
    return testsupport::Control<QPlainTextEdit>(window, QStringLiteral("PlanetDescDisp"));
}
inline QPushButton* HideButton(const QObject* window)
{
    return testsupport::Control<QPushButton>(window, QStringLiteral("HideButton"));
}
