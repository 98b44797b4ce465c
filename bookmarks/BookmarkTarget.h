#pragma once

#include <cstdint>

// What the Bookmarks window asks of the window that shows the catalogue.
class BookmarkTarget
{
public:
    // Selects system index of the list as a click on its line would.
    virtual void GoToSystem(int32_t index) = 0;
    // Marks every bookmarked system on the map (the window is shown), or
    // only the selected one when it is bookmarked (the window is hidden).
    virtual void ShowAllBookmarks(bool all) = 0;

protected:
    ~BookmarkTarget() = default;
};
