#pragma once

#include <QListView>

#include <functional>
#include <vector>

class QAbstractListModel;

namespace platform {

// A single-selection list box with the event timing of a classic list box:
// MouseDown after a left press has moved the selection (other buttons do not
// select), KeyDown and KeyPress before the list acts on a key, KeyUp after.
// The user cannot empty it: Ctrl+click and Ctrl+Space select as without Ctrl.
// Its one column takes Left as Up and Right as Down. AllowSeveral makes it a
// list of several selected lines, as a classic extended-selection list box:
// Shift extends the selection from the anchor, Ctrl+click and Ctrl+Space
// add or take away a line.
//
// Its lines are either held by the list (addItem) or read on demand from the
// caller's data (SetLines), so that a list of a million lines costs no copy
// of its texts: only the lines on screen, or searched by type-ahead, are asked
// for.
class ListBox : public QListView
{
    Q_OBJECT

public:
    explicit ListBox(QWidget* parent = nullptr);
    ~ListBox() override;

    // Every line gets this height in pixels.
    void SetItemHeight(int height);

    // Removes every line; no line is selected or current afterwards.
    void clear();
    // Appends a line holding text.
    void addItem(const QString& text);
    // Replaces every line by count lines whose texts lineText gives by row
    // whenever they are needed; it must answer for 0 <= row < count until the
    // next clear or SetLines.
    void SetLines(int count, std::function<QString(int)> lineText);
    // Lays out lines that changed now rather than when control returns to
    // the event loop: the first kLinesAStep of them, the rest in steps
    // between events. Whatever needs a line not laid out yet (its
    // rectangle, End, scrolling to it) lays the whole list out first.
    void LayOutLines();
    static constexpr int kLinesAStep = 16384;

    int count() const;
    // The text of the line at row.
    QString Text(int row) const;
    // The row of the current line, -1 when there is none.
    int currentRow() const;
    // The rectangle of the line at row in the viewport.
    QRect LineRect(int row) const;
    // The line at row is selected.
    bool IsSelected(int row) const;
    // Makes row the one selected line (and the current one).
    void Select(int row);
    // Lets the user select several lines (see above).
    void AllowSeveral();
    // The rows of the selected lines, in list order.
    std::vector<int> SelectedRows() const;

    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

Q_SIGNALS:
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y);
    void KeyDown(int key, Qt::KeyboardModifiers modifiers);
    void KeyPress(const QString& text);
    void KeyUp(int key, Qt::KeyboardModifiers modifiers);

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    class Lines;

    // Lays out at once the lines a step-by-step layout has not reached.
    void FinishLayout();

    Lines* lines_;
    int itemHeight_ = 13;
};

} // namespace platform
