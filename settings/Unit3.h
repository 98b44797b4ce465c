#pragma once

#include "platform/Form.h"

#include <cstdint>
#include <memory>

class ConfFile;
namespace Ui {
class TPrefForm;
}

// The main window's two map options, as the preferences window shows,
// changes and saves them.
class MapOptions
{
public:
    virtual bool ShowClickedSystem() const = 0;
    virtual void SetShowClickedSystem(bool on) = 0;
    virtual bool EasyPick() const = 0;
    virtual void SetEasyPick(bool on) = 0;

protected:
    ~MapOptions() = default;
};

// What the preferences window works on: the main window's two options and
// configuration, and the windows it hides or disables.
struct PrefFormLinks
{
    platform::Form* mainForm;
    platform::Form* viewer;
    platform::Form* travel;
    MapOptions* options;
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
