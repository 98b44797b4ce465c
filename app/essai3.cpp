#include "app/essai3.h"
// The generated form names its widget like the window's global.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#include "ui_essai3.h"
#pragma GCC diagnostic pop

#include "app/BookmarkMarks.h"
#include "app/FindMarks.h"
#include "app/FirstPaint.h"
#include "app/RouteMarks.h"
#include "app/Globals.h"
#include "app/MapLabels.h"
#include "app/StartupSettings.h"
#include "app/UpdateProgress.h"
#include "app/UpdateSummary.h"
#include "common/IntToDecimal.h"
#include "bookmarks/BookmarkForm.h"
#include "common/DurableFile.h"
#include "platform/Application.h"
#include "platform/Caption.h"
#include "platform/CheckBox.h"
#include "platform/Image.h"
#include "platform/ListBox.h"
#include "platform/Placement.h"
#include "platform/Text.h"
#include "route/RoutePlanner.h"
#include "settings/ConfFile.h"
#include "settings/Unit1.h"
#include "settings/Unit3.h"
#include "store/Catalogue.h"
#include "store/CatalogueRead.h"
#include "store/UpdateHistory.h"
#include "travel/myTrabelForm.h"
#include "viewer/Unit2.h"

#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QHelpEvent>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QShortcut>
#include <QToolTip>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

TForm1::TForm1(Catalogue& catalogue)
    : Systems(catalogue.Systems()), WebUpdateOptions(catalogue.WebUpdateOptions()),
      ui_(std::make_unique<Ui::TForm1>()), catalogue_(catalogue)
{
    ui_->setupUi(this);
    // The map keeps the highlight in HighlightedIndex.
    map_ = std::make_unique<GalaxyMap>(Systems, ui_->GalaxyPicDisp->Picture(), HighlightedIndex);

    PlaceAt(139, 111);
    FixSize();
    ui_->SystemList->SetItemHeight(13);

    connect(ui_->TravelCalculatorButton, &QPushButton::clicked, this, &TForm1::TravelCalculatorButtonClick);
    connect(ui_->PrefButton, &QPushButton::clicked, this, &TForm1::PrefButtonClick);
    connect(ui_->UpdateButton, &QPushButton::clicked, this, &TForm1::UpdateButtonClick);
    connect(ui_->AboutButton, &QPushButton::clicked, this, &TForm1::AboutButtonClick);
    // Zoomed in, a movement with the left or middle button held drags the
    // view; at level 1, and with the right button, it stays a movement.
    // A press on the overview of a zoomed map centres the view there, and a
    // drag begun on it keeps centring it under the pointer.
    connect(ui_->GalaxyPicDisp, &platform::Image::MouseMove, this,
            [this](Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, int x, int y) {
                const bool held = (buttons & (Qt::LeftButton | Qt::MiddleButton)) != 0;
                if (map_->Zoom() > 1 && held && onOverview_)
                    OverviewClick(x, y);
                else if (map_->Zoom() > 1 && held)
                    GalaxyPicDispDrag(x, y);
                else if (!map_->OverviewRect().contains(x, y))
                    GalaxyPicDispMouseMove(shift, x, y);
                else
                    ShowPointerCoordinates(x, y);
            });
    connect(ui_->GalaxyPicDisp, &platform::Image::MouseDown, this,
            [this](Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
                dragFrom_ = QPoint(x, y);
                onOverview_ = map_->OverviewRect().contains(x, y);
                if (onOverview_) {
                    OverviewClick(x, y);
                } else {
                    pressHit_ = -1;
                    GalaxyPicDispMouseDown(button, shift, x, y);
                    // After the click's usual steps, the Route Planner may
                    // take the system as its next stop.
                    if (pressHit_ >= 0 && RouteForm != nullptr)
                        RouteForm->MapClick(pressHit_);
                }
            });
    ui_->GalaxyPicDisp->installEventFilter(this);
    connect(ui_->GalaxyPicDisp, &platform::Image::MouseWheel, this,
            [this](int delta, Qt::KeyboardModifiers, int x, int y) { GalaxyPicDispMouseWheel(delta, x, y); });
    // Ctrl+= is Ctrl+Plus without Shift on the common keyboards; the
    // keypad's keys count too.
    const auto zoomKeys = [this](std::initializer_list<int> keys, void (TForm1::*handler)()) {
        for (const int key : keys)
            for (const Qt::KeyboardModifiers pad :
                 {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::KeypadModifier)})
                connect(new QShortcut(QKeySequence(QKeyCombination(Qt::ControlModifier | pad, Qt::Key(key))),
                                      this),
                        &QShortcut::activated, this, handler);
    };
    zoomKeys({Qt::Key_Plus, Qt::Key_Equal}, &TForm1::ZoomInKeyPress);
    zoomKeys({Qt::Key_Minus}, &TForm1::ZoomOutKeyPress);
    zoomKeys({Qt::Key_0}, &TForm1::ZoomResetKeyPress);
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_U), this), &QShortcut::activated, this,
            &TForm1::LastUpdateKeyPress);
    connect(ui_->AutoSysMapCheckBox, &platform::CheckBox::Click, this, &TForm1::AutoSysMapCheckBoxClick);
    connect(ui_->AutoEnlightCheckBox, &platform::CheckBox::Click, this, &TForm1::AutoEnlightCheckBoxClick);
    connect(ui_->SystemList, &platform::ListBox::MouseDown, this, &TForm1::SystemListMouseDown);
    connect(ui_->SystemList, &platform::ListBox::KeyDown, this, &TForm1::SystemListKeyDown);
    connect(ui_->SystemList, &platform::ListBox::KeyUp, this, &TForm1::SystemListKeyUp);

    connect(&catalogue_, &Catalogue::aboutToReload, this, &TForm1::CatalogueAboutToReload);
    connect(&catalogue_, &Catalogue::systemsLoaded, this, &TForm1::ShowLoadedSystems);
    connect(&catalogue_.Bookmarks(), &BookmarkList::changed, this, &TForm1::ShowBookmarks);
    connect(&catalogue_.Bookmarks(), &BookmarkList::problem, this,
            [](const QString& message) { platform::ReportException(message); });
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_D), this), &QShortcut::activated, this,
            &TForm1::ToggleBookmarkKeyPress);
    connect(&catalogue_, &Catalogue::updateProgress, this,
            [this](const QString& catalogueName, qint64 received, qint64 total) {
                if (progress_ != nullptr)
                    progress_->Update(catalogueName.toLatin1().constData(), received, total);
            });
    connect(&catalogue_, &Catalogue::replaceQuestion, this, &TForm1::AskToReplace);
    connect(&catalogue_, &Catalogue::summaryReady, this, &TForm1::ShowSummary);
}

