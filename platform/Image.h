#pragma once

#include <QImage>
#include <QWidget>

namespace platform {

// An image control: shows its picture at natural size from its top-left
// corner, unscaled and clipped to the control. The picture's pixels can be
// written one by one; Refresh shows the changes.
class Image : public QWidget
{
    Q_OBJECT

public:
    explicit Image(QWidget* parent = nullptr);

    QImage& Picture() { return picture_; }
    const QImage& Picture() const { return picture_; }
    // Takes a copy of the picture (a null image empties the control).
    void SetPicture(const QImage& picture);
    void Refresh();

Q_SIGNALS:
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y);
    // buttons: those held during the movement.
    void MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, int x, int y);
    // delta: the wheel's turn in eighths of a degree, 120 a notch, positive
    // away from the user; touchpads send smaller steps.
    void MouseWheel(int delta, Qt::KeyboardModifiers modifiers, int x, int y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QImage picture_;
};

} // namespace platform
