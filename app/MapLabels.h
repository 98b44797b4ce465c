#pragma once

#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>

#include <cstdint>
#include <span>
#include <vector>

class CPlanet_List;
class CSystem_List;

// Pale yellow (255, 236, 160), the colour of the names on the map: light on
// black, and used for nothing else on it.
inline constexpr int32_t kMapLabelColour = 255 + 256 * 236 + 65536 * 160;
// Pixels between a dot and its name.
inline constexpr int32_t kMapLabelGap = 2;

// A dot as a zoomed view shows it: the system named beside it, the pixels it
// covers, and how early its name is to be placed (smaller first; systems of
// the same rank go in list order).
struct MapDot
{
    int32_t system;
    int16_t left;
    int16_t top;
    int16_t side;
    int16_t rank;

    QRect Box() const { return QRect(left, top, side, side); }
};

// A name placed on the map: whose, the box that holds all of its pixels,
// and where in the box its text starts.
struct MapLabel
{
    int32_t system;
    QRect box;
    int32_t indent;
};

// Chooses which systems of a view are named and where, and writes the names.
// A name goes just right of its dot, within the picture, over nothing drawn
// there before (dots, the highlight, the overview) and over no name placed
// before it; dots are tried by rank, then in list order, so the same view
// always gets the same names. Needs no window, only the fonts of a running
// QGuiApplication.
class MapLabels final
{
public:
    MapLabels();

    // Starts a view: takes note of which pixels of the picture hold
    // something other than the background.
    void Survey(const QImage& picture, QRgb background);
    // Whether the narrowest name would fit beside the dot: one that would not
    // need not be tried.
    bool MightFit(const MapDot& dot) const;
    // Places the names of the dots that fit, trying them by rank, then in
    // list order (dots is sorted so).
    void Place(const CSystem_List& systems, std::span<MapDot> dots);
    // Forgets the names, as at level 1.
    void Clear() { labels_.clear(); }
    // Forgets the names and what they measure, for a new catalogue.
    void Forget();
    // Writes the names placed last in kMapLabelColour.
    void Paint(const CSystem_List& systems, QImage& picture) const;
    const std::vector<MapLabel>& Labels() const { return labels_; }
    // Bytes held between frames.
    size_t Bytes() const;

private:
    // A name's pixels, from its text's start: the first column (0 or left
    // of it) and how many columns (0: not measured yet; -1: no name).
    struct Ink
    {
        int16_t left;
        int16_t width;
    };
    Ink Measure(const CSystem_List& systems, int32_t i);
    QRect BoxBeside(const MapDot& dot, int32_t width) const;
    bool Inside(const QRect& box) const;
    bool DotsIn(const QRect& box) const;
    bool LabelsIn(const QRect& box) const;
    void Take(const QRect& box);

    QFont font_;
    int32_t ascent_ = 0;
    int32_t height_ = 0;
    // The narrowest name: a box this wide that holds a dot rules the dot out
    // before its name is measured.
    int32_t narrowest_ = 0;
    QSize size_;
    // Pixels of the picture that hold something, as a table of sums:
    // (w + 1) x (h + 1), each entry the count above and left of it.
    std::vector<int32_t> dotSums_;
    // Pixels taken by names placed so far, one byte a pixel.
    std::vector<uint8_t> taken_;
    std::vector<MapLabel> labels_;
    // What each system's name measures, filled as names are first tried.
    std::vector<Ink> inks_;
};

// Called for every dot in view, so kept where they inline.
inline bool MapLabels::Inside(const QRect& box) const
{
    return box.left() >= 0 && box.top() >= 0 && box.right() < size_.width() && box.bottom() < size_.height();
}

inline bool MapLabels::DotsIn(const QRect& box) const
{
    const auto stride = static_cast<size_t>(size_.width()) + 1;
    const auto at = [&](int32_t x, int32_t y) {
        return dotSums_[static_cast<size_t>(y) * stride + static_cast<size_t>(x)];
    };
    const int32_t x0 = box.left();
    const int32_t y0 = box.top();
    const int32_t x1 = box.right() + 1;
    const int32_t y1 = box.bottom() + 1;
    return at(x1, y1) - at(x0, y1) - at(x1, y0) + at(x0, y0) != 0;
}

inline QRect MapLabels::BoxBeside(const MapDot& dot, int32_t width) const
{
    const int32_t middle = dot.top + dot.side / 2;
    return QRect(dot.left + dot.side + kMapLabelGap, middle - height_ / 2, width, height_);
}

inline bool MapLabels::MightFit(const MapDot& dot) const
{
    const QRect box = BoxBeside(dot, narrowest_);
    return Inside(box) && !DotsIn(box);
}

// The tool tip of system i on the map: "Name (x , y)" and, on a second line,
// its number of planets.
QString SystemToolTip(const CSystem_List& systems, const CPlanet_List& planets, int32_t i);