TForm1::~TForm1() = default;

void TForm1::TakeStartedRead(std::unique_ptr<CatalogueRead> reading)
{
    catalogue_.TakeStartedRead(std::move(reading));
}

void TForm1::TakeStartedPlanets()
{
    catalogue_.TakeStartedPlanets();
}

void TForm1::FormCreate()
{
    ui_->SystemList->setEnabled(false);
    ui_->Memo1->clear();

    // Files a killed or crashed run was still writing are of no use to anyone;
    // an undo it left half done is completed.
    catalogue_.RemoveLeftovers();
    FinishInterruptedUndo();
    // The bookmarks are read beside the event loop once the window is on the
    // screen: a big file would hold its first paint up.
    catalogue_.Bookmarks().LoadLater();
    AfterFirstPaint(this, [this] { catalogue_.Bookmarks().LoadBeside(); });

    Config = &catalogue_.Config();
    Config->Clear();
    Config->Load("config.conf");
    const StartupSettings settings = ReadStartupSettings(*Config);
    // Ticking a box runs its click handler, which sets the flag to match.
    ui_->AutoSysMapCheckBox->setChecked(settings.showClickedSystem);
    ui_->AutoEnlightCheckBox->setChecked(settings.easyPick);

    SoundEnabled = settings.sound ? 1 : 0;
    if (SoundEnabled == 1)
        LoadSounds(*Config, StartingSound, ClickOnMapSound);
    if (SoundEnabled == 1 && StartingSound.length != 0)
        PlaySound(StartingSound);
}

