#pragma once

#include "platform/Form.h"

#include <cstdint>
#include <memory>

class ConfFile;
namespace platform {
class CheckBox;
}
namespace Ui {
class TPrefForm;
}

// What the preferences window works on: the main window's two options, their
// check boxes and configuration, and the windows it hides or disables.
struct PrefFormLinks
{
    platform::Form* mainForm;
    platform::Form* viewer;
    platform::Form* travel;
    int16_t* autoSysMap;
    int16_t* autoEnlight;
    platform::CheckBox* autoSysMapCheckBox;
    platform::CheckBox* autoEnlightCheckBox;
    ConfFile* config;
};

// Where the preferences are saved, in the working folder.
inline constexpr const char* kConfigFileName = "config.conf";

// The preferences window: shows and changes the main window's two options and
// saves them as start-up options.
class TPrefForm final : public platform::Form
{
    Q_OBJECT

public:
    explicit TPrefForm(const PrefFormLinks& links);
    ~TPrefForm() override;

    void FormShow() override;
    void FormClose() override;
    void ShowClickedCheckBoxMouseUp();
    void EasyCheckBoxMouseUp();
    void SaveButtonClick();
    void CloseButtonClick();

private:
    std::unique_ptr<Ui::TPrefForm> ui_;
    PrefFormLinks links_;
};

extern TPrefForm* PrefForm;
