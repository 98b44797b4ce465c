#pragma once

#include "app/GalaxyMap.h"
#include "bookmarks/BookmarkTarget.h"
#include "find/FindTarget.h"
#include "platform/Form.h"
#include "route/RouteTarget.h"
#include "settings/Unit3.h"

#include <QPoint>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class Catalogue;
class CatalogueRead;
class ConfFile;
class BookmarkMarks;
class FindMarks;
class RouteMarks;
class TUpdateProgress;
class TUpdateSummary;
struct UpdateSummary;
struct CatalogueUpdateResult;
struct DownloadOptions;
namespace Ui {
class TForm1;
}

// The main window: the system list with its details panel, the galaxy map,
// the two map options and the buttons that open the other windows.
class TForm1 final : public platform::Form,
                     public MapOptions,
                     public FindTarget,
                     public BookmarkTarget,
                     public RouteTarget
{
    Q_OBJECT

public:
    // Shows catalogue, which outlives this window, and drives its loads.
    explicit TForm1(Catalogue& catalogue);
    ~TForm1() override;

    // (Re)loads both catalogues: mode 0 from the local files, mode 1 from the
    // data server. Returns once the catalogue is in; the planets of a started
    // reading (mode 0) come once the window has been painted.
    void LoadCatalogue(int32_t mode);
    // A reading of the local files started before the window was made, which
    // the next LoadCatalogue(0) takes instead of reading them again. That
    // load shows the systems and leaves the planets to TakeStartedPlanets, so
    // that the window need not wait for them; any later load takes them first.
    void TakeStartedRead(std::unique_ptr<CatalogueRead> reading);
    void TakeStartedPlanets();
    // Index in Systems of the system hit at map pixel (X, Y), or -1.
    int32_t PickSystemAt(int32_t X, int32_t Y);
    void ShowSelectedSystem();
    // Steps of LoadCatalogue, callable alone so that their cost can be
    // measured on their own: the list of names (on an emptied list), and the
    // map of Systems drawn afresh.
    void FillSystemList();
    // meanwhile, when given, runs while the map is drawn on a thread of its
    // own; it must leave the map and Systems as they are.
    void BuildMap(const std::function<void()>& meanwhile = {});
    // Shows the catalogue's systems afresh: list, total and map.
    void ShowLoadedSystems();

    // The two map options; setting one ticks or unticks its check box, whose
    // click handler changes the option.
    bool ShowClickedSystem() const override;
    void SetShowClickedSystem(bool on) override;
    bool EasyPick() const override;
    void SetEasyPick(bool on) override;

    // What the Find window asks: a system selected as a click on its line
    // selects it, and the marks of its results over the map.
    void GoToSystem(int32_t index) override;
    void ShowFindMarks(std::span<const GalaxyPoint> places) override;
    void ShowCurrentFindResult(int32_t index) override;
    // What the Bookmarks window asks: every bookmark marked on the map while
    // it is shown, else only the selected system's.
    void ShowAllBookmarks(bool all) override;
    // Ctrl+D: bookmarks the system selected in the list, or removes its bookmark.
    void ToggleBookmarkKeyPress();

    // What the Route Planner asks: the selected system, and its route over
    // the map.
    int32_t SelectedSystem() const override;
    void ShowRoute(std::span<const RoutePlace> places, bool roundTrip) override;
    void ShowRouteStops(std::vector<int32_t> systems) override;

    // Handlers.
    void FormCreate() override;
    void TravelCalculatorButtonClick();
    void PrefButtonClick();
    void UpdateButtonClick();
    void AboutButtonClick();
    void GalaxyPicDispMouseMove(Qt::KeyboardModifiers Shift, int X, int Y);
    void GalaxyPicDispMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void AutoSysMapCheckBoxClick();
    void AutoEnlightCheckBoxClick();
    void SystemListMouseDown();
    void SystemListKeyDown();
    void SystemListKeyUp();
    // The map's zoom and pan: the wheel zooms around the pointer, the keys
    // around the map's centre, a drag with the left or middle button moves
    // the view.
    void GalaxyPicDispMouseWheel(int Delta, int X, int Y);
    void ZoomInKeyPress();
    void ZoomOutKeyPress();
    void ZoomResetKeyPress();
    // Ctrl+Shift+U: what the last update changed, for as long as the
    // catalogue it replaced is kept.
    void LastUpdateKeyPress();

    // The catalogue's systems, in name order.
    const CSystem_List& Systems;
    // The catalogue's config.conf, from the window's creation on.
    ConfFile* Config = nullptr;
    // Limits of a web update; the answer limit is taken from config.conf at
    // each update, the time limits can be shortened (tests do).
    DownloadOptions& WebUpdateOptions;
    int16_t AutoEnlight = 0;
    int16_t AutoSysMap = 0;

    // The map, for the windows that mark systems on it.
    GalaxyMap& Map() { return *map_; }
    // Shows the map's picture after the map changed it, with its zoom level.
    void ShowMap();

private:
    // What the window does as the catalogue changes.
    void CatalogueAboutToReload();
    void FinishUpdate(const CatalogueUpdateResult& result);
    // The server's catalogue is much smaller: asks before it replaces ours.
    void AskToReplace(qint64 serverSystems, qint64 localSystems);
    // The summary window, made when first needed.
    TUpdateSummary& Summary();
    void ShowSummaryWindow();
    void ShowSummary(const std::shared_ptr<const UpdateSummary>& summary);
    void UpdateSummaryUndo();
    void UpdateSummarySystemChosen(int32_t id);
    void ShowAddedMarks(bool shown);
    void GalaxyPicDispDrag(int X, int Y);
    void ShowPointerCoordinates(int X, int Y);
    void ZoomMapAround(int32_t level, int X, int Y);
    void OverviewClick(int X, int Y);
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The details panel's star and the map's marks, after the bookmarks or
    // the selection changed.
    void ShowBookmarks();

    // The controls, named as the window's layout names them; tests find them
    // by those names.
    std::unique_ptr<Ui::TForm1> ui_;
    // Draws on the picture of GalaxyPicDisp.
    std::unique_ptr<GalaxyMap> map_;
    // Where the last press or drag movement on the map was.
    QPoint dragFrom_;
    // Whether the last press on the map was on its overview.
    bool onOverview_ = false;
    // Wheel turns not yet a whole notch (touchpads send small steps).
    int wheelRest_ = 0;
    Catalogue& catalogue_;
    // Up while a web update runs; its Cancel cancels the update.
    TUpdateProgress* progress_ = nullptr;
    // Made when the Find window first marks something.
    FindMarks* findMarks_ = nullptr;
    TUpdateSummary* summary_ = nullptr;
    // The systems the last update added, while its summary is shown.
    FindMarks* addedMarks_ = nullptr;
    // The undo's line, to show once the summary of the swapped catalogue is in.
    QString summaryStatus_;
    // Made when a bookmarked system is first to be marked.
    BookmarkMarks* bookmarkMarks_ = nullptr;
    bool allBookmarks_ = false;
    // The system the details panel shows, -1 once the catalogue reloads.
    int32_t shownSystem_ = -1;
    // Made when the Route Planner first shows a route.
    RouteMarks* routeMarks_ = nullptr;
    // The system a press on the map hit, for the Route Planner; -1 for none.
    int32_t pressHit_ = -1;
};

namespace platform {
class Application;
}
// Creates the eight windows in their fixed order into their globals, all
// showing catalogue, which must outlive them.
void CreateKestraneWindows(platform::Application& application, Catalogue& catalogue);

// The entry routine: takes the working folder, creates the windows, loads the
// catalogue and runs the message loop. Returns 0, or 1 when another copy
// holds the folder and could not be brought to the front.
int RunKestrane(int argc, char** argv);
