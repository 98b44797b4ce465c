/*
 * Keeps a list of stops, its total line, the map and route.csv in step with route_. Clicks, keys,
 * stops sent by other windows and new travel options alter route_, and Changed then redraws and
 * saves it. Best Order works on copies in a second thread and posts its result back to the
 * window's thread, so route_ is not touched by the worker. Until FinishOrdering joins that thread,
 * OrderingRunning is true: removing, moving, clearing and undoing do nothing, and added stops wait
 * in waitingStops_. FormCreate has to come before any edit, because it reads the file that Save
 * overwrites.
 */
#include "route/RoutePlanner.h"
// The generated form names its widget like the window's global.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#include "ui_RoutePlanner.h"
#pragma GCC diagnostic pop

#include "catalogue/CSystem.h"
#include "common/ReadNumber.h"
#include "platform/Application.h"
#include "platform/Caption.h"
#include "platform/ListBox.h"
#include "platform/Text.h"
#include "route/RouteFile.h"
#include "route/RouteTarget.h"
#include "store/Catalogue.h"
#include "travel/TravelTime.h"
#include "travel/myTrabelForm.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

namespace {

// Both the change handlers and TakeTravelOptions read the boxes through this, so texts that give
// the same number count as equal.
int32_t BoxNumber(const QLineEdit* box)
{
    return ReadNumber(platform::ToAnsi(box->text()).c_str(), NumberOverflow::Saturate);
}

// A Best Order that runs past this shows its progress and a Cancel.
constexpr int kQuietOrderingMs = 200;

} // namespace

// systems_ is bound once here and matched against again after a reload, so the catalogue has to
// keep the same list object.
TRoutePlanner::TRoutePlanner(Catalogue& catalogue, TTravelForm& travel, RouteTarget& target)
    : catalogue_(catalogue), systems_(catalogue.Systems()), travel_(travel), target_(target),
      ui_(std::make_unique<Ui::RoutePlanner>())
{
    ui_->setupUi(this);
    SetTitle(QStringLiteral("Route Planner"));
    PlaceAt(330, 160);
    FixSize();
    SetStayOnTop();
    ui_->RouteStops->SetItemHeight(13);

    connect(ui_->AddSelectedButton, &QPushButton::clicked, this, &TRoutePlanner::AddSelectedButtonClick);
    connect(ui_->RemoveButton, &QPushButton::clicked, this, &TRoutePlanner::RemoveButtonClick);
    connect(ui_->MoveUpButton, &QPushButton::clicked, this, &TRoutePlanner::MoveUpButtonClick);
    connect(ui_->MoveDownButton, &QPushButton::clicked, this, &TRoutePlanner::MoveDownButtonClick);
    connect(ui_->BestOrderButton, &QPushButton::clicked, this, &TRoutePlanner::BestOrderButtonClick);
    connect(ui_->ClearButton, &QPushButton::clicked, this, &TRoutePlanner::ClearButtonClick);
    connect(ui_->CopyButton, &QPushButton::clicked, this, &TRoutePlanner::CopyButtonClick);
    connect(ui_->CancelButton, &QPushButton::clicked, this, &TRoutePlanner::CancelButtonClick);
    connect(ui_->ReturnToStartCheckBox, &QCheckBox::clicked, this,
            &TRoutePlanner::ReturnToStartCheckBoxClick);
    // textChanged also fires for text set by code. A box written by TakeTravelOptions can thus
    // come back to its handler, which stops there because the value already equals the
    // calculator's.
    connect(ui_->HyperDisp, &QLineEdit::textChanged, this, &TRoutePlanner::HyperDispChange);
    connect(ui_->AstroDisp, &QLineEdit::textChanged, this, &TRoutePlanner::AstroDispChange);
    connect(ui_->RouteStops, &QAbstractItemView::doubleClicked, this, &TRoutePlanner::RouteStopsEnter);
    ui_->RouteStops->installEventFilter(this);
    auto* undo = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), this);
    connect(undo, &QShortcut::activated, this, &TRoutePlanner::UndoKeyPress);

    connect(&travel_, &TTravelForm::optionsChanged, this, &TRoutePlanner::TakeTravelOptions);
    connect(&catalogue_, &Catalogue::aboutToReload, this, &TRoutePlanner::CatalogueAboutToReload);
    connect(&catalogue_, &Catalogue::systemsLoaded, this, &TRoutePlanner::CatalogueSystemsLoaded);

    // Runs only during a Best Order. At 50 ms a tick and 200 ms of quiet, the bar appears at about
    // the fourth or fifth tick.
    progressTimer_.setInterval(50);
    connect(&progressTimer_, &QTimer::timeout, this, &TRoutePlanner::ShowOrderingProgress);
}

