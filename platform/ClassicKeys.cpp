#include "platform/ClassicKeys.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>

namespace platform {

namespace {

bool IsEnter(const QKeyEvent& event)
{
    // The keypad's Enter comes with the keypad modifier.
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    return (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) && modifiers == Qt::NoModifier;
}

// The key of an Alt+character press (Shift allowed: an accelerator letter
// has no case), or 0.
int AcceleratorKey(const QKeyEvent& event)
{
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    const int key = event.key();
    if (modifiers != Qt::AltModifier || key <= Qt::Key_Space || key >= Qt::Key_Escape)
        return 0;
    return key;
}

// The key the "&" of a caption marks (upper case), or 0.
int MarkedKey(const QString& caption)
{
    if (!caption.contains(QLatin1Char('&')))
        return 0;
    const QKeySequence mnemonic = QKeySequence::mnemonic(caption);
    return mnemonic.isEmpty() ? 0 : static_cast<int>(mnemonic[0].key());
}

bool TakesAccelerator(const QWidget* control, int key)
{
    if (const auto* button = qobject_cast<const QAbstractButton*>(control))
        return MarkedKey(button->text()) == key;
    if (const auto* label = qobject_cast<const QLabel*>(control))
        return label->buddy() != nullptr && MarkedKey(label->text()) == key;
    return false;
}

QWidget* FirstTaking(const QWidget* parent, const QWidget* window, int key)
{
    // Depth first in the order of the children lists: the order in which the
    // window's form created its controls.
    for (QObject* child : parent->children()) {
        auto* control = qobject_cast<QWidget*>(child);
        // A window owned by this one (a dialog) has accelerators of its own.
        if (control == nullptr || control->isWindow() || !control->isVisibleTo(window) ||
            !control->isEnabled())
            continue;
        if (TakesAccelerator(control, key))
            return control;
        if (QWidget* inside = FirstTaking(control, window, key))
            return inside;
    }
    return nullptr;
}

// The first control below window, in creation order, that Alt+key goes to,
// or null. Hidden and disabled controls are passed over.
QWidget* AcceleratorTarget(const QWidget* window, int key)
{
    if (window == nullptr)
        return nullptr;
    return FirstTaking(window, window, static_cast<int>(QChar::toUpper(static_cast<char32_t>(key))));
}

void Accelerate(QWidget* target)
{
    if (auto* button = qobject_cast<QAbstractButton*>(target)) {
        // A check box reached by its letter is focused and toggled; a push
        // button is pressed and the focus stays where it is.
        if (button->isCheckable())
            button->setFocus(Qt::ShortcutFocusReason);
        button->click();
    } else if (auto* label = qobject_cast<QLabel*>(target)) {
        label->buddy()->setFocus(Qt::ShortcutFocusReason);
    }
}

} // namespace

ClassicKeys::ClassicKeys(QObject* parent) : QObject(parent) {}

void ClassicKeys::Install()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr ||
        application->findChild<ClassicKeys*>(QString(), Qt::FindDirectChildrenOnly) != nullptr)
        return;
    application->installEventFilter(new ClassicKeys(application));
}

bool ClassicKeys::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr)
        return false;
    const auto& key = static_cast<const QKeyEvent&>(*event);

    QWidget* target = nullptr;
    bool enter = false;
    if (IsEnter(key)) {
        // Only the control with the focus receives the key first: a button
        // further up would be a parent the key travels to, and none is.
        auto* button = qobject_cast<QPushButton*>(widget);
        if (button == nullptr || !button->isEnabled())
            return false;
        target = button;
        enter = true;
    } else if (const int accelerator = AcceleratorKey(key)) {
        target = AcceleratorTarget(widget->window(), accelerator);
        if (target == nullptr)
            return false;
    } else {
        return false;
    }

    // Claiming the shortcut override keeps Qt's shortcuts (its mnemonics, a
    // window's Enter) from taking the key; the key press that follows then
    // does what the classic control does.
    if (type == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    if (enter)
        static_cast<QPushButton*>(target)->click();
    else
        Accelerate(target);
    return true;
}

} // namespace platform
