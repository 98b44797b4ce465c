// Draws the sample planet type pictures: a lit planet disc on a black starry
// sky, 150 x 150 pixels, the size the viewer shows unscaled. Half are written
// as JPEG and half as Windows bitmaps so both decoders serve.
//
// Output is the same on every run: the only randomness is a fixed-seed
// generator of our own.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>

namespace {

// Renders eight pictures, one per entry of the table in main, and then writes planetpics.dat,
// which lists their paths in table order. For an entry, Draw seeds a fresh Random, scatters stars,
// lets the entry's surface function paint a whole square, cuts a disc out of it, and lays shading,
// rim and any ring on top. Stars and surface draw from the same Random, so an extra or missing
// draw changes whatever is painted after it in that picture, but not the other pictures. The
// surface functions know nothing of the disc and may paint right up to the edges.
constexpr int kSize = 150;
constexpr QPointF kCentre(75.0, 75.0);
constexpr double kPi = 3.14159265358979323846;

// A small linear congruential generator: the same numbers everywhere.
class Random final
{
public:
    explicit Random(uint32_t seed) : state_(seed) {}

    // The state wraps modulo 2^32, which is what keeps the sequence going. The low bits of such a
    // generator repeat after short cycles, so the lowest eight are dropped and callers get 24
    // bits, 0 to 16777215.
    uint32_t Next()
    {
        state_ = state_ * 1664525u + 1013904223u;
        return state_ >> 8;
    }
    // A number in [low, high].
    int Between(int low, int high)
    {
        // Both ends can come up: Between(-12, 12) takes Next() modulo 25, giving 0 to 24, and
        // shifts it to -12 to 12. low must not exceed high, since high = low - 1 would divide by
        // zero.
        return low + static_cast<int>(Next() % static_cast<uint32_t>(high - low + 1));
    }
    // Steps of 1/10000 from 0 to 0.9999; 1.0 is not reached.
    double Unit() { return static_cast<double>(Next() % 10000u) / 10000.0; }

private:
    uint32_t state_;
};

// Takes five numbers per star, 350 in all, before the surface gets its first. A change to the star
// count or to the draws in the loop therefore also reshapes the planet.
void DrawStars(QPainter& painter, Random& random)
{
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 70; ++i) {
        const int x = random.Between(0, kSize - 1);
        const int y = random.Between(0, kSize - 1);
        const int light = random.Between(90, 255);
        const int tint = random.Between(0, 2);
        // Tint 0 stays grey, 1 leans blue and 2 leans warm. The clamps keep channels within 0 to
        // 255: light 240 would give blue 280 and is held at 255.
        QColor colour(light, light, light);
        if (tint == 1)
            colour = QColor(light, light, std::min(255, light + 40));
        else if (tint == 2)
            colour = QColor(light, std::max(0, light - 20), std::max(0, light - 50));
        painter.setBrush(colour);
        const double size = random.Between(0, 9) == 0 ? 2.0 : 1.0;
        painter.drawRect(QRectF(x, y, size, size));
    }
}

// A blob around a centre with a wobbling edge, for land, pools and clouds.
QPainterPath Blob(Random& random, QPointF centre, double radius, int points = 14)
{
    QPainterPath path;
    for (int i = 0; i < points; ++i) {
        const double angle = 2.0 * kPi * i / points;
        // The factor runs from 0.65 to just under 1.15, so a blob of radius 10 has corners 6.5 to
        // 11.5 from its centre. Callers that need a shape to stay within bounds must allow for
        // that extra 15 percent.
        const double r = radius * (0.65 + 0.5 * random.Unit());
        const QPointF p = centre + QPointF(r * std::cos(angle), r * std::sin(angle));
        if (i == 0)
            path.moveTo(p);
        else
            path.lineTo(p);
    }
    path.closeSubpath();
    return path;
}

// Both coordinates lie in [margin, kSize - margin], so margin can be at most 75. It bounds the
// point alone; a shape drawn around it can still cross the edge.
QPointF RandomPoint(Random& random, int margin = 10)
{
    return QPointF(random.Between(margin, kSize - margin), random.Between(margin, kSize - margin));
}