// The worker uses this object to post its result, so it must end before the members go. Cancelling
// first keeps the join from waiting for a whole search; a result already posted is dropped by Qt
// with its receiver.
TRoutePlanner::~TRoutePlanner()
{
    if (control_)
        control_->cancel = true;
    if (worker_.joinable())
        worker_.join();
}

void TRoutePlanner::FormCreate()
{
    // Comes while route_ is still empty: with no stops it does not reach Changed, which would save
    // over route.csv before it is read.
    TakeTravelOptions();
    const RouteRead read = ReadRouteFile(kRouteFile);
    if (!read.ok) {
        keepDamagedFile_ = true;
        QString where = read.line > 0
                            ? QStringLiteral(" (line ") + QString::number(read.line) + QStringLiteral(")")
                            : QString();
        const QString text = QStringLiteral("The route in route.csv could not be read") + where +
                             QStringLiteral(": ") + QString::fromUtf8(read.reason) +
                             QStringLiteral(".\nThe file is left as it is; the Route Planner starts empty.");
        // Once the program runs, not in the middle of its start.
        QTimer::singleShot(0, this, [this, text] { ReportDamagedFile(text); });
    }
    route_.Load(read.stops);
    route_.Match(systems_);
    // Reading is no change of the route, so this shows it without Changed and its save.
    ShowRoute(-1);
}

void TRoutePlanner::ReportDamagedFile(const QString& text)
{
    platform::ReportException(text);
}

// ShowOnMap draws nothing while the window is hidden, so changes made meanwhile reach the map
// here.
void TRoutePlanner::FormShow()
{
    ShowOnMap();
}

void TRoutePlanner::Open()
{
    Show();
    activateWindow();
    // With the focus in the list, the keys handled in eventFilter work at once.
    ui_->RouteStops->setFocus(Qt::ShortcutFocusReason);
}

void TRoutePlanner::keyPressEvent(QKeyEvent* event)
{
    // Escape with a modifier goes on to the base class. Hiding does not cancel a Best Order that
    // is running.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        Hide();
        return;
    }
    platform::Form::keyPressEvent(event);
}

void TRoutePlanner::hideEvent(QHideEvent* event)
{
    platform::Form::hideEvent(event);
    target_.ShowRoute({}, false);
    target_.ShowRouteStops({});
}

bool TRoutePlanner::eventFilter(QObject* watched, QEvent* event)
{
    // The list's own keys: Delete, Ctrl+Up, Ctrl+Down and Enter act on the
    // selected stop before the list moves its cursor.
    if (watched == ui_->RouteStops && event->type() == QEvent::KeyPress && ui_->RouteStops->isEnabled()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool control = (key->modifiers() & Qt::ControlModifier) != 0;
        if (key->key() == Qt::Key_Delete) {
            RemoveButtonClick();
            // Returning true keeps the key from the list even when no stop was selected and
            // nothing was removed.
            return true;
        }
        if (control && key->key() == Qt::Key_Up) {
            MoveUpButtonClick();
            return true;
        }
        if (control && key->key() == Qt::Key_Down) {
            MoveDownButtonClick();
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            RouteStopsEnter();
            return true;
        }
    }
    return platform::Form::eventFilter(watched, event);
}

int32_t TRoutePlanner::SelectedStop() const
{
    // A list can have a current row that is not selected; such a row, or one past the end of the
    // route, counts as no stop.
    const int row = ui_->RouteStops->currentRow();
    return row >= 0 && row < route_.Count() && ui_->RouteStops->IsSelected(row) ? row : -1;
}

