#pragma once

#include "platform/Form.h"
#include "route/Route.h"

#include <QElapsedTimer>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <span>
#include <thread>
#include <vector>

class Catalogue;
class CSystem_List;
class RouteTarget;
class TTravelForm;

namespace Ui {
class RoutePlanner;
}

// The Route Planner: the stops of a trip, each leg's time and the arrival at
// each stop, the totals, the best order of the stops, and the route drawn
// over the map while the window is shown. The route is kept in route.csv
// after every change.
class TRoutePlanner final : public platform::Form
{
    Q_OBJECT

public:
    // The file the route is kept in, in the working folder, and where a
    // damaged one goes once the player changes the route.
    static constexpr const char* kRouteFile = "route.csv";
    static constexpr const char* kDamagedRouteFile = "route.csv.bad";

    // Reads the catalogue's systems, shares the travel calculator's options
    // and asks target for the selection and the map; all outlive this window.
    TRoutePlanner(Catalogue& catalogue, TTravelForm& travel, RouteTarget& target);
    ~TRoutePlanner() override;

    void FormCreate() override;
    void FormShow() override;
    // Shows the window, or brings it to the front (Ctrl+R).
    void Open();

    void AddSelectedButtonClick();
    void RemoveButtonClick();
    void MoveUpButtonClick();
    void MoveDownButtonClick();
    void BestOrderButtonClick();
    void ClearButtonClick();
    void CopyButtonClick();
    void ReturnToStartCheckBoxClick();
    void HyperDispChange();
    void AstroDispChange();
    void CancelButtonClick();
    void RouteStopsEnter();
    void UndoKeyPress();

    // Stops from the other windows: systems of the catalogue by index.
    void AddSystem(int32_t index);
    void AddSystems(std::span<const int32_t> indexes);
    // A map click hit system index: appended while the window is shown and
    // "Add map clicks" is ticked.
    void MapClick(int32_t index);

    const Route& CurrentRoute() const { return route_; }
    bool OrderingRunning() const { return worker_.joinable(); }

Q_SIGNALS:
    // A Best Order run ended (done or cancelled).
    void orderingFinished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // After every change of the route: the lines, the total, the map and
    // the file.
    void Changed(int32_t selectRow);
    void ShowRoute(int32_t selectRow);
    void ShowOnMap();
    void Save();
    void CatalogueAboutToReload();
    void CatalogueSystemsLoaded();
    void TakeTravelOptions();
    void FinishOrdering(std::vector<int32_t> order);
    void ShowOrderingProgress();
    void SetEditing(bool on);
    int32_t SelectedStop() const;
    void ReportDamagedFile(const QString& text);

    Catalogue& catalogue_;
    const CSystem_List& systems_;
    TTravelForm& travel_;
    RouteTarget& target_;
    std::unique_ptr<Ui::RoutePlanner> ui_;
    Route route_;
    // A route.csv that could not be read stays as it was until the player
    // changes the route; it is then kept as route.csv.bad.
    bool keepDamagedFile_ = false;
    // Best Order beside the event loop, and how it is going.
    std::shared_ptr<BestOrderControl> control_;
    std::jthread worker_;
    QElapsedTimer orderingFor_;
    QTimer progressTimer_;
    // Stops added while Best Order runs, in the order they came.
    std::vector<RouteStop> waitingStops_;
};
