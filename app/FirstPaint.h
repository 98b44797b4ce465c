#pragma once

#include <functional>

class QWidget;

// Runs step once window has been painted for the first time, from the message
// loop, so that the painted window is on the screen meanwhile. Nothing runs
// if the window goes away first.
void AfterFirstPaint(QWidget* window, std::function<void()> step);
