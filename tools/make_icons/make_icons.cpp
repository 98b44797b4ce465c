// make_icons <folder> <name>: renders the product's picture, the one the about
// box shows, as the desktop's hicolor icon theme expects it:
//   <folder>/hicolor/<n>x<n>/apps/<name>.png   for n = 16, 32, 48, 64, 128, 256
//   <folder>/hicolor/scalable/apps/<name>.svg
// The build runs it, so the icons always match the picture in the program.
#include "settings/Unit1.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

#include <cstdio>
#include <vector>

namespace {

bool WritePng(const QString& folder, const QString& name, int size)
{
    const QString dir = QStringLiteral("%1/hicolor/%2x%2/apps").arg(folder).arg(size);
    if (!QDir().mkpath(dir))
        return false;
    QImage icon(size, size, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    {
        QPainter painter(&icon);
        painter.scale(static_cast<double>(size) / kProductPictureSize,
                      static_cast<double>(size) / kProductPictureSize);
        DrawProductPicture(painter);
    }
    return icon.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

bool WriteSvg(const QString& folder, const QString& name)
{
    const QString dir = folder + QStringLiteral("/hicolor/scalable/apps");
    if (!QDir().mkpath(dir))
        return false;
    QSvgGenerator svg;
    svg.setFileName(dir + QLatin1Char('/') + name + QStringLiteral(".svg"));
    svg.setSize(QSize(kProductPictureSize, kProductPictureSize));
    svg.setViewBox(QRect(0, 0, kProductPictureSize, kProductPictureSize));
    svg.setTitle(QStringLiteral("Kestrane"));
    svg.setDescription(QStringLiteral("A kestrel crossing a ringed star on a night sky"));
    QPainter painter;
    if (!painter.begin(&svg))
        return false;
    DrawProductPicture(painter);
    return painter.end();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_icons <folder> <name>\n");
        return 2;
    }
    // Rendering needs no display: the build may run without one.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString name = QString::fromLocal8Bit(argv[2]);
    for (const int size : std::vector<int>{16, 32, 48, 64, 128, 256}) {
        if (!WritePng(folder, name, size)) {
            std::fprintf(stderr, "make_icons: cannot write the %dx%d icon in %s\n", size, size, argv[1]);
            return 1;
        }
    }
    if (!WriteSvg(folder, name)) {
        std::fprintf(stderr, "make_icons: cannot write the scalable icon in %s\n", argv[1]);
        return 1;
    }
    return 0;
}