void TRoutePlanner::AddSelectedButtonClick()
{
    const int32_t index = target_.SelectedSystem();
    if (index >= 0)
        AddSystem(index);
}

void TRoutePlanner::AddSystem(int32_t index)
{
    AddSystems(std::span<const int32_t>(&index, 1));
}

// Indexes outside the catalogue are skipped: with 10 systems, {3, -1, 10} adds only system 3. When
// none is left, nothing is redrawn or saved.
void TRoutePlanner::AddSystems(std::span<const int32_t> indexes)
{
    std::vector<RouteStop> stops;
    stops.reserve(indexes.size());
    for (const int32_t index : indexes)
        if (index >= 0 && index < systems_.GetCount())
            stops.push_back(StopOf(systems_, index));
    if (stops.empty())
        return;
    // Stops sent from Find, the bookmarks or the map while Best Order runs
    // join the route behind the ordered stops once it ends.
    if (OrderingRunning()) {
        waitingStops_.insert(waitingStops_.end(), stops.begin(), stops.end());
        return;
    }
    route_.Add(stops);
    Changed(route_.Count() - 1);
}

void TRoutePlanner::MapClick(int32_t index)
{
    if (isVisible() && ui_->AddMapClicksCheckBox->isChecked())
        AddSystem(index);
}

void TRoutePlanner::RemoveButtonClick()
{
    const int32_t stop = SelectedStop();
    if (stop < 0 || OrderingRunning())
        return;
    route_.Remove(stop);
    // The selection stays on the same row, now the next stop, or steps back at the end. Of 5
    // stops, removing row 1 selects row 1, removing row 4 selects min(4, 3) = 3; removing the sole
    // stop gives -1, none.
    Changed(std::min(stop, route_.Count() - 1));
}

void TRoutePlanner::MoveUpButtonClick()
{
    const int32_t stop = SelectedStop();
    // The first stop asks for place -1, and no selection for place -2; Move has to refuse both by
    // returning false.
    if (!OrderingRunning() && route_.Move(stop, stop - 1))
        Changed(stop - 1);
}

void TRoutePlanner::MoveDownButtonClick()
{
    const int32_t stop = SelectedStop();
    // Without the test for -1, no selection would ask Move to go from -1 to 0, and 0 is a real
    // place.
    if (!OrderingRunning() && stop >= 0 && route_.Move(stop, stop + 1))
        Changed(stop + 1);
}

void TRoutePlanner::ClearButtonClick()
{
    if (OrderingRunning() || route_.Count() == 0)
        return;
    route_.Clear();
    Changed(-1);
}

void TRoutePlanner::UndoKeyPress()
{
    if (OrderingRunning() || !route_.Undo())
        return;
    // The step may predate a reload of the catalogue.
    route_.Match(systems_);
    // SelectedStop checks the old row against the restored route, so a row past its new end
    // selects nothing.
    Changed(SelectedStop());
}

void TRoutePlanner::ReturnToStartCheckBoxClick()
{
    route_.SetReturnToStart(ui_->ReturnToStartCheckBox->isChecked());
    // Redraws without saving; FormCreate takes only the stops back from the file. The box is
    // disabled during a Best Order, which works with the setting it copied at its start.
    ShowRoute(SelectedStop());
}

void TRoutePlanner::CopyButtonClick()
{
    QGuiApplication::clipboard()->setText(QString::fromUtf8(RouteTsv(route_)));
}

void TRoutePlanner::RouteStopsEnter()
{
    const int32_t stop = SelectedStop();
    if (stop < 0)
        return;
    // A stop not found in the catalogue has index -1, and there is no system to go to.
    const int32_t index = route_.Stops()[static_cast<std::size_t>(stop)].index;
    if (index >= 0)
        target_.GoToSystem(index);
}

void TRoutePlanner::HyperDispChange()
{
    // The calculator takes the value by its own rule and tells both windows.
    const int32_t v = BoxNumber(ui_->HyperDisp);
    // A refused value changes nothing and leaves the text as typed. The test for a different value
    // also ends the round trip when the calculator's signal comes back.
    if (AcceptsHyperspeed(v) && v != travel_.Hyperspeed)
        travel_.TypeHyperspeed(v);
}

