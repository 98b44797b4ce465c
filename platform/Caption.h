#pragma once

#include <QLabel>
#include <QString>

namespace platform {

// Labels size themselves to their text.
inline void SetCaption(QLabel* label, const QString& text)
{
    label->setText(text);
    label->adjustSize();
}

} // namespace platform
