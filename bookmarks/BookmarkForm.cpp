/*
 * Lists a catalogue's bookmarks under a text filter, with an editable note for the current one,
 * and toggles a single system's bookmark on request. A list row is an index into shown_, which
 * holds positions in the bookmark list, so the actions on rows translate through it first. New
 * filter text, or a change in the bookmark list while the window is visible, leads to Refilter,
 * which rebuilds shown_, restores the current row and refreshes the note. Note edits go to the
 * bookmark list as they are typed, and hiding the window saves them.
 */
#include "bookmarks/BookmarkForm.h"
// The generated form names its widget like the window's global.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#include "ui_BookmarkForm.h"
#pragma GCC diagnostic pop

#include "platform/Application.h"
#include "platform/Caption.h"
#include "platform/ListBox.h"
#include "platform/Text.h"
#include "store/BookmarkList.h"
#include "store/Catalogue.h"

#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStringList>

#include <algorithm>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace {

// Asks before notes go with their bookmarks; true to remove.
bool MayRemove(QWidget* parent, const BookmarkList& bookmarks, std::span<const int32_t> positions)
{
    const auto notes = std::count_if(positions.begin(), positions.end(),
                                     [&](int32_t position) { return !bookmarks.At(position).note.empty(); });
    // Bookmarks without notes go without a question.
    if (notes == 0)
        return true;
    QString question;
    const auto count = static_cast<int32_t>(positions.size());
    // Past the early return at least one note exists, so a single bookmark must be the one with
    // the note. With 3 selected and 1 note, the last branch asks "Remove the 3 selected bookmarks?
    // 1 of them has a note."
    if (count == 1)
        question = QStringLiteral("Remove the bookmark of ") +
                   QString::fromStdString(bookmarks.At(positions[0]).name) + QStringLiteral(" and its note?");
    else if (notes == count)
        question = QStringLiteral("Remove the ") + platform::DecimalCaption(count) +
                   QStringLiteral(" selected bookmarks and their notes?");
    else
        question =
            QStringLiteral("Remove the ") + platform::DecimalCaption(count) +
            QStringLiteral(" selected bookmarks? ") + platform::DecimalCaption(static_cast<int32_t>(notes)) +
            (notes == 1 ? QStringLiteral(" of them has a note.") : QStringLiteral(" of them have notes."));
    QMessageBox box(QMessageBox::Question, QStringLiteral("Bookmarks"), question,
                    QMessageBox::Yes | QMessageBox::No, parent);
    // Enter confirms the removal; Escape counts as No.
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

void RemoveAsking(QWidget* parent, BookmarkList& bookmarks, std::span<const int32_t> positions)
{
    if (positions.empty())
        return;
    // Checked before asking, so that nobody confirms a removal that cannot be carried out.
    if (bookmarks.ReadOnly()) {
        platform::ReportException(bookmarks.Problem());
        return;
    }
    if (MayRemove(parent, bookmarks, positions))
        bookmarks.Remove(positions);
}

// How many bookmarks, in words.
QString BookmarkCount(std::size_t count)
{
    return platform::DecimalCaption(static_cast<int32_t>(count)) +
           (count == 1 ? QStringLiteral(" bookmark") : QStringLiteral(" bookmarks"));
}

} // namespace

void ToggleBookmark(QWidget* parent, BookmarkList& bookmarks, int32_t system)
{
    if (system < 0)
        return;
    // Whether the system has a bookmark is known once the file is in.
    bookmarks.WaitForLoad();
    const int32_t position = bookmarks.OfSystem(system);
    if (position >= 0) {
        // The span covers the local variable, which outlives the call.
        RemoveAsking(parent, bookmarks, std::span<const int32_t>(&position, 1));
        return;
    }
    if (bookmarks.ReadOnly())
        platform::ReportException(bookmarks.Problem());
    else
        bookmarks.Add(system);
}