void TRoutePlanner::AstroDispChange()
{
    const int32_t v = BoxNumber(ui_->AstroDisp);
    if (AcceptsAstronavigation(v) && v != travel_.Astronavigation)
        travel_.TypeAstronavigation(v);
}

void TRoutePlanner::TakeTravelOptions()
{
    // A box shows a value taken in the other window; while the value stays,
    // it keeps what the player typed, refused or not.
    const TravelOptions was = route_.Options();
    // When the new value was typed here, the box already reads as that number and is not rewritten
    // under the cursor.
    if (travel_.Hyperspeed != was.hyperspeed && BoxNumber(ui_->HyperDisp) != travel_.Hyperspeed)
        platform::SetBoxText(ui_->HyperDisp, platform::DecimalCaption(travel_.Hyperspeed));
    if (travel_.Astronavigation != was.astronavigation &&
        BoxNumber(ui_->AstroDisp) != travel_.Astronavigation)
        platform::SetBoxText(ui_->AstroDisp, platform::DecimalCaption(travel_.Astronavigation));
    const TravelOptions options{travel_.Hyperspeed, travel_.Astronavigation};
    // A signal that leaves both values as they were ends here, without a redraw or a save.
    if (options.hyperspeed == route_.Options().hyperspeed &&
        options.astronavigation == route_.Options().astronavigation)
        return;
    route_.SetOptions(options);
    // The legs' times are in the file.
    if (route_.Count() > 0)
        Changed(SelectedStop());
}

void TRoutePlanner::CatalogueAboutToReload()
{
    // An index is a position in the list, and after the reload it may mean another system. The
    // waiting stops are not in route_ yet, so they are reset separately.
    route_.ForgetCatalogue();
    for (RouteStop& stop : waitingStops_)
        stop.index = -1;
    ShowRoute(SelectedStop());
}

void TRoutePlanner::CatalogueSystemsLoaded()
{
    // Match stands first so that it runs in both cases. A reload is not the player's change: while
    // a damaged file is kept, Changed would make Save move it away.
    if (route_.Match(systems_) && !keepDamagedFile_)
        Changed(SelectedStop());
    else
        ShowRoute(SelectedStop());
}

void TRoutePlanner::Changed(int32_t selectRow)
{
    // Shown first, so the window is up to date even if Save reports an error.
    ShowRoute(selectRow);
    Save();
}

void TRoutePlanner::ShowRoute(int32_t selectRow)
{
    // The function reads route_ at the time it is called, so it tests the row again in case the
    // route has become shorter.
    ui_->RouteStops->SetLines(route_.Count(), [this](int row) {
        return row < route_.Count() ? platform::FromAnsi(route_.Line(row)) : QString();
    });
    if (selectRow >= 0 && selectRow < route_.Count()) {
        ui_->RouteStops->Select(selectRow);
        ui_->RouteStops->scrollTo(ui_->RouteStops->model()->index(selectRow, 0));
    }
    platform::SetCaption(ui_->RouteTotal, platform::FromAnsi(route_.TotalLine()));
    ShowOnMap();
}

void TRoutePlanner::ShowOnMap()
{
    if (!isVisible() || route_.Count() == 0) {
        target_.ShowRoute({}, false);
        target_.ShowRouteStops({});
        return;
    }
    const std::vector<RoutePlace> places = route_.Places();
    // The target gets a view of a local vector and has to copy whatever it needs after this call.
    target_.ShowRoute(places, route_.ReturnToStart());
    std::vector<int32_t> systems;
    // Indexes 4, -1, 9 give {4, 9}: a stop missing from the catalogue keeps its place on the drawn
    // route but names no system.
    for (const RouteStop& stop : route_.Stops())
        if (stop.index >= 0)
            systems.push_back(stop.index);
    target_.ShowRouteStops(std::move(systems));
}

void TRoutePlanner::Save()
{
    if (keepDamagedFile_) {
        // The player changed the route: the damaged file stays beside it.
        if (std::rename(kRouteFile, kDamagedRouteFile) != 0) {
            platform::ReportException(
                QStringLiteral("route.csv could not be kept as route.csv.bad; the route "
                               "is not saved until it can be."));
            return;
        }
        keepDamagedFile_ = false;
    }
    std::string reason;
    if (!SaveRoute(kRouteFile, route_, &reason))
        platform::ReportException(QStringLiteral("The route could not be saved in route.csv: ") +
                                  QString::fromLocal8Bit(reason.c_str()));
}