void City(QPainter& painter, Random& random)
{
    painter.fillRect(0, 0, kSize, kSize, QColor(28, 30, 44));
    // Blocks of towers, each with lit windows.
    painter.setPen(Qt::NoPen);
    // A 12 pixel cell holds an 8 pixel tower inset by 2, leaving 4 pixel streets centred on the
    // multiples of 12 where the glowing lines go later. The last cell starts at 144 and is cut off
    // by the picture edge.
    for (int by = 0; by < kSize; by += 12) {
        for (int bx = 0; bx < kSize; bx += 12) {
            const int shade = random.Between(35, 70);
            painter.setBrush(QColor(shade, shade, shade + 15));
            painter.drawRect(bx + 2, by + 2, 8, 8);
            for (int w = 0; w < 4; ++w) {
                // A dark window skips the colour draw as well, so the numbers used per tower vary
                // from four to eight.
                if (random.Between(0, 3) == 0)
                    continue;
                const QColor lit = random.Between(0, 4) == 0 ? QColor(255, 255, 210) : QColor(255, 200, 70);
                painter.setBrush(lit);
                // w counts through a 2 x 2 grid: w = 3 gives column 1 and row 1, so offset 7, 7,
                // which still lies inside the tower's 2 to 10.
                painter.drawRect(bx + 3 + (w % 2) * 4, by + 3 + (w / 2) * 4, 2, 2);
            }
        }
    }
    // The street grid glows between the blocks.
    painter.setPen(QPen(QColor(255, 150, 40, 170), 1.2));
    for (int s = 0; s <= kSize; s += 12) {
        painter.drawLine(QPointF(s + 0.5, 0), QPointF(s + 0.5, kSize));
        painter.drawLine(QPointF(0, s + 0.5), QPointF(kSize, s + 0.5));
    }
    // A few bright centres.
    for (int i = 0; i < 5; ++i) {
        const QPointF at = RandomPoint(random, 25);
        QRadialGradient glow(at, 14);
        glow.setColorAt(0, QColor(255, 220, 120, 150));
        // Fully transparent at radius 14, the radius of the ellipse below, so the glow has no
        // visible edge.
        glow.setColorAt(1, QColor(255, 180, 60, 0));
        // The street grid left an orange pen set, which would outline the glow.
        painter.setPen(Qt::NoPen);
        painter.setBrush(glow);
        painter.drawEllipse(at, 14, 14);
    }
}

void Desert(QPainter& painter, Random& random)
{
    painter.fillRect(0, 0, kSize, kSize, QColor(214, 168, 100));
    painter.setPen(Qt::NoPen);
    // Rows of dunes: each crest a lit face over a shaded one.
    for (int row = 0; row < 17; ++row) {
        // Rows start at 4 and end at 148. They are painted downwards, so a high crest covers the
        // foot of the row above, while a low one leaves a strip of base sand.
        const double base = 4.0 + row * 9.0;
        const double phase = random.Unit() * 2.0 * kPi;
        QPainterPath lit;
        QPainterPath shade;
        lit.moveTo(0, base + 8);
        shade.moveTo(0, base + 8);
        for (int x = 0; x <= kSize; x += 3) {
            const double y = base + 3.5 * std::sin(x / 11.0 + phase);
            lit.lineTo(x, y);
        }
        for (int x = 0; x <= kSize; x += 3) {
            // The shaded crest reaches at most base + 7.5, just above the closing edge at base +
            // 8. A larger swing or offset would make the outline cross itself.
            const double y = base + 4.0 + 3.5 * std::sin(x / 11.0 + phase + 0.6);
            shade.lineTo(x, y);
        }
        lit.lineTo(kSize, base + 8);
        lit.closeSubpath();
        shade.lineTo(kSize, base + 8);
        shade.closeSubpath();
        painter.setBrush(QColor(242, 204, 138));
        painter.drawPath(lit);
        painter.setBrush(QColor(188, 136, 74));
        painter.drawPath(shade);
    }
    // Scattered rock.
    for (int i = 0; i < 6; ++i) {
        painter.setBrush(QColor(140, 96, 58, 200));
        painter.drawPath(Blob(random, RandomPoint(random), random.Between(3, 6), 8));
    }
}

