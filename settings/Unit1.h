#pragma once

#include "platform/Form.h"

#include <QPixmap>

#include <memory>

namespace Ui {
class TAboutBox;
}

// The product's picture: the about box shows it and it is the window icon.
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

extern TAboutBox* AboutBox;
