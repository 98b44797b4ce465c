#include "app/essai3.h"
// The generated form names its widget like the window's global.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#include "ui_essai3.h"
#pragma GCC diagnostic pop

#include "app/UpdateProgress.h"
#include "common/DurableFile.h"
#include "common/IntToDecimal.h"
#include "common/ReadNumber.h"
#include "platform/Application.h"
#include "platform/Caption.h"
#include "platform/CheckBox.h"
#include "platform/Colour.h"
#include "platform/FileStream.h"
#include "platform/Image.h"
#include "platform/ListBox.h"
#include "platform/Text.h"
#include "platform/sound/Sound.h"
#include "settings/Unit1.h"
#include "settings/Unit3.h"
#include "travel/myTrabelForm.h"
#include "viewer/Unit2.h"
#include "web/CatalogueDownload.h"

#include <QApplication>
#include <QCursor>
#include <QPlainTextEdit>
#include <QScrollBar>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

TForm1* Form1 = nullptr;
int32_t HighlightedIndex = -1;
int16_t SoundEnabled = 0;
VFile StartingSound;
VFile ClickOnMapSound;

namespace {

// Half the side of a system's hit square.
constexpr int32_t kHitReach = 2;

// Loads the planets file on a thread of its own, or at once where no thread
// can be started.
std::jthread StartLoadingPlanets(CPlanet_List& planets, const char* fileName)
{
    try {
        return std::jthread([&planets, fileName] { planets.Load(fileName); });
    } catch (const std::system_error&) {
        planets.Load(fileName);
        return {};
    }
}

void PlaySound(const VFile& sound)
{
    PlaySoundMemory(sound.data.get(), sound.length);
}

// Reads a whole file into a sound buffer; raises "Cannot open file %s" when it
// cannot be opened.
void ReadSoundFile(const char* fileName, VFile& into)
{
    platform::FileStream stream(fileName);
    const int64_t size = stream.Size();
    if (size <= 0 || size > std::numeric_limits<int32_t>::max())
        return;
    auto data = std::make_unique<char[]>(static_cast<size_t>(size));
    const int64_t read = stream.Read(data.get(), size);
    into.data = std::move(data);
    into.length = static_cast<int32_t>(read);
}

} // namespace

void PaintPixels(int32_t x0, int32_t y0, int32_t x1, int32_t y1, QImage& canvas, int32_t colour)
{
    // Only the part that lies on the canvas is written.
    const int32_t c0 = std::max(x0, 0);
    const int32_t c1 = std::min(x1, static_cast<int32_t>(canvas.width()));
    const int32_t r0 = std::max(y0, 0);
    const int32_t r1 = std::min(y1, static_cast<int32_t>(canvas.height()));
    if (c0 >= c1 || r0 >= r1)
        return;
    const QRgb rgb = platform::ColourToRgb(colour);
    for (int32_t r = r0; r < r1; ++r) {
        auto* line = reinterpret_cast<QRgb*>(canvas.scanLine(r));
        for (int32_t c = c0; c < c1; ++c)
            line[c] = rgb;
    }
}

void PaintDot(int32_t cx, int32_t cy, int32_t r, QImage& canvas, int32_t colour)
{
    PaintPixels(cx - r, cy - r, cx + r, cy + r, canvas, colour);
}

