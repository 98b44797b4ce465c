#pragma once

#include "bookmarks/BookmarkTarget.h"
#include "platform/Form.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class BookmarkList;
class Catalogue;
class QWidget;

namespace Ui {
class BookmarkForm;
}

// The Bookmarks window: the bookmarks whose name or note holds the filter
// text, and the note of the selected one, saved as it is typed. Enter or a
// double-click selects the bookmark's system in the main window, Delete
// removes the bookmark. The map marks every bookmark while it is shown.
class TBookmarkForm final : public platform::Form
{
    Q_OBJECT

public:
    TBookmarkForm(Catalogue& catalogue, BookmarkTarget& target);
    ~TBookmarkForm() override;

    // Shows the window, or brings it to the front, with its filter focused (Ctrl+B).
    void Open();
    void FormShow() override;

    void BookmarkFilterChange();
    void BookmarkListEnter();
    void BookmarkListDelete();
    void BookmarkNoteChange();

    // The line of the list at row.
    QString BookmarkLine(int32_t row) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void Refilter();
    void ShowNote();
    void ShowProblem();
    // The bookmark of the current line, -1 for none.
    int32_t CurrentBookmark() const;

    BookmarkList& bookmarks_;
    BookmarkTarget& target_;
    std::unique_ptr<Ui::BookmarkForm> ui_;
    // Positions of the bookmarks the list shows, line by line.
    std::vector<int32_t> shown_;
    // The needle shown_ was filtered with; while the bookmarks stay as they
    // were, a needle that holds it only narrows shown_.
    std::string shownNeedle_;
    bool shownStale_ = true;
    // The bookmark whose note the editor shows, -1 for none.
    int32_t noteOf_ = -1;
    bool showingNote_ = false;
};

// Ctrl+D: bookmarks catalogue system index, or removes its bookmark, asking
// first (in a box over parent) when its note is not empty.
void ToggleBookmark(QWidget* parent, BookmarkList& bookmarks, int32_t system);