void Forest(QPainter& painter, Random& random)
{
    painter.fillRect(0, 0, kSize, kSize, QColor(34, 92, 34));
    // A winding river.
    QPainterPath river;
    // Painted before the trees, so crowns partly hide the river.
    river.moveTo(0, 40);
    river.cubicTo(40, 70, 70, 20, 150, 95);
    painter.setPen(QPen(QColor(60, 110, 170), 3));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(river);
    // Tree crowns, darker edge and a lit top.
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 420; ++i) {
        const QPointF at(random.Between(0, kSize), random.Between(0, kSize));
        const double r = random.Between(3, 5);
        const int g = random.Between(95, 160);
        painter.setBrush(QColor(15, g - 50, 15));
        painter.drawEllipse(at, r, r);
        painter.setBrush(QColor(random.Between(30, 70), g, random.Between(20, 50)));
        // Shifted up and left, the side Light brightens. The shift is about 1.13 long and the
        // radius is 1.2 smaller, so the lit top stays inside its dark edge; r of at least 3 keeps
        // it positive.
        painter.drawEllipse(at - QPointF(0.8, 0.8), r - 1.2, r - 1.2);
    }
}

void GasBands(QPainter& painter, Random& random)
{
    const QColor bands[] = {QColor(236, 214, 170), QColor(212, 150, 88), QColor(168, 108, 66),
                            QColor(242, 228, 196), QColor(198, 128, 74), QColor(226, 186, 130)};
    painter.setPen(Qt::NoPen);
    double top = 0;
    int band = 0;
    while (top < kSize) {
        const double height = random.Between(7, 15);
        const double phase = random.Unit() * 2.0 * kPi;
        QPainterPath path;
        // A band is filled from its wavy top down to the picture's bottom, and the next one paints
        // over the rest. Neighbours thus share one edge with no gap, which requires going from top
        // to bottom.
        path.moveTo(0, kSize);
        for (int x = 0; x <= kSize; x += 3)
            path.lineTo(x, top + 2.0 * std::sin(x / 9.0 + phase));
        path.lineTo(kSize, kSize);
        path.closeSubpath();
        painter.setBrush(bands[band % 6]);
        painter.drawPath(path);
        // Heights of 7 to 15 end the loop after 10 to 22 bands, so the colours have to be reused
        // modulo 6.
        top += height;
        ++band;
    }
    // The great storm.
    painter.setBrush(QColor(190, 84, 56));
    painter.drawEllipse(QPointF(92, 96), 11, 6);
    painter.setBrush(QColor(220, 130, 96));
    painter.drawEllipse(QPointF(92, 96), 6, 3);
}

void Ocean(QPainter& painter, Random& random)
{
    QLinearGradient sea(0, 0, kSize, kSize);
    sea.setColorAt(0, QColor(40, 110, 200));
    sea.setColorAt(1, QColor(10, 40, 120));
    painter.fillRect(0, 0, kSize, kSize, sea);
    // Rows of wave crests.
    painter.setBrush(Qt::NoBrush);
    for (int y = 6; y < kSize; y += 9) {
        const int shift = random.Between(0, 12);
        // Starting up to 12 pixels left of the edge staggers the rows without leaving a hole at
        // the left.
        for (int x = -shift; x < kSize; x += 14) {
            const int alpha = random.Between(110, 210);
            painter.setPen(QPen(QColor(190, 220, 255, alpha), 1.3));
            // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock:
            // from 20 to 160 degrees is the upper arch of the ellipse.
            painter.drawArc(QRectF(x, y, 10, 6), 20 * 16, 140 * 16);
        }
    }
}

void Snow(QPainter& painter, Random& random)
{
    painter.fillRect(0, 0, kSize, kSize, QColor(232, 240, 250));
    painter.setPen(Qt::NoPen);
    // Blue-grey drifts.
    for (int i = 0; i < 14; ++i) {
        painter.setBrush(QColor(196, 214, 236, 160));
        painter.drawPath(Blob(random, RandomPoint(random, 0), random.Between(8, 18)));
    }
    // Cracks in the ice.
    painter.setBrush(Qt::NoBrush);
    for (int i = 0; i < 9; ++i) {
        QPointF at = RandomPoint(random, 5);
        painter.setPen(QPen(QColor(120, 168, 218), 1.2));
        for (int step = 0; step < 6; ++step) {
            // A crack is a walk of six segments, each starting where the last ended and moving up
            // to 12 pixels along either axis.
            const QPointF next = at + QPointF(random.Between(-12, 12), random.Between(-12, 12));
            painter.drawLine(at, next);
            at = next;
        }
    }
    // Bright polar caps.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255));
    // The caps come last to cover drifts and cracks. The disc spans y 13 to 137, so of this
    // ellipse, y 0 to 28, the lower 15 pixels show.
    painter.drawEllipse(QPointF(75, 14), 50, 14);
    painter.drawEllipse(QPointF(75, 138), 44, 12);
}