TForm1::TForm1() : ui_(std::make_unique<Ui::TForm1>())
{
    ui_->setupUi(this);
    SystemNumber = ui_->SystemNumber;
    SystemList = ui_->SystemList;
    TravelCalculatorButton = ui_->TravelCalculatorButton;
    PrefButton = ui_->PrefButton;
    UpdateButton = ui_->UpdateButton;
    AboutButton = ui_->AboutButton;
    SysNameDisp = ui_->SysNameDisp;
    SysCoordDisp = ui_->SysCoordDisp;
    SysIdDisp = ui_->SysIdDisp;
    Memo1 = ui_->Memo1;
    AutoSysMapCheckBox = ui_->AutoSysMapCheckBox;
    AutoEnlightCheckBox = ui_->AutoEnlightCheckBox;
    DispXLabel = ui_->DispXLabel;
    DispYLabel = ui_->DispYLabel;
    GalaxyPicDisp = ui_->GalaxyPicDisp;

    PlaceAt(139, 111);
    FixSize();
    SystemList->SetItemHeight(13);

    connect(TravelCalculatorButton, &QPushButton::clicked, this, &TForm1::TravelCalculatorButtonClick);
    connect(PrefButton, &QPushButton::clicked, this, &TForm1::PrefButtonClick);
    connect(UpdateButton, &QPushButton::clicked, this, &TForm1::UpdateButtonClick);
    connect(AboutButton, &QPushButton::clicked, this, &TForm1::AboutButtonClick);
    connect(GalaxyPicDisp, &platform::Image::MouseMove, this,
            [this](Qt::KeyboardModifiers shift, int x, int y) { GalaxyPicDispMouseMove(shift, x, y); });
    connect(GalaxyPicDisp, &platform::Image::MouseDown, this,
            [this](Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
                GalaxyPicDispMouseDown(button, shift, x, y);
            });
    connect(AutoSysMapCheckBox, &platform::CheckBox::Click, this, &TForm1::AutoSysMapCheckBoxClick);
    connect(AutoEnlightCheckBox, &platform::CheckBox::Click, this, &TForm1::AutoEnlightCheckBoxClick);
    connect(SystemList, &platform::ListBox::MouseDown, this, &TForm1::SystemListMouseDown);
    connect(SystemList, &platform::ListBox::KeyDown, this, &TForm1::SystemListKeyDown);
    connect(SystemList, &platform::ListBox::KeyUp, this, &TForm1::SystemListKeyUp);
}

TForm1::~TForm1() = default;

void TForm1::FormCreate()
{
    SystemList->setEnabled(false);
    Memo1->clear();

    Config = std::make_unique<ConfFile>();
    Config->Load("config.conf");
    // A switch is on when its number is not 0: a number too large for 32 bits
    // is clamped, since wrapping could turn 4294967296 into 0 and so off.
    const auto switchedOn = [this](const char* key) {
        const int32_t k = Config->Find(key);
        return k != -1 && ReadNumber(Config->GetValue(k), NumberOverflow::Saturate) != 0;
    };

    // Ticking a box runs its click handler, which sets the flag to match.
    AutoSysMapCheckBox->setChecked(switchedOn("EnableAutoSystemMapAtStartup"));
    AutoEnlightCheckBox->setChecked(switchedOn("EnableAutoEnlightMapAtStartup"));

    SoundEnabled = switchedOn("EnableSound") ? 1 : 0;
    if (SoundEnabled == 1) {
        int32_t k = Config->Find("StartingSound");
        if (k != -1)
            ReadSoundFile(Config->GetValue(k), StartingSound);
        k = Config->Find("ClickOnMapSound");
        if (k != -1)
            ReadSoundFile(Config->GetValue(k), ClickOnMapSound);
    }
    if (SoundEnabled == 1 && StartingSound.length != 0)
        PlaySound(StartingSound);
}

