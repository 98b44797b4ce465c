#pragma once

#include "store/CatalogueDiff.h"

#include <QDialog>

#include <cstdint>
#include <memory>
#include <vector>

class QStringListModel;

namespace Ui {
class TUpdateSummary;
}

// The window that says what the last web update changed: the counts of added,
// removed and changed systems and planets, the lists below them, and a button
// that undoes the update. Not modal: the player goes on using the program,
// and Enter or a double-click on a system's line selects it in the main
// window.
class TUpdateSummary final : public QDialog
{
    Q_OBJECT

public:
    explicit TUpdateSummary(QWidget* parent);
    ~TUpdateSummary() override;

    // Shows what summary says; the undo button is offered when undo is
    // possible.
    void ShowSummary(const UpdateSummary& summary, bool undoPossible);
    // Shows a sentence in place of the counts, and no list.
    void ShowMessage(const QString& text, bool undoPossible);
    // The line under the lists ("The previous catalogue is back.").
    void ShowStatus(const QString& text);

    // The systems the summary counts as added, for the marks on the map.
    const std::vector<GalaxyPoint>& AddedPlaces() const { return addedPlaces_; }

Q_SIGNALS:
    // A system's line was chosen: the id of the system.
    void SystemChosen(int32_t id);
    void UndoRequested();
    // Shown or hidden, so that the map's marks follow the window.
    void VisibilityChanged(bool visible);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void ChangesListActivated(int row);
    void UndoButtonClick();

    std::unique_ptr<Ui::TUpdateSummary> ui_;
    QStringListModel* lines_ = nullptr;
    // For each line, the id of the system it names; 0 for the others.
    std::vector<int32_t> lineSystems_;
    std::vector<GalaxyPoint> addedPlaces_;
};
