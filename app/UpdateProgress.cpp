#include "app/UpdateProgress.h"

#include "ui_UpdateProgress.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

namespace {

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
    CancelButton = ui_->CancelButton;
    setFixedSize(size());
    setWindowModality(Qt::ApplicationModal);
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
    if (!isVisible()) {
        show();
        CancelButton->setFocus();
    }
    // Modal: only this window takes input, every window repaints.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return !cancelled_;
}

void TUpdateProgress::reject()
{
    cancelled_ = true;
    hide();
}
