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

TPrefForm* PrefForm = nullptr;

namespace {

// Updates the entry for key, or appends it when there is none.
void StoreOption(ConfFile& config, const char* key, int16_t flag)
{
    char text[kDecimalBufferSize];
    IntToDecimal(flag, text);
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
    ui_->ShowClickedCheckBox->setChecked(*links_.autoSysMap != 0);
    ui_->EasyCheckBox->setChecked(*links_.autoEnlight != 0);
}

void TPrefForm::FormClose()
{
    links_.mainForm->setEnabled(true);
    Hide();
}

void TPrefForm::ShowClickedCheckBoxMouseUp()
{
    // The main window's own click handler flips the option.
    links_.autoSysMapCheckBox->setChecked(*links_.autoSysMap == 0);
}

void TPrefForm::EasyCheckBoxMouseUp()
{
    links_.autoEnlightCheckBox->setChecked(*links_.autoEnlight == 0);
}

void TPrefForm::SaveButtonClick()
{
    if (links_.config != nullptr) {
        StoreOption(*links_.config, "EnableAutoSystemMapAtStartup", *links_.autoSysMap);
        StoreOption(*links_.config, "EnableAutoEnlightMapAtStartup", *links_.autoEnlight);
        // The beep confirms a save: a file that could not be written is
        // reported instead, and the options stay set for this run.
        std::string reason;
        if (!links_.config->Save(kConfigFileName, &reason))
            throw platform::Exception(std::string("Cannot save ") + kConfigFileName + ": " + reason);
    }
    platform::Beep();
}

void TPrefForm::CloseButtonClick()
{
    links_.mainForm->setEnabled(true);
    Hide();
}