void TForm1::LoadCatalogue(int32_t mode)
{
    std::string address;
    // Up while the catalogues download; its Cancel ends the update.
    std::unique_ptr<TUpdateProgress> progress;
    DownloadOptions options = WebUpdateOptions;
    // Cancel undoes the whole update, so the systems file saved before the
    // planets are cancelled has to be put back as it was.
    std::optional<FileSnapshot> systemsBefore;
    if (mode == 1) {
        systemsBefore.emplace("systems.dat");
        const int32_t k = Config ? Config->Find(DataServerAddressKey) : -1;
        address = DataServerAddress(k != -1 ? Config->GetValue(k) : nullptr);
        const int32_t m = Config ? Config->Find(MaxAnswerMegabytesKey) : -1;
        options.maxAnswerBytes = MaxAnswerBytes(m != -1 ? Config->GetValue(m) : nullptr);
        progress = std::make_unique<TUpdateProgress>(this);
        options.progress = progress.get();
    }
    std::vector<std::string> failures;
    bool cancelled = false;

    SystemList->clear();
    Systems.Clear();
    // The planets do not depend on the systems: from the local files they
    // load on the other core while the systems load and show.
    std::jthread planetsLoading;
    if (mode == 0) {
        Form2->ForgetCatalogue();
        planetsLoading = StartLoadingPlanets(Form2->AllPlanets, "planets.dat");
        Systems.Load("systems.dat");
    } else {
        const DownloadResult result = DownloadSystems(Systems, address, "systems.dat", options);
        if (result.end == DownloadEnd::Failed)
            failures.push_back(result.report);
        cancelled = result.end == DownloadEnd::Cancelled;
    }
    ShowLoadedSystems();

    if (mode == 0) {
        if (planetsLoading.joinable())
            planetsLoading.join();
    } else if (cancelled) {
        // A cancelled update does not go on to the planets: both stay local.
        Form2->ForgetCatalogue();
        Form2->AllPlanets.Load("planets.dat");
    } else {
        Form2->ForgetCatalogue();
        const DownloadResult result = DownloadPlanets(Form2->AllPlanets, address, "planets.dat", options);
        if (result.end == DownloadEnd::Failed)
            failures.push_back(result.report);
        if (result.end == DownloadEnd::Cancelled && systemsBefore->Restore()) {
            failures.clear();
            SystemList->clear();
            Systems.Clear();
            Systems.Load("systems.dat");
            ShowLoadedSystems();
        }
    }

    progress.reset();
    for (const std::string& failure : failures)
        platform::ReportException(platform::FromAnsi(failure));
}

void TForm1::ShowLoadedSystems()
{
    Systems.SortByName();

    FillSystemList();
    const int32_t count = Systems.GetCount();
    platform::SetCaption(SystemNumber, QStringLiteral("Total: ") + platform::DecimalCaption(count) +
                                           QStringLiteral(" Systems"));

    BuildMap();
    // The new map carries no highlight, and the old index may not exist any more.
    HighlightedIndex = -1;
}

void TForm1::FillSystemList()
{
    // The list reads the names from Systems when it shows or searches a line,
    // so a big catalogue is not copied again for display.
    const int32_t count = Systems.GetCount();
    SystemList->SetLines(count, [this](int row) {
        return row < Systems.GetCount() ? platform::FromAnsi(Systems.GetName(row)) : QString();
    });
    SystemList->setEnabled(count > 0);
}

void TForm1::BuildMap()
{
    // Every system is the same red dot on black, so the map is the union of
    // the dots: each dot's corner is marked once, however many systems share
    // it, and every pixel is then painted once. This gives the pixels that
    // painting each dot in turn would give, at a cost that does not grow with
    // the systems piling up on the same pixels.
    constexpr int32_t kCorners = kMapSize + 1;
    std::vector<uint8_t> corner(static_cast<size_t>(kCorners) * kCorners, 0);
    const int32_t count = Systems.GetCount();
    for (int32_t i = 0; i < count; ++i)
        corner[static_cast<size_t>(MapRow(Systems.GetY(i))) * kCorners +
               static_cast<size_t>(MapColumn(Systems.GetX(i)))] = 1;

    // A dot with its corner at (c, r) covers columns c - 1 and c of rows
    // r - 1 and r.
    QImage map(kMapSize, kMapSize, QImage::Format_RGB32);
    const QRgb background = platform::ColourToRgb(kMapBackgroundColour);
    const QRgb dot = platform::ColourToRgb(kSystemDotColour);
    for (int32_t r = 0; r < kMapSize; ++r) {
        const uint8_t* const here = corner.data() + static_cast<size_t>(r) * kCorners;
        const uint8_t* const below = here + kCorners;
        auto* line = reinterpret_cast<QRgb*>(map.scanLine(r));
        for (int32_t c = 0; c < kMapSize; ++c)
            line[c] = (here[c] | here[c + 1] | below[c] | below[c + 1]) != 0 ? dot : background;
    }
    GalaxyPicDisp->SetPicture(map);
    BuildHitIndex();
}