void Swamp(QPainter& painter, Random& random)
{
    painter.fillRect(0, 0, kSize, kSize, QColor(84, 88, 46));
    painter.setPen(Qt::NoPen);
    const QColor patches[] = {QColor(104, 82, 42), QColor(52, 72, 34), QColor(118, 118, 56)};
    for (int i = 0; i < 40; ++i) {
        painter.setBrush(patches[i % 3]);
        painter.drawPath(Blob(random, RandomPoint(random, 0), random.Between(5, 13)));
    }
    // Dark still pools.
    for (int i = 0; i < 14; ++i) {
        painter.setBrush(QColor(36, 52, 44));
        painter.drawPath(Blob(random, RandomPoint(random, 4), random.Between(3, 8)));
    }
    // Algae specks and a low mist.
    for (int i = 0; i < 90; ++i) {
        painter.setBrush(QColor(150, 160, 60));
        painter.drawEllipse(QPointF(random.Between(0, kSize), random.Between(0, kSize)), 1, 1);
    }
    // Mist goes over patches, pools and specks; its low alpha of 60 lets them show through.
    for (int i = 0; i < 6; ++i) {
        painter.setBrush(QColor(170, 180, 150, 60));
        painter.drawEllipse(RandomPoint(random, 0), random.Between(18, 30), random.Between(4, 7));
    }
}

void Temperate(QPainter& painter, Random& random)
{
    painter.fillRect(0, 0, kSize, kSize, QColor(28, 88, 176));
    painter.setPen(Qt::NoPen);
    // Continents with dry uplands inside.
    const QPointF lands[] = {{48, 55}, {100, 88}, {62, 110}, {112, 40}};
    for (const QPointF& land : lands) {
        // Set again for each continent because the upland below changes the brush.
        painter.setBrush(QColor(62, 140, 58));
        for (int part = 0; part < 4; ++part) {
            const QPointF at = land + QPointF(random.Between(-14, 14), random.Between(-12, 12));
            painter.drawPath(Blob(random, at, random.Between(10, 17)));
        }
        painter.setBrush(QColor(142, 124, 72));
        painter.drawPath(Blob(random, land, random.Between(4, 7), 10));
    }
    // Polar ice and swirling clouds.
    painter.setBrush(QColor(245, 248, 255));
    painter.drawEllipse(QPointF(75, 12), 46, 12);
    painter.drawEllipse(QPointF(75, 140), 40, 11);
    for (int i = 0; i < 10; ++i) {
        painter.setBrush(QColor(255, 255, 255, random.Between(110, 180)));
        painter.drawEllipse(RandomPoint(random, 0), random.Between(10, 22), random.Between(2, 4));
    }
}

// One row of the table in main. file is the name under pics/ and also goes into planetpics.dat;
// format is what Qt encodes, whatever the extension says, so the two must agree. surface is called
// without a null check.
struct Kind
{
    const char* file;
    const char* format;
    void (*surface)(QPainter&, Random&);
    QColor atmosphere;
    bool ringed;
};

// Dark side shading over a surface, a glow round the rim.
void Light(QPainter& painter, double radius, const QColor& atmosphere)
{
    // The light sits up and left of the centre: for radius 62 at about (53, 53), fading out over
    // 90 pixels. The lower right rim lies slightly beyond that and takes the last, darkest colour.
    QRadialGradient shade(kCentre + QPointF(-radius * 0.35, -radius * 0.35), radius * 1.45);
    shade.setColorAt(0.0, QColor(255, 255, 255, 40));
    shade.setColorAt(0.35, QColor(0, 0, 0, 0));
    shade.setColorAt(0.85, QColor(0, 0, 0, 170));
    shade.setColorAt(1.0, QColor(0, 0, 0, 235));
    painter.setPen(Qt::NoPen);
    painter.setBrush(shade);
    painter.drawEllipse(kCentre, radius, radius);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(atmosphere, 2.0));
    painter.drawEllipse(kCentre, radius, radius);
}

