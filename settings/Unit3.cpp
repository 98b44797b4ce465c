#include "settings/Unit3.h"
// The generated form names its widget like the window's global.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#include "ui_Unit3.h"
#pragma GCC diagnostic pop

#include "common/IntToDecimal.h"
#include "platform/Beep.h"
#include "platform/CheckBox.h"
#include "platform/Exception.h"
#include "settings/ConfFile.h"

#include <string>

namespace {

// The entries this window owns in config.conf.
constexpr char kShowClickedKey[] = "EnableAutoSystemMapAtStartup";
constexpr char kEasyPickKey[] = "EnableAutoEnlightMapAtStartup";

// Updates the entry for key, or appends it when there is none.
void StoreOption(ConfFile& config, const char* key, bool on)
{
    char text[kDecimalBufferSize];
    IntToDecimal(on ? 1 : 0, text);
    const int32_t k = config.Find(key);
    if (k != -1)
        config.SetValue(text, k);
    else
        config.Add(key, text);
}

} // namespace

TPrefForm::TPrefForm(const PrefFormLinks& links) : ui_(std::make_unique<Ui::TPrefForm>()), links_(links)
{
    ui_->setupUi(this);
    PlaceAt(170, 228);

    connect(ui_->SaveButton, &QPushButton::clicked, this, &TPrefForm::SaveButtonClick);
    connect(ui_->CloseButton, &QPushButton::clicked, this, &TPrefForm::CloseButtonClick);
    connect(ui_->ShowClickedCheckBox, &platform::CheckBox::MouseUp, this,
            &TPrefForm::ShowClickedCheckBoxMouseUp);
    connect(ui_->EasyCheckBox, &platform::CheckBox::MouseUp, this, &TPrefForm::EasyCheckBoxMouseUp);
}

TPrefForm::~TPrefForm() = default;

void TPrefForm::FormShow()
{
    links_.viewer->Hide();
    links_.travel->Hide();
    links_.mainForm->setEnabled(false);
    ui_->ShowClickedCheckBox->setChecked(links_.options->ShowClickedSystem());
    ui_->EasyCheckBox->setChecked(links_.options->EasyPick());
}

void TPrefForm::FormClose()
{
    links_.mainForm->setEnabled(true);
    Hide();
}

// The click has already toggled the box; the option follows it by flipping,
// without reading the box.
void TPrefForm::ShowClickedCheckBoxMouseUp()
{
    links_.options->SetShowClickedSystem(!links_.options->ShowClickedSystem());
}

void TPrefForm::EasyCheckBoxMouseUp()
{
    links_.options->SetEasyPick(!links_.options->EasyPick());
}

void TPrefForm::SaveButtonClick()
{
    if (links_.config != nullptr) {
        // The player may have edited the file since it was read: the save
        // starts from what it holds now and changes only the two options.
        links_.config->Clear();
        links_.config->Load(kConfigFileName);
        StoreOption(*links_.config, kShowClickedKey, links_.options->ShowClickedSystem());
        StoreOption(*links_.config, kEasyPickKey, links_.options->EasyPick());
        // The beep confirms a save: a file that could not be written is
        // reported instead, and the options stay set for this run.
        std::string reason;
        if (!links_.config->SaveKeys(kConfigFileName, {kShowClickedKey, kEasyPickKey}, &reason))
            throw platform::Exception(std::string("Cannot save ") + kConfigFileName + ": " + reason);
    }
    platform::Beep();
}

void TPrefForm::CloseButtonClick()
{
    // The Close button does what the title bar's close box does.
    FormClose();
}