void TForm1::LoadCatalogue(int32_t mode)
{
    if (mode == 0) {
        catalogue_.Load();
        // The window shows as soon as the systems are in; the planets of a
        // started reading, often the bigger file, are read beside the event
        // loop once it has been painted.
        if (catalogue_.PlanetsPending())
            AfterFirstPaint(this, [this] { catalogue_.LoadPlanetsBeside(); });
        return;
    }
    if (catalogue_.Updating())
        return;

    // The downloads run beside the event loop; this call returns when the
    // update is over, as a modal window's would, and the progress window,
    // modal, keeps the other windows from input meanwhile.
    auto progress = std::make_unique<TUpdateProgress>(this);
    progress_ = progress.get();
    connect(progress_, &TUpdateProgress::Cancelled, &catalogue_, &Catalogue::CancelUpdate);
    QEventLoop updating;
    CatalogueUpdateResult result;
    const QMetaObject::Connection finished =
        connect(&catalogue_, &Catalogue::updateFinished, &updating, [&](const CatalogueUpdateResult& end) {
            result = end;
            updating.quit();
        });
    catalogue_.StartUpdate();
    if (catalogue_.Updating())
        updating.exec();
    disconnect(finished);
    progress_ = nullptr;
    progress.reset();
    FinishUpdate(result);
}

void TForm1::FinishUpdate(const CatalogueUpdateResult& result)
{
    for (const std::string& failure : result.failures)
        platform::ReportException(platform::FromAnsi(failure));
    if (result.upToDate) {
        Summary().ShowMessage(QStringLiteral("The catalogue is up to date."), HasPreviousCatalogue());
        ShowSummaryWindow();
    } else if (result.summary) {
        ShowSummary(result.summary);
    }
}

void TForm1::AskToReplace(qint64 serverSystems, qint64 localSystems)
{
    // Above the progress window, which stays above the others.
    QWidget* owner = progress_ != nullptr ? static_cast<QWidget*>(progress_) : this;
    auto* box =
        new QMessageBox(QMessageBox::Question, platform::Application::Title(),
                        QStringLiteral("The server's catalogue has %1 systems; yours has %2. Replace yours?")
                            .arg(QString::fromStdString(GroupedDecimal(serverSystems)),
                                 QString::fromStdString(GroupedDecimal(localSystems))),
                        QMessageBox::Yes | QMessageBox::No, owner);
    box->setTextFormat(Qt::PlainText);
    box->setDefaultButton(QMessageBox::No);
    box->setEscapeButton(QMessageBox::No);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    connect(box, &QMessageBox::finished, this, [this, box](int) {
        catalogue_.AnswerReplaceQuestion(box->clickedButton() == box->button(QMessageBox::Yes));
    });
    box->open();
}

TUpdateSummary& TForm1::Summary()
{
    if (summary_ == nullptr) {
        summary_ = new TUpdateSummary(this);
        connect(summary_, &TUpdateSummary::SystemChosen, this, &TForm1::UpdateSummarySystemChosen);
        connect(summary_, &TUpdateSummary::UndoRequested, this, &TForm1::UpdateSummaryUndo);
        connect(summary_, &TUpdateSummary::VisibilityChanged, this, &TForm1::ShowAddedMarks);
    }
    return *summary_;
}

void TForm1::ShowSummaryWindow()
{
    TUpdateSummary& window = Summary();
    if (!window.isVisible())
        platform::PlaceUncovered(window, *this);
    window.show();
    window.raise();
    window.activateWindow();
}

void TForm1::ShowSummary(const std::shared_ptr<const UpdateSummary>& summary)
{
    if (!summary)
        return;
    Summary().ShowSummary(*summary, HasPreviousCatalogue());
    Summary().ShowStatus(std::exchange(summaryStatus_, QString()));
    ShowSummaryWindow();
}

void TForm1::LastUpdateKeyPress()
{
    catalogue_.SummariseLastUpdate();
}

void TForm1::UpdateSummaryUndo()
{
    std::string reason;
    if (!catalogue_.UndoLastUpdate(&reason)) {
        platform::ReportException(platform::FromAnsi("The last update could not be undone: " + reason));
        return;
    }
    // The summary turns round: what the catalogue now in use changed from
    // the one it replaced.
    summaryStatus_ = QStringLiteral("The previous catalogue is back.");
    if (!catalogue_.SummariseLastUpdate())
        Summary().ShowStatus(std::exchange(summaryStatus_, QString()));
}

void TForm1::UpdateSummarySystemChosen(int32_t id)
{
    for (int32_t i = 0; i < Systems.GetCount(); ++i)
        if (Systems.GetId(i) == id) {
            GoToSystem(i);
            raise();
            activateWindow();
            return;
        }
}