void TRoutePlanner::BestOrderButtonClick()
{
    if (OrderingRunning() || route_.Count() < 3)
        return;
    // A new control for each run, so an earlier cancel cannot stop this one. The worker holds its
    // own share of it.
    control_ = std::make_shared<BestOrderControl>();
    SetEditing(false);
    orderingFor_.start();
    progressTimer_.start();
    // The places, the round trip and the options are copied here, before the thread starts.
    // Options changed in the calculator meanwhile do not reach this run.
    worker_ = std::jthread([this, control = control_, places = route_.Places(),
                            roundTrip = route_.ReturnToStart(), options = route_.Options()] {
        std::vector<int32_t> order = BestOrder(places, roundTrip, options, control.get());
        // Queued, so that FinishOrdering runs in the window's thread; called directly, the worker
        // would try to join itself.
        QMetaObject::invokeMethod(
            this, [this, order = std::move(order)]() mutable { FinishOrdering(std::move(order)); },
            Qt::QueuedConnection);
    });
}

void TRoutePlanner::CancelButtonClick()
{
    // Just asks the search to stop. The run still ends through FinishOrdering, which restores the
    // controls.
    if (control_)
        control_->cancel = true;
}

void TRoutePlanner::ShowOrderingProgress()
{
    if (orderingFor_.elapsed() < kQuietOrderingMs || !control_)
        return;
    ui_->BestOrderProgress->setValue(control_->progress.load());
    ui_->BestOrderProgress->setVisible(true);
    ui_->CancelButton->setVisible(true);
}

void TRoutePlanner::FinishOrdering(std::vector<int32_t> order)
{
    // Posting this call was the worker's last act, so the wait is short. From here OrderingRunning
    // is false and edits work again.
    worker_.join();
    worker_ = std::jthread();
    control_.reset();
    progressTimer_.stop();
    ui_->BestOrderProgress->setVisible(false);
    ui_->CancelButton->setVisible(false);
    SetEditing(true);
    // An order the same as before changes nothing and is no step to undo.
    bool changed = false;
    int32_t selectRow = 0;
    // A result whose length differs from the route's, such as an empty one, is ignored.
    if (order.size() == static_cast<std::size_t>(route_.Count())) {
        const int32_t before = route_.Count();
        const std::vector<RouteStop> was = route_.Stops();
        route_.Reorder(order);
        changed = route_.Stops() != was && before == route_.Count();
    }
    if (!waitingStops_.empty()) {
        // Emptied as it is taken, so the same stops cannot be added again after the next run.
        const std::vector<RouteStop> stops = std::exchange(waitingStops_, {});
        route_.Add(stops);
        // The catalogue was read again while they waited.
        if (std::any_of(stops.begin(), stops.end(), [](const RouteStop& stop) { return stop.index < 0; }))
            route_.Match(systems_);
        changed = true;
        selectRow = route_.Count() - 1;
    }
    // The ordering and the stops that waited for it are shown and saved once.
    if (changed)
        Changed(selectRow);
    // Sent after the route is shown and saved, also when the order stayed the same.
    Q_EMIT orderingFinished();
}

// The list itself stays enabled, so Delete and Ctrl with an arrow still arrive during a run; their
// methods test OrderingRunning themselves.
void TRoutePlanner::SetEditing(bool on)
{
    for (QWidget* control :
         {static_cast<QWidget*>(ui_->AddSelectedButton), static_cast<QWidget*>(ui_->RemoveButton),
          static_cast<QWidget*>(ui_->MoveUpButton), static_cast<QWidget*>(ui_->MoveDownButton),
          static_cast<QWidget*>(ui_->BestOrderButton), static_cast<QWidget*>(ui_->ClearButton),
          static_cast<QWidget*>(ui_->ReturnToStartCheckBox), static_cast<QWidget*>(ui_->HyperDisp),
          static_cast<QWidget*>(ui_->AstroDisp)})
        control->setEnabled(on);
}
