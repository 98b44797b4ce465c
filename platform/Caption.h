#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QString>

namespace platform {

// Labels size themselves to their text, and show it literally: a text from a
// file or the server that looks like HTML is never rendered.
inline void SetCaption(QLabel* label, const QString& text)
{
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->adjustSize();
}

// A text set by code into a single-line box shows its beginning, as a classic
// edit box does (Qt scrolls to the cursor, which it leaves at the end).
inline void SetBoxText(QLineEdit* box, const QString& text)
{
    box->setText(text);
    box->setCursorPosition(0);
}

} // namespace platform
