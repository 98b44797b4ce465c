#include "find/FindForm.h"
// The generated form names its widget like the window's global.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#include "ui_FindForm.h"
#pragma GCC diagnostic pop

#include "catalogue/CPlanet.h"
#include "catalogue/CSystem.h"
#include "store/Catalogue.h"
#include "platform/Caption.h"
#include "platform/ListBox.h"
#include "platform/Text.h"

#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>

#include <algorithm>

namespace {

// The list shows the best results up to this many, and then one line saying
// how many more there are: a list view lays out every line it is given on
// each change, which for a million results would cost many frames a
// keystroke, and nobody reads past the first few thousand. The count and the
// marks cover every result.
constexpr int32_t kListedResults = 10000;

} // namespace

std::string SearchBytes(const QString& text)
{
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    for (const QChar c : text) {
        std::string byte = platform::ToAnsi(QString(c));
        if (byte == "?" && c != QLatin1Char('?')) {
            // A letter the code page lacks may still have a plain letter in it.
            const QString plain =
                c.decomposition().isEmpty() ? QString(c.toLower()) : c.decomposition().left(1);
            byte = platform::ToAnsi(plain);
            if (byte == "?")
                byte = std::string(1, '\0');
        }
        bytes += byte;
    }
    return bytes;
}

TFindForm::TFindForm(Catalogue& catalogue, FindTarget& target)
    : catalogue_(catalogue), systems_(catalogue.Systems()), target_(target),
      ui_(std::make_unique<Ui::FindForm>()), search_(catalogue.Search()), loading_(!catalogue.IsWhole())
{
    ui_->setupUi(this);
    SetTitle(QStringLiteral("Find System"));
    PlaceAt(900, 111);
    FixSize();
    SetStayOnTop();
    ui_->FindResults->SetItemHeight(13);

    connect(ui_->FindText, &QLineEdit::textChanged, this, &TFindForm::FindTextChange);
    connect(ui_->FindText, &QLineEdit::returnPressed, this, &TFindForm::FindTextEnter);
    connect(ui_->FindResults, &platform::ListBox::MouseDown, this, [this](Qt::MouseButton button) {
        if (button == Qt::LeftButton)
            FindResultsClick();
    });
    connect(ui_->FindResults, &QAbstractItemView::doubleClicked, this, &TFindForm::FindResultsClick);
    connect(ui_->FindResults, &platform::ListBox::KeyDown, this, [this](int key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            FindResultsClick();
    });
    connect(ui_->AddToRouteButton, &QPushButton::clicked, this, &TFindForm::AddToRouteButtonClick);
    connect(ui_->AddAllToRouteButton, &QPushButton::clicked, this, &TFindForm::AddAllToRouteButtonClick);
    ui_->FindText->installEventFilter(this);
    // A click, Up and Down move the result Enter would take; the map follows.
    connect(ui_->FindResults->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TFindForm::ShowCurrentResult);
    // Ctrl+F here too: back to the text, all of it selected.
    auto* find = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
    connect(find, &QShortcut::activated, this, &TFindForm::Open);
    connect(&catalogue_, &Catalogue::aboutToReload, this, &TFindForm::ForgetCatalogue);
    connect(&catalogue_, &Catalogue::loaded, this, &TFindForm::CatalogueLoaded);
    connect(&catalogue_, &Catalogue::searchReady, this, [this] {
        if (isVisible())
            Search();
    });
}

TFindForm::~TFindForm() = default;

void TFindForm::FormShow()
{
    Search();
    ui_->FindText->setFocus(Qt::ShortcutFocusReason);
    ui_->FindText->selectAll();
}

void TFindForm::Open()
{
    Show();
    // Already shown: FormShow does not run again, but the text still takes the focus.
    ui_->FindText->setFocus(Qt::ShortcutFocusReason);
    ui_->FindText->selectAll();
}

void TFindForm::keyPressEvent(QKeyEvent* event)
{
    // The text and the list leave Escape to their window.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        Hide();
        return;
    }
    platform::Form::keyPressEvent(event);
}

void TFindForm::hideEvent(QHideEvent* event)
{
    platform::Form::hideEvent(event);
    target_.ShowFindMarks({});
}

void TFindForm::FindTextChange()
{
    Search();
}

void TFindForm::FindTextEnter()
{
    GoToResult(std::max(ui_->FindResults->currentRow(), 0));
}

void TFindForm::FindResultsClick()
{
    GoToResult(ui_->FindResults->currentRow());
}

void TFindForm::ForgetCatalogue()
{
    loading_ = true;
    Search();
}

