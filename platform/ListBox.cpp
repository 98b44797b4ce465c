#include "platform/ListBox.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyledItemDelegate>

namespace platform {

namespace {

class FixedHeightDelegate final : public QStyledItemDelegate
{
public:
    FixedHeightDelegate(QObject* parent, const int* height) : QStyledItemDelegate(parent), height_(height) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(*height_);
        return size;
    }

private:
    const int* height_;
};

} // namespace

ListBox::ListBox(QWidget* parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setItemDelegate(new FixedHeightDelegate(this, &itemHeight_));
}

void ListBox::SetItemHeight(int height)
{
    itemHeight_ = height;
    doItemsLayout();
}

bool ListBox::IsSelected(int row) const
{
    const QListWidgetItem* line = item(row);
    return line != nullptr && line->isSelected();
}

void ListBox::Select(int row)
{
    setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
}

QItemSelectionModel::SelectionFlags ListBox::selectionCommand(const QModelIndex& index,
                                                              const QEvent* event) const
{
    // Qt deselects the selected line on Ctrl; a classic single-selection
    // list keeps its line, so the details shown always have a selected line.
    QItemSelectionModel::SelectionFlags command = QAbstractItemView::selectionCommand(index, event);
    if (command & (QItemSelectionModel::Deselect | QItemSelectionModel::Toggle))
        command = QItemSelectionModel::NoUpdate;
    return command;
}

void ListBox::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        QListWidget::mousePressEvent(event);
    else
        event->accept();
    const QPoint at = event->position().toPoint();
    Q_EMIT MouseDown(event->button(), event->modifiers(), at.x(), at.y());
}

void ListBox::keyPressEvent(QKeyEvent* event)
{
    Q_EMIT KeyDown(event->key(), event->modifiers());
    if (!event->text().isEmpty() && event->text().front().isPrint())
        Q_EMIT KeyPress(event->text());
    QListWidget::keyPressEvent(event);
    // A navigation key always leaves a line selected, even when it lands on
    // the line that was current but not selected.
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        if (selectedItems().isEmpty() && currentRow() >= 0)
            Select(currentRow());
        break;
    default:
        break;
    }
}

void ListBox::keyReleaseEvent(QKeyEvent* event)
{
    QListWidget::keyReleaseEvent(event);
    Q_EMIT KeyUp(event->key(), event->modifiers());
}

} // namespace platform