// The hit square's centre is the map centre moved by half the coordinates
// rounded toward zero, where the dot's pixel rounds them down: for a negative
// odd coordinate the square's centre sits one pixel right of (or above) the
// dot's. The hit test has always worked on halved offsets from the centre, and
// the 5 by 5 square still covers the whole 2 by 2 dot, so it is kept: which
// system a click picks where squares overlap stays as it has always been.
int32_t TForm1::HitCentreColumn(int32_t i) const
{
    return kMapCentre + Systems.GetX(i) / kGalaxyUnitsPerPixel;
}

int32_t TForm1::HitCentreRow(int32_t i) const
{
    return kMapCentre - Systems.GetY(i) / kGalaxyUnitsPerPixel;
}

void TForm1::BuildHitIndex()
{
    // The first system in list order at each centre of a hit square, then
    // for each pixel the first of the centres within reach: the smallest
    // index over a 5 by 5 window, taken as a row minimum, then a column one.
    // Centres run from 0 to kMapSize inclusive; a border of empty centres
    // around them lets every window be read whole.
    constexpr int32_t kCentres = kMapSize + 1;
    constexpr int32_t kWindow = 2 * kHitReach + 1;
    constexpr int32_t kSide = kCentres + 2 * kHitReach;
    constexpr uint32_t kNone = UINT32_MAX;
    std::vector<uint32_t> first(static_cast<size_t>(kSide) * kSide, kNone);
    const int32_t count = Systems.GetCount();
    for (int32_t i = count - 1; i >= 0; --i) {
        const int32_t centreX = HitCentreColumn(i);
        const int32_t centreY = HitCentreRow(i);
        first[static_cast<size_t>(centreY + kHitReach) * kSide + static_cast<size_t>(centreX + kHitReach)] =
            static_cast<uint32_t>(i);
    }
    // rows[y][X]: the smallest index on centre row y - kHitReach within reach
    // of column X.
    std::vector<uint32_t> rows(static_cast<size_t>(kSide) * kMapSize);
    for (size_t y = 0; y < static_cast<size_t>(kSide); ++y) {
        const uint32_t* const in = first.data() + y * kSide;
        uint32_t* const out = rows.data() + y * kMapSize;
        for (size_t X = 0; X < static_cast<size_t>(kMapSize); ++X) {
            uint32_t smallest = in[X];
            for (size_t d = 1; d < static_cast<size_t>(kWindow); ++d)
                smallest = std::min(smallest, in[X + d]);
            out[X] = smallest;
        }
    }
    // kNone becomes -1, the index of no system.
    hitIndex_.resize(static_cast<size_t>(kMapSize) * kMapSize);
    for (size_t Y = 0; Y < static_cast<size_t>(kMapSize); ++Y) {
        int32_t* const out = hitIndex_.data() + Y * kMapSize;
        for (size_t X = 0; X < static_cast<size_t>(kMapSize); ++X) {
            uint32_t smallest = rows[Y * kMapSize + X];
            for (size_t d = 1; d < static_cast<size_t>(kWindow); ++d)
                smallest = std::min(smallest, rows[(Y + d) * kMapSize + X]);
            out[X] = static_cast<int32_t>(smallest);
        }
    }
    hitIndexCount_ = count;
}

int32_t TForm1::ScanForHit(int32_t X, int32_t Y) const
{
    // 64 bits: a point far off the map must not overflow the distances.
    const int32_t count = Systems.GetCount();
    for (int32_t i = 0; i < count; ++i) {
        const int64_t dx = int64_t{X} - HitCentreColumn(i);
        const int64_t dy = int64_t{Y} - HitCentreRow(i);
        if (-kHitReach <= dx && dx <= kHitReach && -kHitReach <= dy && dy <= kHitReach)
            return i;
    }
    return -1;
}

