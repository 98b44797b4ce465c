/*
 * Turns the result of a catalogue update into lines of text and reports back what the user does
 * with them. Filling the window builds two parallel sequences, the shown lines and a system id for
 * each; an activated row is looked up in the second and sent out as a signal. Both ways of filling
 * it also clear the status line, so a status has to be set after them. Showing, hiding or
 * refilling the visible window signals its visibility, on which the main window redraws its marks.
 */
#include "app/UpdateSummary.h"

#include "ui_UpdateSummary.h"

#include "platform/Placement.h"

#include <QListView>
#include <QPushButton>
#include <QStringListModel>

#include <string>

namespace {

// Refers to the summary's list without copying it, so it must not outlive the summary.
struct Section
{
    const char* title;
    const ChangeList& list;
    bool systems;
    bool withPlace;
};

} // namespace

TUpdateSummary::TUpdateSummary(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::TUpdateSummary>())
{
    ui_->setupUi(this);
    setFixedSize(size());
    setModal(false);
    lines_ = new QStringListModel(this);
    ui_->ChangesList->setModel(lines_);
    // activated comes from Enter and from a double-click.
    connect(ui_->ChangesList, &QListView::activated, this,
            [this](const QModelIndex& index) { ChangesListActivated(index.row()); });
    connect(ui_->UndoButton, &QPushButton::clicked, this, &TUpdateSummary::UndoButtonClick);
    connect(ui_->CloseButton, &QPushButton::clicked, this, &QDialog::hide);
}

TUpdateSummary::~TUpdateSummary() = default;

void TUpdateSummary::ShowSummary(const UpdateSummary& summary, bool undoPossible)
{
    ui_->ChangesDisp->setText(QString::fromStdString(summary.CountsText()));
    QStringList lines;
    lineSystems_.clear();
    // Removed systems are no longer in the catalogue: their lines only say
    // where they were.
    const Section sections[] = {
        {"Systems added:", summary.systemsAdded, true, true},
        {"Systems removed:", summary.systemsRemoved, false, true},
        {"Systems changed:", summary.systemsChanged, true, true},
        {"Planets added:", summary.planetsAdded, false, false},
        {"Planets removed:", summary.planetsRemoved, false, false},
        {"Planets changed:", summary.planetsChanged, false, false},
    };
    for (const Section& section : sections) {
        const ChangeList& list = section.list;
        if (list.count == 0)
            continue;
        lines.append(QString::fromLatin1(section.title));
        // The heading takes an entry too, so that row and index stay equal: added systems 7 and 9
        // give {0, 7, 9}, and row 2 chooses system 9.
        lineSystems_.push_back(0);
        const std::vector<std::string> texts = ChangeLines(list, section.withPlace);
        for (std::size_t i = 0; i < texts.size(); ++i) {
            lines.append(QStringLiteral("    ") + QString::fromLatin1(texts[i].c_str()));
            // There may be more texts than listed entries; the extra ones get 0 and cannot be
            // chosen.
            lineSystems_.push_back(section.systems && i < list.listed.size() ? list.listed[i].id : 0);
        }
    }
    lines_->setStringList(lines);
    // Must be set before the signal below, whose handler reads these places.
    addedPlaces_ = summary.addedPlaces;
    ui_->UndoButton->setEnabled(undoPossible);
    ShowStatus(QString());
    if (isVisible())
        Q_EMIT VisibilityChanged(true);
}

void TUpdateSummary::ShowMessage(const QString& text, bool undoPossible)
{
    ui_->ChangesDisp->setText(text);
    lines_->setStringList({});
    lineSystems_.clear();
    addedPlaces_.clear();
    ui_->UndoButton->setEnabled(undoPossible);
    ShowStatus(QString());
    // A window already on the screen gets no new show event, so the signal is sent by hand; with
    // no places left, the old marks go.
    if (isVisible())
        Q_EMIT VisibilityChanged(true);
}

void TUpdateSummary::ShowStatus(const QString& text)
{
    ui_->StatusDisp->setText(text);
}

void TUpdateSummary::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    Q_EMIT VisibilityChanged(true);
}

void TUpdateSummary::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    Q_EMIT VisibilityChanged(false);
}

void TUpdateSummary::ChangesListActivated(int row)
{
    // The sign is tested before the cast, which would turn -1 into a huge index.
    if (row >= 0 && static_cast<std::size_t>(row) < lineSystems_.size() &&
        lineSystems_[static_cast<std::size_t>(row)] != 0)
        Q_EMIT SystemChosen(lineSystems_[static_cast<std::size_t>(row)]);
}

void TUpdateSummary::UndoButtonClick()
{
    Q_EMIT UndoRequested();
}
