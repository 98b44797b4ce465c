/*
 * Counts each call before passing the alert to Qt's application beep.
 */
#include "platform/Beep.h"

#include <QApplication>

namespace platform {

namespace {
int beepCount = 0;
}

void Beep()
{
    ++beepCount;
    QApplication::beep();
}

int BeepCount()
{
    return beepCount;
}

} // namespace platform