// Called twice per ringed planet: the back half before the disc, which then hides its middle, and
// the front half after it.
void DrawRing(QPainter& painter, bool front)
{
    painter.save();
    painter.translate(kCentre);
    painter.rotate(-18);
    const QRectF outer(-72, -15, 144, 30);
    const QRectF inner(-62, -11, 124, 22);
    // Angle 0 to 180 degrees is the upper half of the ellipse, taken as the far side; 180 to 360
    // is the lower, near side.
    const int start = front ? 180 * 16 : 0;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(214, 190, 150, 220), 4));
    painter.drawArc(outer, start, 180 * 16);
    painter.setPen(QPen(QColor(170, 146, 112, 200), 3));
    painter.drawArc(inner, start, 180 * 16);
    painter.restore();
}

QImage Draw(const Kind& kind, uint32_t seed)
{
    QImage picture(kSize, kSize, QImage::Format_RGB32);
    picture.fill(Qt::black);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    Random random(seed);
    DrawStars(painter, random);

    // The ring reaches 72 pixels from the centre, close to the picture's edge at 75, so a ringed
    // planet gets a smaller disc to let it stand out.
    const double radius = kind.ringed ? 50.0 : 62.0;
    if (kind.ringed)
        DrawRing(painter, false);

    QImage surface(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and a surface may miss some: the first gas band can dip
    // 2 pixels below the top.
    surface.fill(Qt::transparent);
    {
        // The inner scope ends this painter before the image is drawn from.
        QPainter surfacePainter(&surface);
        surfacePainter.setRenderHint(QPainter::Antialiasing);
        kind.surface(surfacePainter, random);
    }
    QPainterPath disc;
    disc.addEllipse(kCentre, radius, radius);
    painter.save();
    painter.setClipPath(disc);
    painter.drawImage(0, 0, surface);
    // Lifts the clip, which would otherwise cut off the outer half of the rim and the ring's ends.
    painter.restore();
    Light(painter, radius, kind.atmosphere);

    if (kind.ringed)
        DrawRing(painter, true);
    return picture;
}

} // namespace

int main(int argc, char** argv)
{
    // Qt needs an application object to find image plugins such as the JPEG writer. No text or
    // window is involved, so the core one is enough.
    QCoreApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("sample");

    // Type order: City, Desert, Forest, Gas, Ocean, Snow, Swamp, Temperate.
    const Kind kinds[] = {
        {"city.jpg", "JPEG", City, QColor(255, 190, 90, 120), false},
        {"desert.bmp", "BMP", Desert, QColor(255, 210, 150, 110), false},
        {"forest.jpg", "JPEG", Forest, QColor(150, 230, 150, 110), false},
        {"gas.bmp", "BMP", GasBands, QColor(255, 220, 170, 90), true},
        {"ocean.jpg", "JPEG", Ocean, QColor(140, 190, 255, 150), false},
        {"snow.bmp", "BMP", Snow, QColor(220, 240, 255, 150), false},
        {"swamp.jpg", "JPEG", Swamp, QColor(170, 190, 120, 100), false},
        {"temperate.bmp", "BMP", Temperate, QColor(130, 190, 255, 160), false},
    };

    if (!QDir().mkpath(folder + QStringLiteral("/pics"))) {
        std::fprintf(stderr, "make_pictures: cannot create %s/pics\n", qPrintable(folder));
        return 1;
    }
    QByteArray list = "|";
    uint32_t seed = 20240611u;
    for (const Kind& kind : kinds) {
        const QString name = QStringLiteral("pics/") + QLatin1String(kind.file);
        // Seeds go up by one per row, so inserting or moving a row changes the pictures of the
        // rows it shifts.
        const QImage picture = Draw(kind, seed++);
        // 92 is the quality on Qt's 0 to 100 scale, which matters for the JPEG files.
        if (!picture.save(folder + QLatin1Char('/') + name, kind.format, 92)) {
            std::fprintf(stderr, "make_pictures: cannot write %s\n", qPrintable(name));
            return 1;
        }
        // Builds one line, "|pics/city.jpg|pics/desert.bmp|...|", where a name's position follows
        // the type order.
        list += name.toLatin1() + "|";
    }
    list += "\r\n";

    QFile file(folder + QStringLiteral("/planetpics.dat"));
    // Written after all the pictures, so a failed picture leaves an existing list untouched.
    // Without text mode the CR LF goes out unchanged on any platform, and a short write counts as
    // failure.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(list) != list.size()) {
        std::fprintf(stderr, "make_pictures: cannot write planetpics.dat\n");
        return 1;
    }
    return 0;
}