TBookmarkForm::TBookmarkForm(Catalogue& catalogue, BookmarkTarget& target)
    : bookmarks_(catalogue.Bookmarks()), target_(target), ui_(std::make_unique<Ui::BookmarkForm>())
{
    ui_->setupUi(this);
    SetTitle(QStringLiteral("Bookmarks"));
    PlaceAt(900, 440);
    FixSize();
    SetStayOnTop();
    ui_->BookmarkList->SetItemHeight(13);

    connect(ui_->BookmarkFilter, &QLineEdit::textChanged, this, &TBookmarkForm::BookmarkFilterChange);
    connect(ui_->BookmarkList, &QAbstractItemView::doubleClicked, this, &TBookmarkForm::BookmarkListEnter);
    connect(ui_->BookmarkList, &platform::ListBox::KeyDown, this, [this](int key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            BookmarkListEnter();
        else if (key == Qt::Key_Delete)
            BookmarkListDelete();
    });
    ui_->BookmarkList->AllowSeveral();
    // With several rows selectable, the current row decides whose note is shown, while the
    // selection decides what Delete and the route button act on. Hence two separate signals.
    connect(ui_->BookmarkList->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TBookmarkForm::ShowNote);
    connect(ui_->BookmarkList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TBookmarkForm::SelectionChange);
    connect(ui_->AddToRouteButton, &QPushButton::clicked, this, &TBookmarkForm::AddToRouteButtonClick);
    connect(ui_->BookmarkNote, &QPlainTextEdit::textChanged, this, &TBookmarkForm::BookmarkNoteChange);
    // Ctrl+B here too: back to the filter.
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_B), this), &QShortcut::activated, this,
            &TBookmarkForm::Open);
    // A change can shift positions, so the next Refilter must search the whole list instead of
    // narrowing shown_. A hidden window only records this, and FormShow refilters later.
    connect(&bookmarks_, &BookmarkList::changed, this, [this] {
        shownStale_ = true;
        if (isVisible())
            Refilter();
    });
    connect(&bookmarks_, &BookmarkList::problem, this, &TBookmarkForm::ShowProblem);
}

// Defined here because deleting ui_ needs the complete Ui::BookmarkForm.
TBookmarkForm::~TBookmarkForm() = default;

// Also runs from the shortcut while the window is already up, so it sets the focus itself.
// Selecting the old filter text lets typing replace it.
void TBookmarkForm::Open()
{
    bookmarks_.WaitForLoad();
    Show();
    ui_->BookmarkFilter->setFocus(Qt::ShortcutFocusReason);
    ui_->BookmarkFilter->selectAll();
}

// Catches up with changes made while the window was hidden. The target shows all bookmarks from
// here until hideEvent turns that off.
void TBookmarkForm::FormShow()
{
    Refilter();
    ShowProblem();
    ui_->BookmarkFilter->setFocus(Qt::ShortcutFocusReason);
    target_.ShowAllBookmarks(true);
}

void TBookmarkForm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        Hide();
        return;
    }
    platform::Form::keyPressEvent(event);
}

// Saving here covers Escape and other ways of hiding the window alike.
void TBookmarkForm::hideEvent(QHideEvent* event)
{
    platform::Form::hideEvent(event);
    bookmarks_.SaveNow();
    target_.ShowAllBookmarks(false);
}

void TBookmarkForm::BookmarkFilterChange()
{
    Refilter();
}

void TBookmarkForm::Refilter()
{
    // Read before shown_ is rewritten, because the row means something only against the old
    // contents.
    const int32_t current = CurrentBookmark();
    std::string needle = BookmarkList::FilterNeedle(ui_->BookmarkFilter->text().toStdString());
    // A needle that contains the previous one can only match bookmarks already in shown_, so those
    // are narrowed: "sol" after "so" refines, "s" after "so" filters afresh.
    if (!shownStale_ && needle.find(shownNeedle_) != std::string::npos)
        bookmarks_.Refine(needle, shown_);
    else
        bookmarks_.Filter(needle, shown_);
    shownNeedle_ = std::move(needle);
    shownStale_ = false;
    ui_->BookmarkList->SetLines(static_cast<int>(shown_.size()),
                                [this](int row) { return BookmarkLine(row); });
    // With no row to select, the note and the route button are brought up to date directly.
    if (shown_.empty()) {
        ShowNote();
        SelectionChange();
        return;
    }
    // The same bookmark stays picked while it is listed.
    const auto at = std::lower_bound(shown_.begin(), shown_.end(), current);
    // The binary search relies on shown_ being in ascending order. With shown_ {2, 5, 9}, current
    // 5 gives row 1; current 6 stops at 9, which differs, so row 0 is picked.
    const bool kept = current >= 0 && at != shown_.end() && *at == current;
    ui_->BookmarkList->Select(kept ? static_cast<int>(at - shown_.begin()) : 0);
    // Called explicitly because the row number may stay the same while another bookmark now stands
    // behind it.
    ShowNote();
}

QString TBookmarkForm::BookmarkLine(int32_t row) const
{
    if (row < 0 || static_cast<std::size_t>(row) >= shown_.size())
        return {};
    const Bookmark& bookmark = bookmarks_.At(shown_[static_cast<std::size_t>(row)]);
    QString line = QString::fromStdString(bookmark.name) + QStringLiteral(" (") +
                   platform::DecimalCaption(bookmark.x) + QStringLiteral(" , ") +
                   platform::DecimalCaption(bookmark.y) + QStringLiteral(")");
    if (bookmark.system < 0)
        line += QStringLiteral(" (not in the catalogue)");
    // Only the note's first line is shown: "Fuel\nCheap" adds "Fuel". Without a line break, end is
    // npos and substr takes the whole note. A note that starts with a break adds nothing.
    const std::size_t end = bookmark.note.find_first_of("\r\n");
    if (!bookmark.note.empty() && end != 0)
        line += QStringLiteral(" \u2014 ") + QString::fromStdString(bookmark.note.substr(0, end));
    return line;
}