void TForm1::ShowAddedMarks(bool shown)
{
    if (addedMarks_ == nullptr) {
        if (!shown || summary_->AddedPlaces().empty())
            return;
        addedMarks_ = new FindMarks(ui_->GalaxyPicDisp, *map_, kAddedMarkColour);
    }
    if (shown)
        addedMarks_->SetPlaces(summary_->AddedPlaces());
    else
        addedMarks_->SetPlaces({});
}

void TForm1::CatalogueAboutToReload()
{
    shownSystem_ = -1;
    ui_->SystemList->clear();
    // The windows repaint while a download runs: the total goes with the
    // list it counts, until the new catalogue fills both.
    platform::SetCaption(ui_->SystemNumber, QString());
}

void TForm1::ShowLoadedSystems()
{
    FillSystemList();
    const int32_t count = Systems.GetCount();
    platform::SetCaption(ui_->SystemNumber, QStringLiteral("Total: ") + platform::DecimalCaption(count) +
                                                QStringLiteral(" Systems"));

    // The map is drawn while the list lays its lines out: on a big catalogue
    // each takes a while, and the window shows once both are done.
    // The new map carries no highlight (HighlightedIndex is -1 again): the
    // old index may not exist any more.
    BuildMap([this] { ui_->SystemList->LayOutLines(); });
}

void TForm1::FillSystemList()
{
    // The list reads the names from Systems when it shows or searches a line,
    // so a big catalogue is not copied again for display.
    const int32_t count = Systems.GetCount();
    ui_->SystemList->SetLines(count, [this](int row) {
        return row < Systems.GetCount() ? platform::FromAnsi(Systems.GetName(row)) : QString();
    });
    ui_->SystemList->setEnabled(count > 0);
}

void TForm1::BuildMap(const std::function<void()>& meanwhile)
{
    if (meanwhile)
        map_->BuildWhile(meanwhile);
    else
        map_->Build();
    ShowMap();
}

void TForm1::ShowMap()
{
    const int32_t level = map_->Zoom();
    ui_->ZoomDisp->setText(level == 1 ? QString() : platform::DecimalCaption(level) + QStringLiteral("x"));
    if (findMarks_ != nullptr)
        findMarks_->FollowView();
    if (addedMarks_ != nullptr)
        addedMarks_->FollowView();
    if (bookmarkMarks_ != nullptr)
        bookmarkMarks_->Refresh();
    if (routeMarks_ != nullptr && routeMarks_->isVisible())
        routeMarks_->update();
    ui_->GalaxyPicDisp->Refresh();
}

int32_t TForm1::PickSystemAt(int32_t X, int32_t Y)
{
    const int32_t i = map_->SystemAt(X, Y);
    if (i == -1) {
        ui_->GalaxyPicDisp->setCursor(Qt::ArrowCursor);
        return -1;
    }
    if (AutoEnlight != 0)
        ui_->GalaxyPicDisp->setCursor(Qt::DragMoveCursor);
    // With Easy Pick every movement over a system lands here: repaint only
    // what changed, so that moving over one system stays cheap.
    if (!ui_->SystemList->IsSelected(i) || ui_->SystemList->currentRow() != i) {
        ui_->SystemList->Select(i);
        ui_->SystemList->repaint();
    }
    ShowSelectedSystem();
    return i;
}

void TForm1::ShowSelectedSystem()
{
    const int32_t count = Systems.GetCount();
    if (count == 0)
        return;
    // The lowest selected line among all but the last; otherwise the last.
    int32_t i = count - 1;
    const QModelIndexList selected = ui_->SystemList->selectionModel()->selectedIndexes();
    for (const QModelIndex& index : selected)
        if (index.row() < i)
            i = index.row();

    platform::SetCaption(ui_->SysNameDisp, platform::FromAnsi(Systems.GetName(i)));
    platform::SetCaption(ui_->SysCoordDisp, QStringLiteral("(") + platform::DecimalCaption(Systems.GetX(i)) +
                                                QStringLiteral(" , ") +
                                                platform::DecimalCaption(Systems.GetY(i)) +
                                                QStringLiteral(")"));
    platform::SetCaption(ui_->SysIdDisp, QStringLiteral("#") + platform::DecimalCaption(Systems.GetId(i)));
    shownSystem_ = i;
    const QString description = platform::MemoText(Systems.GetDescription(i));
    if (description != ui_->Memo1->toPlainText() || ui_->Memo1->verticalScrollBar()->value() != 0) {
        ui_->Memo1->setPlainText(description);
        ui_->Memo1->verticalScrollBar()->setValue(0);
        ui_->Memo1->repaint();
    }

    // Zoomed in, a system chosen in the list may lie off the view.
    if (map_->ShowSystem(i))
        ShowMap();
    if (HighlightedIndex == i) {
        ShowBookmarks();
        return;
    }
    map_->MoveHighlight(HighlightedIndex, i);
    ui_->GalaxyPicDisp->Refresh();
    // The marks show the highlight above them.
    if (findMarks_ != nullptr && findMarks_->isVisible())
        findMarks_->update();
    if (routeMarks_ != nullptr && routeMarks_->isVisible())
        routeMarks_->update();
    ShowBookmarks();
}

