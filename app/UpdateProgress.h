#pragma once

#include "web/CatalogueDownload.h"

#include <QDialog>

#include <cstdint>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;

namespace Ui {
class TUpdateProgress;
}

// The modal window shown while the catalogues download: which catalogue is
// loading, a bar (the share received when the server gives the total, a busy
// bar when it does not) with the bytes received so far beside it, and
// Cancel, which Escape presses too. While it is up the other windows take no
// input but keep repainting: the downloads run beside the event loop. It belongs to the window that started
// the update, stays above every other window of the program (the viewer and the travel calculator stay on top
// too) and opens where none of them covers it.
class TUpdateProgress final : public QDialog, public DownloadProgress
{
    Q_OBJECT

public:
    explicit TUpdateProgress(QWidget* parent);
    ~TUpdateProgress() override;

    // Shows the window on the first call and updates it; false once the
    // user has cancelled.
    bool Update(const char* catalogue, int64_t received, int64_t total) override;

Q_SIGNALS:
    // The user cancelled: the update is to stop at once.
    void Cancelled();

protected:
    // Escape and the close box cancel, as the button does.
    void reject() override;

private:
    // The controls, named as the window's layout names them.
    QLabel* CatalogueLabel = nullptr;
    QLabel* BytesLabel = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QPushButton* CancelButton = nullptr;

    void ShowAboveTheOthers();

    std::unique_ptr<Ui::TUpdateProgress> ui_;
    bool cancelled_ = false;
};
