#pragma once

#include "platform/Form.h"

#include <QPixmap>

#include <memory>

namespace Ui {
class TAboutBox;
}

class QPainter;

// The product's picture: the about box shows it, it is the window icon and the
// desktop icons are rendered from it. DrawProductPicture paints it on a square
// of kProductPictureSize pixels; scale the painter for another size.
constexpr int kProductPictureSize = 64;
void DrawProductPicture(QPainter& painter);
QPixmap ProductPicture();

// The about box: product, authors and the disclaimer.
class TAboutBox final : public platform::Form
{
    Q_OBJECT

public:
    TAboutBox();
    ~TAboutBox() override;

    void FormCreate() override;
    void OKButtonClick();

private:
    std::unique_ptr<Ui::TAboutBox> ui_;
};
