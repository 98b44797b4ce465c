#pragma once

#include "catalogue/CSystem.h"
#include "find/FindForm.h"
#include "platform/Form.h"
#include "settings/ConfFile.h"
#include "settings/Unit3.h"
#include "web/CatalogueDownload.h"
#include "web/VFile.h"

#include <QImage>

#include <cstdint>
#include <memory>
#include <vector>

class FindMarks;
class QLabel;
class QPlainTextEdit;
class QPushButton;
namespace platform {
class CheckBox;
class Image;
class ListBox;
} // namespace platform
namespace Ui {
class TForm1;
}

// Map colours (red + 256 * green + 65536 * blue).
inline constexpr int32_t kMapBackgroundColour = 0;
inline constexpr int32_t kSystemDotColour = 500;
inline constexpr int32_t kHighlightColour = 4444444;

// Sets every pixel (c, r) with x0 <= c < x1 and y0 <= r < y1 of the canvas to
// the colour; pixels outside the canvas are left alone.
void PaintPixels(int32_t x0, int32_t y0, int32_t x1, int32_t y1, QImage& canvas, int32_t colour);
// The 2r x 2r square whose bottom-right inner corner is (cx, cy).
void PaintDot(int32_t cx, int32_t cy, int32_t r, QImage& canvas, int32_t colour);

// Galaxy coordinates run from -kGalaxyReach to kGalaxyReach on both axes; the
// map shows them at kGalaxyUnitsPerPixel to a pixel on a kMapSize square
// whose centre pixel, kMapCentre, is the galaxy's origin.
inline constexpr int32_t kGalaxyReach = 500;
inline constexpr int32_t kGalaxyUnitsPerPixel = 2;
inline constexpr int32_t kMapSize = 2 * kGalaxyReach / kGalaxyUnitsPerPixel;
inline constexpr int32_t kMapCentre = kMapSize / 2;

// Map pixel of galaxy coordinates.
inline int32_t MapColumn(int32_t x)
{
    return (x + kGalaxyReach) / kGalaxyUnitsPerPixel;
}
inline int32_t MapRow(int32_t y)
{
    return kMapSize - (y + kGalaxyReach) / kGalaxyUnitsPerPixel;
}

// The main window: the system list with its details panel, the galaxy map,
// the two map options and the buttons that open the other windows.
class TForm1 final : public platform::Form, public MapOptions, public FindTarget
{
    Q_OBJECT

public:
    TForm1();
    ~TForm1() override;

    // (Re)loads both catalogues: mode 0 from the local files, mode 1 from the
    // data server.
    void LoadCatalogue(int32_t mode);
    // Index in Systems of the system hit at map pixel (X, Y), or -1.
    int32_t PickSystemAt(int32_t X, int32_t Y);
    void ShowSelectedSystem();
    // Steps of LoadCatalogue, callable alone so that their cost can be
    // measured on their own: the list of names (on an emptied list), and the
    // map of Systems drawn afresh.
    void FillSystemList();
    void BuildMap();
    // Sorts Systems and shows it afresh: list, total and map.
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

    CSystem_List Systems;
    // Limits of a web update; the answer limit is taken from config.conf at
    // each update, the time limits can be shortened (tests do).
    DownloadOptions WebUpdateOptions;
    int16_t AutoEnlight = 0;
    int16_t AutoSysMap = 0;
    std::unique_ptr<ConfFile> Config;

    // The controls other windows and tests reach.
    QLabel* SystemNumber;
    platform::ListBox* SystemList;
    QPushButton* TravelCalculatorButton;
    QPushButton* PrefButton;
    QPushButton* UpdateButton;
    QPushButton* AboutButton;
    QLabel* SysNameDisp;
    QLabel* SysCoordDisp;
    QLabel* SysIdDisp;
    QPlainTextEdit* Memo1;
    platform::CheckBox* AutoSysMapCheckBox;
    platform::CheckBox* AutoEnlightCheckBox;
    QLabel* DispXLabel;
    QLabel* DispYLabel;
    platform::Image* GalaxyPicDisp;

private:
    int32_t HitCentreColumn(int32_t i) const;
    int32_t HitCentreRow(int32_t i) const;
    void BuildHitIndex();
    int32_t ScanForHit(int32_t X, int32_t Y) const;

    std::unique_ptr<Ui::TForm1> ui_;
    // For every map pixel, the first system in list order whose hit square
    // holds it (-1 for none); rebuilt with the map.
    std::vector<int32_t> hitIndex_;
    int32_t hitIndexCount_ = -1;
    // Made when the Find window first marks something.
    FindMarks* findMarks_ = nullptr;
};

extern TForm1* Form1;

// Program-wide values of the main window.
extern int32_t HighlightedIndex;
extern int16_t SoundEnabled;
extern VFile StartingSound;
extern VFile ClickOnMapSound;

namespace platform {
class Application;
}
// Creates the six windows in their fixed order into the six globals.
void CreateKestraneWindows(platform::Application& application);

// The entry routine: creates the windows, loads the catalogue and runs the
// message loop. Returns 0 in every case.
int RunKestrane(int argc, char** argv);
