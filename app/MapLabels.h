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

// A dot as a zoomed view shows it: the first system in list order at its
// point, the pixels it covers, and how early its name is to be placed
// (smaller first; systems of the same rank go in list order).
struct MapDot
{
    int32_t system;
    int32_t rank;
    QRect box;
};

// A name placed on the map: whose, and the box of pixels its text fills.
struct MapLabel
{
    int32_t system;
    QRect box;
};

// Chooses which systems of a view are named and where, and writes the names.
// A name goes just right of its dot, on the picture as a whole, over no dot
// and no name placed before it; dots are tried by rank, then in list order,
// so the same view always gets the same names. Needs no window, only the
// fonts of a running QGuiApplication.
class MapLabels final
{
public:
    MapLabels();

    // dots: every dot that shows on a picture of the given size; blocked: a
    // part of the picture where no name may go (it may be empty).
    void Place(const CSystem_List& systems, std::span<const MapDot> dots, QSize picture, QRect blocked);
    // Forgets the names, as at level 1.
    void Clear() { labels_.clear(); }
    // Writes the names placed last in kMapLabelColour.
    void Paint(const CSystem_List& systems, QImage& picture) const;
    const std::vector<MapLabel>& Labels() const { return labels_; }
    // Bytes held between frames.
    size_t Bytes() const;

private:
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
    // Dot pixels of the picture as a table of sums: (w + 1) x (h + 1), each
    // entry the dot pixels above and left of it.
    std::vector<int32_t> dotSums_;
    // Pixels taken by names placed so far, one byte a pixel.
    std::vector<uint8_t> taken_;
    // Order in which the dots are tried.
    std::vector<uint32_t> order_;
    std::vector<MapLabel> labels_;
};

// The tool tip of system i on the map: "Name (x , y)" and, on a second line,
// its number of planets.
QString SystemToolTip(const CSystem_List& systems, const CPlanet_List& planets, int32_t i);
