#pragma once

#include <QColor>

#include <cstdint>

namespace platform {

// Colours are 24-bit values red + 256 * green + 65536 * blue.
inline QRgb ColourToRgb(int32_t colour)
{
    return qRgb(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

inline int32_t RgbToColour(QRgb rgb)
{
    return qRed(rgb) + 256 * qGreen(rgb) + 65536 * qBlue(rgb);
}

} // namespace platform
