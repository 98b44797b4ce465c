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
// text, and the note of the current one, saved as it is typed. Several
// bookmarks can be selected: "Add to Route" appends their systems, in list
// order, to the Route Planner's route, and Delete removes them. Enter or a
// double-click selects the current bookmark's system in the main window. The
// map marks every bookmark while the window is shown.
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
    void AddToRouteButtonClick();

    // The line of the list at row.
    QString BookmarkLine(int32_t row) const;

Q_SIGNALS:
    // "Add to Route": the catalogue systems of the selected bookmarks, in
    // list order, as stops for the Route Planner.
    void addToRoute(const std::vector<int32_t>& systems);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void Refilter();
    void ShowNote();
    void ShowProblem();
    // The bookmark of the current line, -1 for none.
    int32_t CurrentBookmark() const;
    // The bookmarks of the selected lines, in list order.
    std::vector<int32_t> SelectedBookmarks() const;
    // The selection changed: "Add to Route" is offered while a selected
    // bookmark's system is in the catalogue, and the last word goes.
    void SelectionChange();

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
