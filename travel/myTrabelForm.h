#pragma once

#include "platform/Form.h"
#include "travel/TravelTime.h"

#include <cstdint>
#include <memory>

class CSystem_List;

namespace Ui {
class TravelForm;
}

// The travel time calculator: two systems picked on the galaxy map, a
// hyperspeed and an astronavigation, and the time the travel takes.
class TTravelForm final : public platform::Form
{
    Q_OBJECT

public:
    // systems is the main window's catalogue; it outlives this window.
    explicit TTravelForm(const CSystem_List& systems);
    ~TTravelForm() override;

    void FormCreate() override;
    void FormShow() override;

    void PickSys1ButtonClick();
    void PickSys2ButtonClick();
    void RefreshButtonClick();
    void HyperDispChange();
    void AstroDispChange();
    void ShowPickedSystems();

    // A system picked on the map at position index of the catalogue: when a
    // pick is under way it becomes the start or the target system and the
    // window comes back to show it. Returns false when no pick was waiting.
    bool PickSystem(int32_t index);

    // Types a hyperspeed or an astronavigation into the options' boxes, as
    // another window that shares them does: the box's change handler takes
    // the value by its usual rule.
    void TypeHyperspeed(int32_t value);
    void TypeAstronavigation(int32_t value);

Q_SIGNALS:
    // Hyperspeed or Astronavigation may have taken a new value.
    void optionsChanged();

public:
    // 0: no pick under way, 1: waiting for the start system, 2: for the target.
    int32_t PickMode = 0;
    // Positions in the systems catalogue, -1 for none. A reload may leave one
    // at or past the end; it then shows as not picked until the list grows back.
    int32_t StartIndex = -1;
    int32_t TargetIndex = -1;
    int32_t Hyperspeed = 1;
    int32_t Astronavigation = 0;

private:
    bool IsPicked(int32_t index) const;

    const CSystem_List& systems_;
    std::unique_ptr<Ui::TravelForm> ui_;
};