void TForm1::ShowBookmarks()
{
    const BookmarkList& bookmarks = catalogue_.Bookmarks();
    const bool marked =
        shownSystem_ >= 0 && shownSystem_ < Systems.GetCount() && bookmarks.OfSystem(shownSystem_) >= 0;
    platform::SetCaption(ui_->BookmarkDisp, marked ? QStringLiteral("\u2605") : QString());
    if (bookmarkMarks_ == nullptr) {
        if (bookmarks.Count() == 0)
            return;
        bookmarkMarks_ = new BookmarkMarks(ui_->GalaxyPicDisp, *map_, bookmarks);
    }
    bookmarkMarks_->SetAll(allBookmarks_);
}

void TForm1::ShowAllBookmarks(bool all)
{
    allBookmarks_ = all;
    ShowBookmarks();
}

void TForm1::ToggleBookmarkKeyPress()
{
    const int32_t row = ui_->SystemList->currentRow();
    if (row < 0 || row >= Systems.GetCount() || !ui_->SystemList->IsSelected(row))
        return;
    ToggleBookmark(this, catalogue_.Bookmarks(), row);
}

void TForm1::TravelCalculatorButtonClick()
{
    TravelForm->Show();
}

void TForm1::PrefButtonClick()
{
    PrefForm->Show();
}

void TForm1::UpdateButtonClick()
{
    LoadCatalogue(1);
}

void TForm1::AboutButtonClick()
{
    AboutBox->Show();
}

void TForm1::GalaxyPicDispMouseMove(Qt::KeyboardModifiers Shift, int X, int Y)
{
    ShowPointerCoordinates(X, Y);
    if (AutoEnlight != 0)
        GalaxyPicDispMouseDown(Qt::LeftButton, Shift, X, Y);
}

void TForm1::ShowPointerCoordinates(int X, int Y)
{
    // At level 1: 2 (X - 250) and 2 (250 - Y).
    const QPoint at = map_->GalaxyAt(X, Y);
    platform::SetCaption(ui_->DispXLabel, platform::DecimalCaption(at.x()));
    platform::SetCaption(ui_->DispYLabel, platform::DecimalCaption(at.y()));
}

void TForm1::GalaxyPicDispDrag(int X, int Y)
{
    if (map_->Pan(X - dragFrom_.x(), Y - dragFrom_.y()))
        ShowMap();
    dragFrom_ = QPoint(X, Y);
    ShowPointerCoordinates(X, Y);
}

void TForm1::GalaxyPicDispMouseWheel(int Delta, int X, int Y)
{
    // A turn the other way drops what was left of the last one.
    if ((Delta > 0 && wheelRest_ < 0) || (Delta < 0 && wheelRest_ > 0))
        wheelRest_ = 0;
    wheelRest_ += Delta;
    const int notches = wheelRest_ / 120;
    wheelRest_ %= 120;
    if (notches == 0)
        return;
    int32_t level = map_->Zoom();
    for (int n = 0; n < std::abs(notches); ++n)
        level = notches > 0 ? std::min(level * 2, kMaxZoom) : std::max(level / 2, 1);
    ZoomMapAround(level, X, Y);
}

void TForm1::OverviewClick(int X, int Y)
{
    if (map_->CentreOnOverview(X, Y))
        ShowMap();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != ui_->GalaxyPicDisp || event->type() != QEvent::ToolTip)
        return platform::Form::eventFilter(watched, event);
    // The system a click at the pointer would pick; nothing over empty space
    // or over the overview.
    const auto* help = static_cast<QHelpEvent*>(event);
    const QPoint at = help->pos();
    const int32_t i = map_->OverviewRect().contains(at) ? -1 : map_->SystemAt(at.x(), at.y());
    if (i == -1) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    QToolTip::showText(help->globalPos(), SystemToolTip(Systems, catalogue_.Planets(), i), ui_->GalaxyPicDisp,
                       QRect(at - QPoint(2, 2), QSize(5, 5)));
    return true;
}

