#pragma once

#include "find/FindTarget.h"
#include "platform/Form.h"
#include "search/SystemSearch.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

class CSystem_List;
class Catalogue;

namespace Ui {
class FindForm;
}

// The Find System window: a text, the systems whose name or one of whose
// planets' names holds it, best first, and their count. It follows every
// keystroke and marks the results on the map while it is shown.
class TFindForm final : public platform::Form
{
    Q_OBJECT

public:
    // Searches the catalogue, which outlives this window, with its index.
    TFindForm(Catalogue& catalogue, FindTarget& target);
    ~TFindForm() override;

    // Shows the window, or brings it to the front, with its text focused and
    // all of it selected (Ctrl+F).
    void Open();
    void FormShow() override;

    void FindTextChange();
    void FindTextEnter();
    void FindResultsClick();
    void AddToRouteButtonClick();
    void AddAllToRouteButtonClick();

    // The catalogue is about to be loaded again: nothing is searched or
    // shown from it until CatalogueLoaded.
    void ForgetCatalogue();
    // The catalogue is loaded: an open window searches it at once.
    void CatalogueLoaded();

    // The text the window searches for, as a line of the results list shows
    // result row.
    QString ResultLine(int32_t row) const;

Q_SIGNALS:
    // The result Enter would take, and every listed result in order, as
    // stops for the Route Planner.
    void addToRoute(int32_t index);
    void addAllToRoute(const std::vector<int32_t>& indexes);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void Search();
    void ShowMarks();
    void ShowCurrentResult();
    void MoveCurrentResult(int32_t step);
    void GoToResult(int32_t row);

    Catalogue& catalogue_;
    const CSystem_List& systems_;
    FindTarget& target_;
    std::unique_ptr<Ui::FindForm> ui_;
    // The catalogue's index, and the results of the last search.
    SystemSearch& search_;
    // Between ForgetCatalogue and CatalogueLoaded the lists are being refilled.
    bool loading_ = false;
};

// The Windows-1252 bytes of a typed text for the search. A character the code
// page lacks is taken as its plain letter where it has one ("Ā" as "A"), and
// otherwise as a zero byte, which no name holds.
std::string SearchBytes(const QString& text);
