#include "travel/myTrabelForm.h"
// The generated form names its widget like the window's global.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#include "ui_myTrabelForm.h"
#pragma GCC diagnostic pop

#include "catalogue/CSystem.h"
#include "common/IntToDecimal.h"
#include "common/ReadNumber.h"
#include "platform/Caption.h"
#include "platform/Text.h"
#include "travel/TravelTime.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

// Every number the calculator reads comes from a box; a text past the 32-bit
// range counts as the nearest 32-bit value.
int32_t BoxNumber(const QLineEdit* box)
{
    return ReadNumber(platform::ToAnsi(box->text()).c_str(), NumberOverflow::Saturate);
}

void SetBoxNumber(QLineEdit* box, int64_t value)
{
    platform::SetBoxText(box, platform::DecimalCaption(static_cast<int32_t>(value)));
}

} // namespace

TTravelForm::TTravelForm(const CSystem_List& systems)
    : systems_(systems), ui_(std::make_unique<Ui::TravelForm>())
{
    ui_->setupUi(this);
    PlaceAt(313, 227);
    FixSize();
    SetStayOnTop();

    connect(ui_->PickSys1Button, &QPushButton::clicked, this, &TTravelForm::PickSys1ButtonClick);
    connect(ui_->PickSys2Button, &QPushButton::clicked, this, &TTravelForm::PickSys2ButtonClick);
    connect(ui_->RefreshButton, &QPushButton::clicked, this, &TTravelForm::RefreshButtonClick);
    // textChanged, not textEdited: a change written by code recomputes too,
    // and writing the text a box already shows does nothing.
    connect(ui_->HyperDisp, &QLineEdit::textChanged, this, &TTravelForm::HyperDispChange);
    connect(ui_->AstroDisp, &QLineEdit::textChanged, this, &TTravelForm::AstroDispChange);
}

TTravelForm::~TTravelForm() = default;

void TTravelForm::FormCreate()
{
    PickMode = 0;
    StartIndex = -1;
    TargetIndex = -1;
    Hyperspeed = 1;
    Astronavigation = 0;
}

void TTravelForm::FormShow()
{
    ShowPickedSystems();
    PickMode = 0;
}

void TTravelForm::PickSys1ButtonClick()
{
    PickMode = 1;
    Hide();
}

void TTravelForm::PickSys2ButtonClick()
{
    PickMode = 2;
    Hide();
}

bool TTravelForm::PickSystem(int32_t index)
{
    if (PickMode == 1)
        StartIndex = index;
    if (PickMode == 2)
        TargetIndex = index;
    if (PickMode == 0)
        return false;
    // Showing the window displays the pick and ends it.
    Show();
    return true;
}

bool TTravelForm::IsPicked(int32_t index) const
{
    return index >= 0 && index < systems_.GetCount();
}

void TTravelForm::ShowPickedSystems()
{
    // A position left past the end by a smaller reloaded catalogue names no
    // system any more: its boxes go back to how an unpicked system looks, so
    // the old system's name and place are not passed off as a pick.
    const auto showSystem = [this](int32_t index, QLineEdit* name, QLineEdit* x, QLineEdit* y) {
        if (IsPicked(index)) {
            platform::SetBoxText(name, platform::FromAnsi(systems_.GetName(index)));
            SetBoxNumber(x, systems_.GetX(index));
            SetBoxNumber(y, systems_.GetY(index));
        } else if (index != -1) {
            name->clear();
            SetBoxNumber(x, 0);
            SetBoxNumber(y, 0);
        }
    };
    showSystem(StartIndex, ui_->Sys1NameDisp, ui_->Sys1XDisp, ui_->Sys1YDisp);
    showSystem(TargetIndex, ui_->Sys2NameDisp, ui_->Sys2XDisp, ui_->Sys2YDisp);

    if (IsPicked(StartIndex) && IsPicked(TargetIndex)) {
        SetBoxNumber(ui_->DaysDisp, 0);
        SetBoxNumber(ui_->HoursDisp, 0);
        SetBoxNumber(ui_->MinutesDisp, 0);
        SetBoxNumber(ui_->SecondsDisp, 0);
        // Only a box showing a refused text changes here, and its change
        // handler then computes the time at once.
        SetBoxNumber(ui_->HyperDisp, Hyperspeed);
        SetBoxNumber(ui_->AstroDisp, Astronavigation);
    }
    repaint();
}

void TTravelForm::RefreshButtonClick()
{
    const int32_t x1 = BoxNumber(ui_->Sys1XDisp);
    const int32_t x2 = BoxNumber(ui_->Sys2XDisp);
    const int32_t y1 = BoxNumber(ui_->Sys1YDisp);
    const int32_t y2 = BoxNumber(ui_->Sys2YDisp);

    const int64_t travelSeconds = TravelSeconds(x1, y1, x2, y2, Hyperspeed, Astronavigation);

    SetBoxNumber(ui_->SecondsDisp, travelSeconds % 60);
    SetBoxNumber(ui_->MinutesDisp, (travelSeconds / 60) % 60);
    SetBoxNumber(ui_->HoursDisp, (travelSeconds / 3600) % 24);
    SetBoxNumber(ui_->DaysDisp, (travelSeconds / 86400) % 1000);
    repaint();
}

void TTravelForm::HyperDispChange()
{
    const int32_t v = BoxNumber(ui_->HyperDisp);
    if (AcceptsHyperspeed(v))
        Hyperspeed = v;
    ui_->RefreshButton->click();
    Q_EMIT optionsChanged();
}

void TTravelForm::AstroDispChange()
{
    const int32_t v = BoxNumber(ui_->AstroDisp);
    if (AcceptsAstronavigation(v))
        Astronavigation = v;
    ui_->RefreshButton->click();
    Q_EMIT optionsChanged();
}

void TTravelForm::TypeHyperspeed(int32_t value)
{
    SetBoxNumber(ui_->HyperDisp, value);
}

void TTravelForm::TypeAstronavigation(int32_t value)
{
    SetBoxNumber(ui_->AstroDisp, value);
}