void TFindForm::CatalogueLoaded()
{
    loading_ = false;
    // A hidden window indexes the catalogue when it is next shown.
    if (isVisible())
        Search();
}

void TFindForm::Search()
{
    const QString text = ui_->FindText->text();
    if (!loading_ && isVisible())
        catalogue_.IndexForSearch();
    // Until the planets are in and indexed, the window says what it waits
    // for, and searches as soon as it can.
    const bool ready = !loading_ && catalogue_.SearchReady();
    const bool waiting = isVisible() && !ready && (catalogue_.PlanetsPending() || !loading_);
    if (waiting)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
    search_.Find(ready ? SearchBytes(text) : std::string());

    const int32_t count = search_.MatchCount();
    const int32_t listed = std::min(count, kListedResults);
    ui_->FindResults->SetLines(listed < count ? listed + 1 : listed,
                               [this](int row) { return ResultLine(row); });
    if (count > 0)
        ui_->FindResults->Select(0);
    QString caption;
    if (waiting)
        caption = catalogue_.PlanetsPending() ? QStringLiteral("loading planets...")
                                              : QStringLiteral("indexing...");
    else if (!text.trimmed().isEmpty()) {
        if (count == 0)
            caption = QStringLiteral("No system found");
        else if (count == 1)
            caption = QStringLiteral("1 system found");
        else
            caption = platform::DecimalCaption(count) + QStringLiteral(" systems found");
    }
    platform::SetCaption(ui_->FindCount, caption);
    ShowMarks();
}

void TFindForm::ShowMarks()
{
    if (isVisible())
        target_.ShowFindMarks(search_.MatchPlaces());
    else
        target_.ShowFindMarks({});
    ShowCurrentResult();
}

void TFindForm::ShowCurrentResult()
{
    // Enter takes the picked result, or the first.
    const int32_t row = std::max(ui_->FindResults->currentRow(), 0);
    const bool any = isVisible() && !loading_ && row < std::min(search_.MatchCount(), kListedResults);
    target_.ShowCurrentFindResult(any ? search_.MatchAt(row) : -1);
}

QString TFindForm::ResultLine(int32_t row) const
{
    if (row == kListedResults && row < search_.MatchCount())
        return QStringLiteral("... and ") + platform::DecimalCaption(search_.MatchCount() - row) +
               QStringLiteral(" more: type more of the name to list them");
    if (row < 0 || row >= search_.MatchCount())
        return {};
    const int32_t i = search_.MatchAt(row);
    QString line = platform::FromAnsi(systems_.GetName(i)) + QStringLiteral(" (") +
                   platform::DecimalCaption(systems_.GetX(i)) + QStringLiteral(" , ") +
                   platform::DecimalCaption(systems_.GetY(i)) + QStringLiteral(")");
    if (search_.RankAt(row) == MatchRank::PlanetName)
        line += QStringLiteral(" \u2014 planet ") + platform::FromAnsi(search_.PlanetNameAt(row));
    return line;
}

bool TFindForm::eventFilter(QObject* watched, QEvent* event)
{
    // Up and Down in the text move the result that Enter takes.
    if (watched == ui_->FindText && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            MoveCurrentResult(key == Qt::Key_Up ? -1 : 1);
            return true;
        }
    }
    return platform::Form::eventFilter(watched, event);
}

void TFindForm::MoveCurrentResult(int32_t step)
{
    const int32_t count = search_.MatchCount();
    if (count == 0)
        return;
    const int32_t row =
        std::clamp(ui_->FindResults->currentRow() + step, 0, std::min(count, kListedResults) - 1);
    ui_->FindResults->Select(row);
    ui_->FindResults->scrollTo(ui_->FindResults->model()->index(row, 0));
}

void TFindForm::GoToResult(int32_t row)
{
    if (loading_ || row < 0 || row >= std::min(search_.MatchCount(), kListedResults))
        return;
    target_.GoToSystem(search_.MatchAt(row));
}

void TFindForm::AddToRouteButtonClick()
{
    const int32_t row = std::max(ui_->FindResults->currentRow(), 0);
    if (!loading_ && row < std::min(search_.MatchCount(), kListedResults))
        Q_EMIT addToRoute(search_.MatchAt(row));
}

void TFindForm::AddAllToRouteButtonClick()
{
    if (loading_)
        return;
    const int32_t count = std::min(search_.MatchCount(), kListedResults);
    std::vector<int32_t> indexes;
    indexes.reserve(static_cast<std::size_t>(count));
    for (int32_t row = 0; row < count; ++row)
        indexes.push_back(search_.MatchAt(row));
    if (!indexes.empty())
        Q_EMIT addAllToRoute(indexes);
}
