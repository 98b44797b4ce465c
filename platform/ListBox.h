#pragma once

#include <QListWidget>

namespace platform {

// A single-selection list box with the event timing of a classic list box:
// MouseDown after a left press has moved the selection (other buttons do not
// select), KeyDown and KeyPress before the list acts on a key, KeyUp after.
// The user cannot empty it: Ctrl+click and Ctrl+Space select as without Ctrl.
class ListBox : public QListWidget
{
    Q_OBJECT

public:
    explicit ListBox(QWidget* parent = nullptr);

    // Every line gets this height in pixels.
    void SetItemHeight(int height);

    // The line at row is selected.
    bool IsSelected(int row) const;
    // Makes row the one selected line (and the current one).
    void Select(int row);

Q_SIGNALS:
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y);
    void KeyDown(int key, Qt::KeyboardModifiers modifiers);
    void KeyPress(const QString& text);
    void KeyUp(int key, Qt::KeyboardModifiers modifiers);

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    int itemHeight_ = 13;
};

} // namespace platform