void TForm1::ZoomInKeyPress()
{
    ZoomMapAround(std::min(map_->Zoom() * 2, kMaxZoom), kMapCentre, kMapCentre);
}

void TForm1::ZoomOutKeyPress()
{
    ZoomMapAround(std::max(map_->Zoom() / 2, 1), kMapCentre, kMapCentre);
}

void TForm1::ZoomResetKeyPress()
{
    ZoomMapAround(1, kMapCentre, kMapCentre);
}

void TForm1::ZoomMapAround(int32_t level, int X, int Y)
{
    if (map_->ZoomAround(level, X, Y))
        ShowMap();
}

void TForm1::GalaxyPicDispMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, int X, int Y)
{
    const int32_t i = PickSystemAt(X, Y);
    if (i == -1)
        return;
    pressHit_ = i;
    if (SoundEnabled != 0 && ClickOnMapSound.length > 0)
        PlaySound(ClickOnMapSound);
    if (TravelForm->PickSystem(i))
        return;
    if (AutoSysMap == 0) {
        Form2->Hide();
        return;
    }
    Form2->ShowSystem(Systems.GetId(i));
}

bool TForm1::ShowClickedSystem() const
{
    return AutoSysMap != 0;
}

void TForm1::SetShowClickedSystem(bool on)
{
    ui_->AutoSysMapCheckBox->setChecked(on);
}

bool TForm1::EasyPick() const
{
    return AutoEnlight != 0;
}

void TForm1::SetEasyPick(bool on)
{
    ui_->AutoEnlightCheckBox->setChecked(on);
}

void TForm1::GoToSystem(int32_t index)
{
    if (index < 0 || index >= Systems.GetCount() || index >= ui_->SystemList->count())
        return;
    ui_->SystemList->Select(index);
    ui_->SystemList->scrollTo(ui_->SystemList->model()->index(index, 0));
    SystemListMouseDown();
}

void TForm1::ShowFindMarks(std::span<const GalaxyPoint> places)
{
    // Zoomed in, the names of the matches go before the others.
    map_->SetFindMatches(places);
    if (map_->Zoom() != 1)
        ui_->GalaxyPicDisp->Refresh();
    if (findMarks_ == nullptr) {
        if (places.empty())
            return;
        findMarks_ = new FindMarks(ui_->GalaxyPicDisp, *map_);
    }
    findMarks_->SetPlaces(places);
}

void TForm1::ShowCurrentFindResult(int32_t index)
{
    if (findMarks_ != nullptr)
        findMarks_->SetCurrent(index);
}

int32_t TForm1::SelectedSystem() const
{
    const int row = ui_->SystemList->currentRow();
    return row >= 0 && row < Systems.GetCount() && ui_->SystemList->IsSelected(row) ? row : -1;
}

void TForm1::ShowRoute(std::span<const RoutePlace> places, bool roundTrip)
{
    if (routeMarks_ == nullptr) {
        if (places.empty())
            return;
        routeMarks_ = new RouteMarks(ui_->GalaxyPicDisp, *map_);
    }
    routeMarks_->SetRoute(places, roundTrip);
}

void TForm1::ShowRouteStops(std::vector<int32_t> systems)
{
    // Zoomed in, the stops' names go before the others.
    map_->SetRouteStops(std::move(systems));
    if (map_->Zoom() != 1)
        ui_->GalaxyPicDisp->Refresh();
}

void TForm1::AutoSysMapCheckBoxClick()
{
    AutoSysMap = AutoSysMap != 0 ? 0 : 1;
    ui_->AutoSysMapCheckBox->repaint();
}

void TForm1::AutoEnlightCheckBoxClick()
{
    if (AutoEnlight != 0) {
        AutoEnlight = 0;
        ui_->GalaxyPicDisp->setCursor(Qt::ArrowCursor);
    } else {
        AutoEnlight = 1;
    }
    ui_->AutoEnlightCheckBox->repaint();
}

void TForm1::SystemListMouseDown()
{
    ShowSelectedSystem();
}

void TForm1::SystemListKeyDown()
{
    ShowSelectedSystem();
}

void TForm1::SystemListKeyUp()
{
    ShowSelectedSystem();
}
