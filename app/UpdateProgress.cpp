#include "app/UpdateProgress.h"

#include "ui_UpdateProgress.h"

#include "common/IntToDecimal.h"
#include "platform/Placement.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

namespace {

// Steps of the bar: a total of any size is shown to a tenth of a percent.
constexpr int kBarSteps = 1000;

QString Grouped(int64_t value)
{
    return QString::fromStdString(GroupedDecimal(value));
}

} // namespace

TUpdateProgress::TUpdateProgress(QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TUpdateProgress>())
{
    ui_->setupUi(this);
    CatalogueLabel = ui_->CatalogueLabel;
    BytesLabel = ui_->BytesLabel;
    ProgressBar = ui_->ProgressBar;
    CancelButton = ui_->CancelButton;
    setFixedSize(size());
    setWindowModality(Qt::ApplicationModal);
    // Modal, it must never hide under the windows that stay on top: a
    // covered Cancel would leave only Escape.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    connect(CancelButton, &QPushButton::clicked, this, &TUpdateProgress::reject);
}

TUpdateProgress::~TUpdateProgress() = default;

bool TUpdateProgress::Update(const char* catalogue, int64_t received, int64_t total)
{
    if (cancelled_)
        return false;
    CatalogueLabel->setText(
        QStringLiteral("Loading the %1 catalogue...").arg(QString::fromLatin1(catalogue)));
    BytesLabel->setText(total >= 0
                            ? QStringLiteral("%1 of %2 bytes received").arg(Grouped(received), Grouped(total))
                            : QStringLiteral("%1 bytes received").arg(Grouped(received)));
    if (total > 0) {
        ProgressBar->setRange(0, kBarSteps);
        ProgressBar->setValue(static_cast<int>(std::clamp(received, int64_t{0}, total) * kBarSteps / total));
    } else {
        // No total: a busy bar, which moves while nothing arrives yet.
        ProgressBar->setRange(0, 0);
    }
    if (!isVisible())
        ShowAboveTheOthers();
    return !cancelled_;
}

void TUpdateProgress::ShowAboveTheOthers()
{
    if (const QWidget* owner = parentWidget())
        platform::PlaceUncovered(*this, *owner);
    show();
    raise();
    activateWindow();
    CancelButton->setFocus();
}

void TUpdateProgress::reject()
{
    const bool first = !cancelled_;
    cancelled_ = true;
    hide();
    if (first)
        Q_EMIT Cancelled();
}
