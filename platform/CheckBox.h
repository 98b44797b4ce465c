#pragma once

#include <QCheckBox>

namespace platform {

// A check box whose Click runs on every change of its state, whether the user
// clicked it or code set it; setting the state it already has runs nothing.
// A click anywhere in the box's rectangle toggles it, not only on the
// indicator or the caption. MouseUp follows any mouse button's release over
// the box, after the box has acted on it.
class CheckBox : public QCheckBox
{
    Q_OBJECT

public:
    explicit CheckBox(QWidget* parent = nullptr);

Q_SIGNALS:
    void Click();
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y);

protected:
    bool hitButton(const QPoint& pos) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

} // namespace platform