// Gives a position in the bookmark list, not a row, or -1 when no valid row is current.
int32_t TBookmarkForm::CurrentBookmark() const
{
    const int row = ui_->BookmarkList->currentRow();
    if (row < 0 || static_cast<std::size_t>(row) >= shown_.size())
        return -1;
    return shown_[static_cast<std::size_t>(row)];
}

// Returns its own copy of the positions, so a Refilter during a removal cannot alter them.
std::vector<int32_t> TBookmarkForm::SelectedBookmarks() const
{
    std::vector<int32_t> positions;
    for (const int row : ui_->BookmarkList->SelectedRows())
        if (row >= 0 && static_cast<std::size_t>(row) < shown_.size())
            positions.push_back(shown_[static_cast<std::size_t>(row)]);
    return positions;
}

void TBookmarkForm::SelectionChange()
{
    const std::vector<int32_t> selected = SelectedBookmarks();
    // One selected bookmark with a system is enough; AddToRouteButtonClick reports the others.
    ui_->AddToRouteButton->setEnabled(std::any_of(selected.begin(), selected.end(), [this](int32_t position) {
        return bookmarks_.At(position).system >= 0;
    }));
    // The last status message described an earlier selection.
    platform::SetCaption(ui_->BookmarkStatus, QString());
}

void TBookmarkForm::ShowNote()
{
    const int32_t position = CurrentBookmark();
    const QString note = position >= 0 ? QString::fromStdString(bookmarks_.At(position).note) : QString();
    // Setting the text resets the cursor and the undo history, so matching text is left alone.
    if (position != noteOf_ || note != ui_->BookmarkNote->toPlainText()) {
        // While the text is replaced, noteOf_ still names the previous bookmark. Without the flag,
        // BookmarkNoteChange would store the new text as that bookmark's note.
        showingNote_ = true;
        ui_->BookmarkNote->setPlainText(note);
        showingNote_ = false;
    }
    noteOf_ = position;
    ui_->BookmarkNote->setEnabled(position >= 0);
    ui_->BookmarkNote->setReadOnly(bookmarks_.ReadOnly());
}

void TBookmarkForm::ShowProblem()
{
    platform::SetCaption(ui_->BookmarkProblem, bookmarks_.Problem());
    ui_->BookmarkNote->setReadOnly(bookmarks_.ReadOnly());
}

void TBookmarkForm::BookmarkNoteChange()
{
    if (showingNote_ || noteOf_ < 0)
        return;
    QString refusal;
    if (bookmarks_.SetNote(noteOf_, ui_->BookmarkNote->toPlainText().toStdString(), &refusal)) {
        // The line shows the note's first line.
        ui_->BookmarkList->viewport()->update();
        return;
    }
    // A refused edit is replaced by the stored note, under the flag so that this is not taken for
    // another edit.
    showingNote_ = true;
    ui_->BookmarkNote->setPlainText(QString::fromStdString(bookmarks_.At(noteOf_).note));
    showingNote_ = false;
    platform::ReportException(refusal);
}

void TBookmarkForm::BookmarkListEnter()
{
    const int32_t position = CurrentBookmark();
    if (position >= 0 && bookmarks_.At(position).system >= 0)
        target_.GoToSystem(bookmarks_.At(position).system);
}

void TBookmarkForm::BookmarkListDelete()
{
    // The temporary vector lives until the call returns, so the span over it stays valid.
    RemoveAsking(this, bookmarks_, SelectedBookmarks());
}

void TBookmarkForm::AddToRouteButtonClick()
{
    // A bookmark whose system has left the catalogue has no place to go to.
    std::vector<int32_t> systems;
    QStringList gone;
    for (const int32_t position : SelectedBookmarks()) {
        const Bookmark& bookmark = bookmarks_.At(position);
        if (bookmark.system >= 0)
            systems.push_back(bookmark.system);
        else
            gone << QString::fromStdString(bookmark.name);
    }
    // With three selected and one of them, Vega, gone, this reads "2 bookmarks added to the route.
    // Vega is not in the catalogue and cannot be added."
    QStringList status;
    if (!systems.empty()) {
        Q_EMIT addToRoute(systems);
        status << BookmarkCount(systems.size()) + QStringLiteral(" added to the route.");
    }
    if (gone.size() == 1)
        status << gone.front() + QStringLiteral(" is not in the catalogue and cannot be added.");
    else if (!gone.empty())
        status << BookmarkCount(static_cast<std::size_t>(gone.size())) +
                      QStringLiteral(" are not in the catalogue and cannot be added.");
    platform::SetCaption(ui_->BookmarkStatus, status.join(QLatin1Char(' ')));
}