int32_t TForm1::PickSystemAt(int32_t X, int32_t Y)
{
    // The index answers for a point on the map once the map of the current
    // catalogue is built. The plain scan in list order, which gives the same
    // answers, is needed for a point off the map (while a button is held the
    // map keeps getting movements past its edges, and a square near an edge
    // reaches past it) and for a catalogue changed since the last map.
    int32_t i;
    if (hitIndexCount_ == Systems.GetCount() && X >= 0 && X < kMapSize && Y >= 0 && Y < kMapSize)
        i = hitIndex_[static_cast<size_t>(Y) * kMapSize + static_cast<size_t>(X)];
    else
        i = ScanForHit(X, Y);

    if (i == -1) {
        GalaxyPicDisp->setCursor(Qt::ArrowCursor);
        return -1;
    }
    if (AutoEnlight != 0)
        GalaxyPicDisp->setCursor(Qt::DragMoveCursor);
    // With Easy Pick every movement over a system lands here: repaint only
    // what changed, so that moving over one system stays cheap.
    if (!SystemList->IsSelected(i) || SystemList->currentRow() != i) {
        SystemList->Select(i);
        SystemList->repaint();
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
    const QModelIndexList selected = SystemList->selectionModel()->selectedIndexes();
    for (const QModelIndex& index : selected)
        if (index.row() < i)
            i = index.row();

    platform::SetCaption(SysNameDisp, platform::FromAnsi(Systems.GetName(i)));
    platform::SetCaption(SysCoordDisp, QStringLiteral("(") + platform::DecimalCaption(Systems.GetX(i)) +
                                           QStringLiteral(" , ") + platform::DecimalCaption(Systems.GetY(i)) +
                                           QStringLiteral(")"));
    platform::SetCaption(SysIdDisp, QStringLiteral("#") + platform::DecimalCaption(Systems.GetId(i)));
    const QString description = platform::MemoText(Systems.GetDescription(i));
    if (description != Memo1->toPlainText() || Memo1->verticalScrollBar()->value() != 0) {
        Memo1->setPlainText(description);
        Memo1->verticalScrollBar()->setValue(0);
        Memo1->repaint();
    }

    if (HighlightedIndex == i)
        return;
    QImage& map = GalaxyPicDisp->Picture();
    if (HighlightedIndex != -1 && HighlightedIndex < count) {
        const int32_t column = MapColumn(Systems.GetX(HighlightedIndex));
        const int32_t row = MapRow(Systems.GetY(HighlightedIndex));
        PaintDot(column, row, 2, map, kMapBackgroundColour);
        PaintDot(column, row, 1, map, kSystemDotColour);
    }
    const int32_t column = MapColumn(Systems.GetX(i));
    const int32_t row = MapRow(Systems.GetY(i));
    PaintDot(column, row, 2, map, kHighlightColour);
    PaintDot(column, row, 1, map, kSystemDotColour);
    GalaxyPicDisp->Refresh();
    HighlightedIndex = i;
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
    platform::SetCaption(DispXLabel, platform::DecimalCaption(kGalaxyUnitsPerPixel * (X - kMapCentre)));
    platform::SetCaption(DispYLabel, platform::DecimalCaption(kGalaxyUnitsPerPixel * (kMapCentre - Y)));
    if (AutoEnlight != 0)
        GalaxyPicDispMouseDown(Qt::LeftButton, Shift, X, Y);
}

void TForm1::GalaxyPicDispMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, int X, int Y)
{
    const int32_t i = PickSystemAt(X, Y);
    if (i == -1)
        return;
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
    AutoSysMapCheckBox->setChecked(on);
}

bool TForm1::EasyPick() const
{
    return AutoEnlight != 0;
}

void TForm1::SetEasyPick(bool on)
{
    AutoEnlightCheckBox->setChecked(on);
}

void TForm1::AutoSysMapCheckBoxClick()
{
    AutoSysMap = AutoSysMap != 0 ? 0 : 1;
    AutoSysMapCheckBox->repaint();
}

void TForm1::AutoEnlightCheckBoxClick()
{
    if (AutoEnlight != 0) {
        AutoEnlight = 0;
        GalaxyPicDisp->setCursor(Qt::ArrowCursor);
    } else {
        AutoEnlight = 1;
    }
    AutoEnlightCheckBox->repaint();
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
