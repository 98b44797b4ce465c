#pragma once

#include <QObject>

namespace platform {

// The keyboard of the classic controls, for every window of the program:
// - Enter (Return or the keypad's Enter) presses the push button that has
//   the focus, as Space does; a window's own Enter shortcut (a default
//   button) still answers when the focus is on anything else.
// - Alt+letter goes to the first control, in the window's creation order,
//   whose caption marks that letter with "&": a push button is pressed and
//   the focus stays where it was; a check box or radio button takes the focus
//   and is toggled; a label hands the focus to its buddy. A letter shared by
//   two controls never only moves the focus between them, as Qt's own
//   mnemonics do.
// One instance filters the key events of the whole application.
class ClassicKeys final : public QObject
{
    Q_OBJECT

public:
    // Installs the filter on the application once; later calls do nothing.
    static void Install();

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ClassicKeys(QObject* parent);
};

} // namespace platform
