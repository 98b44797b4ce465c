#include "settings/Unit1.h"
// The generated form names its widget like the window's global.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#include "ui_Unit1.h"
#pragma GCC diagnostic pop

#include "platform/Text.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QShortcut>

namespace {

const char* const kDisclaimer =
    "This software is provided as is and is free of charge. Vantorra and its administrators aren't "
    "responsible of any damage caused by this program.\r\n"
    "If you encounter any bug, please mail us at kestrane.maintainers@example.org to ensure that a new and "
    "fixed version will be available soon.";

} // namespace

void DrawProductPicture(QPainter& painter)
{
    // A kestrel's silhouette crossing a ringed star on a night sky.
    painter.fillRect(QRectF(0, 0, kProductPictureSize, kProductPictureSize), QColor(8, 10, 30));
    painter.setRenderHint(QPainter::Antialiasing);
    QRadialGradient glow(QPointF(38, 26), 20);
    glow.setColorAt(0, QColor(255, 236, 160));
    glow.setColorAt(0.45, QColor(244, 120, 40));
    glow.setColorAt(1, QColor(8, 10, 30, 0));
    painter.setBrush(glow);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(38, 26), 20, 20);
    painter.setPen(QPen(QColor(244, 1, 0), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPointF(38, 26), 26, 7);
    QPainterPath bird;
    bird.moveTo(6, 44);
    bird.quadTo(20, 30, 30, 40);
    bird.quadTo(34, 34, 44, 36);
    bird.lineTo(36, 42);
    bird.quadTo(40, 50, 30, 58);
    bird.quadTo(28, 48, 24, 46);
    bird.quadTo(16, 44, 6, 44);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(28, 209, 67));
    painter.drawPath(bird);
}

QPixmap ProductPicture()
{
    QPixmap picture(kProductPictureSize, kProductPictureSize);
    QPainter painter(&picture);
    DrawProductPicture(painter);
    return picture;
}

TAboutBox::TAboutBox() : ui_(std::make_unique<Ui::TAboutBox>())
{
    ui_->setupUi(this);
    // A dialog border: fixed size, no minimise or maximise box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    FixSize();
    PlaceAt(280, 145);
    SetScreenCentred();
    ui_->ProgramIcon->setPixmap(ProductPicture());
    // Labels size themselves to their text, whatever the face's widths.
    for (QLabel* label : findChildren<QLabel*>())
        if (label != ui_->ProgramIcon)
            label->adjustSize();

    connect(ui_->OKButton, &QPushButton::clicked, this, &TAboutBox::OKButtonClick);
    // OK is the default button: Enter presses it wherever the focus is.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        connect(shortcut, &QShortcut::activated, ui_->OKButton, &QPushButton::click);
    }
}

TAboutBox::~TAboutBox() = default;

void TAboutBox::FormCreate()
{
    ui_->Memo1->setPlainText(platform::MemoText(kDisclaimer));
}

void TAboutBox::OKButtonClick()
{
    close();
}
