#include "platform/ListBox.h"

#include <QAbstractListModel>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStringList>
#include <QStyledItemDelegate>

#include <algorithm>
#include <utility>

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

// The lines of a list box: texts it holds, or a count and a function that
// gives a line's text when the view asks for it.
class ListBox::Lines final : public QAbstractListModel
{
public:
    explicit Lines(QObject* parent) : QAbstractListModel(parent) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : count_;
    }

    // The view asks for an index of every line when it lays a long list
    // out: one without the base class's round of virtual calls.
    QModelIndex index(int row, int column = 0, const QModelIndex& parent = QModelIndex()) const override
    {
        if (parent.isValid() || column != 0 || row < 0 || row >= count_)
            return {};
        return createIndex(row, column);
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole && role != Qt::EditRole)
            return {};
        return Text(index.row());
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    }

    QString Text(int row) const
    {
        if (row < 0 || row >= count_)
            return {};
        return lineText_ ? lineText_(row) : held_.at(row);
    }

    void Clear()
    {
        beginResetModel();
        held_.clear();
        lineText_ = nullptr;
        count_ = 0;
        endResetModel();
    }

    void Append(const QString& text)
    {
        if (lineText_) {
            // Lines read on demand become held ones before one is added.
            QStringList texts;
            texts.reserve(count_ + 1);
            for (int row = 0; row < count_; ++row)
                texts.append(lineText_(row));
            held_ = std::move(texts);
            lineText_ = nullptr;
        }
        beginInsertRows(QModelIndex(), count_, count_);
        held_.append(text);
        ++count_;
        endInsertRows();
    }

    void Provide(int count, std::function<QString(int)> lineText)
    {
        beginResetModel();
        held_.clear();
        lineText_ = std::move(lineText);
        count_ = lineText_ ? std::max(count, 0) : 0;
        endResetModel();
    }

private:
    QStringList held_;
    std::function<QString(int)> lineText_;
    int count_ = 0;
};

ListBox::ListBox(QWidget* parent) : QListView(parent), lines_(new Lines(this))
{
    setModel(lines_);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    // Qt lays a list out a line at a time, a few hundredths of a second for
    // a million lines: a long list is laid out in steps between events, so
    // that the window answers meanwhile.
    setLayoutMode(QListView::Batched);
    setBatchSize(kLinesAStep);
    setItemDelegate(new FixedHeightDelegate(this, &itemHeight_));
}

ListBox::~ListBox() = default;

void ListBox::SetItemHeight(int height)
{
    itemHeight_ = height;
    doItemsLayout();
}

void ListBox::clear()
{
    lines_->Clear();
}

void ListBox::addItem(const QString& text)
{
    lines_->Append(text);
}

void ListBox::SetLines(int count, std::function<QString(int)> lineText)
{
    lines_->Provide(count, std::move(lineText));
}

void ListBox::LayOutLines()
{
    executeDelayedItemsLayout();
}

void ListBox::FinishLayout()
{
    const int lines = count();
    if (lines == 0 || visualRect(lines_->index(lines - 1)).isValid())
        return;
    setLayoutMode(QListView::SinglePass);
    doItemsLayout();
    setLayoutMode(QListView::Batched);
}

void ListBox::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    // A line not laid out yet has no place to scroll to.
    if (index.isValid() && !visualRect(index).isValid())
        FinishLayout();
    QListView::scrollTo(index, hint);
}

int ListBox::count() const
{
    return lines_->rowCount();
}

QString ListBox::Text(int row) const
{
    return lines_->Text(row);
}

int ListBox::currentRow() const
{
    return currentIndex().row();
}

QRect ListBox::LineRect(int row) const
{
    const QModelIndex line = lines_->index(row);
    if (line.isValid() && !visualRect(line).isValid())
        const_cast<ListBox*>(this)->FinishLayout();
    return visualRect(line);
}

bool ListBox::IsSelected(int row) const
{
    const QModelIndex line = lines_->index(row);
    return line.isValid() && selectionModel()->isSelected(line);
}

void ListBox::Select(int row)
{
    selectionModel()->setCurrentIndex(lines_->index(row), QItemSelectionModel::ClearAndSelect);
}

void ListBox::AllowSeveral()
{
    setSelectionMode(QAbstractItemView::ExtendedSelection);
}

std::vector<int> ListBox::SelectedRows() const
{
    std::vector<int> rows;
    for (const QItemSelectionRange& range : selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.push_back(row);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

QModelIndex ListBox::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    // Qt's list view takes Left and Right for moves between columns, and a
    // list box has only one.
    if (cursorAction == MoveLeft)
        cursorAction = MoveUp;
    else if (cursorAction == MoveRight)
        cursorAction = MoveDown;
    // Qt's End and Page Down go by the lines laid out so far: a list laid
    // out in steps is laid out whole first, and End goes to its last line.
    if (cursorAction == MoveEnd || cursorAction == MovePageDown)
        FinishLayout();
    if (cursorAction == MoveEnd)
        return lines_->index(count() - 1);
    return QListView::moveCursor(cursorAction, modifiers);
}

QItemSelectionModel::SelectionFlags ListBox::selectionCommand(const QModelIndex& index,
                                                              const QEvent* event) const
{
    // Qt deselects the selected line on Ctrl; a classic single-selection
    // list keeps its line, so the details shown always have a selected line.
    QItemSelectionModel::SelectionFlags command = QAbstractItemView::selectionCommand(index, event);
    if (selectionMode() == QAbstractItemView::SingleSelection &&
        (command & (QItemSelectionModel::Deselect | QItemSelectionModel::Toggle)))
        command = QItemSelectionModel::NoUpdate;
    return command;
}

void ListBox::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        QListView::mousePressEvent(event);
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
    QListView::keyPressEvent(event);
    // A navigation key always leaves a line selected, even when it lands on
    // the line that was current but not selected.
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        if (!selectionModel()->hasSelection() && currentRow() >= 0)
            Select(currentRow());
        break;
    default:
        break;
    }
}

void ListBox::keyReleaseEvent(QKeyEvent* event)
{
    QListView::keyReleaseEvent(event);
    Q_EMIT KeyUp(event->key(), event->modifiers());
}

} // namespace platform
