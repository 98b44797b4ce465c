#pragma once

#include "platform/Form.h"
#include "search/SystemSearch.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <span>
#include <string>

class CPlanet_List;
class CSystem_List;

namespace Ui {
class FindForm;
}

// What the Find window asks of the window that shows the catalogue.
class FindTarget
{
public:
    // Selects system index of the list as a click on its line would.
    virtual void GoToSystem(int32_t index) = 0;
    // Marks these places on the map; none removes every mark.
    virtual void ShowFindMarks(std::span<const GalaxyPoint> places) = 0;

protected:
    ~FindTarget() = default;
};

// The Find System window: a text, the systems whose name or one of whose
// planets' names holds it, best first, and their count. It follows every
// keystroke and marks the results on the map while it is shown.
class TFindForm final : public platform::Form
{
    Q_OBJECT

public:
    // The lists are the main window's and the viewer's; they outlive this window.
    TFindForm(const CSystem_List& systems, const CPlanet_List& planets, FindTarget& target);
    ~TFindForm() override;

    // Shows the window, or brings it to the front, with its text focused and
    // all of it selected (Ctrl+F).
    void Open();
    void FormShow() override;

    void FindTextChange();
    void FindTextEnter();
    void FindResultsClick();

    // Forgets the catalogue, which is about to be loaded again: nothing is
    // searched or shown from it until CatalogueLoaded.
    void ForgetCatalogue();
    // The catalogue is loaded: an open window searches it at once.
    void CatalogueLoaded();

    // The text the window searches for, as a line of the results list shows
    // result row.
    QString ResultLine(int32_t row) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void Search();
    void ShowMarks();
    void MoveCurrentResult(int32_t step);
    void GoToResult(int32_t row);

    const CSystem_List& systems_;
    const CPlanet_List& planets_;
    FindTarget& target_;
    std::unique_ptr<Ui::FindForm> ui_;
    SystemSearch search_;
    // Between ForgetCatalogue and CatalogueLoaded the lists are being refilled.
    bool loading_ = false;
};

// The Windows-1252 bytes of a typed text for the search. A character the code
// page lacks is taken as its plain letter where it has one ("Ā" as "A"), and
// otherwise as a zero byte, which no name holds.
std::string SearchBytes(const QString& text);
