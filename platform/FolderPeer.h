#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;

namespace platform {

// Lets a second start on the working folder bring the running program's
// window to the front, over a local socket in the folder. Only the holder of
// the folder's lock listens; a second start asks and exits.
class FolderPeer final : public QObject
{
    Q_OBJECT

public:
    // The socket's name in the folder.
    static constexpr const char* kSocketName = "kestrane.socket";

    // Listens in the folder (a socket an earlier run left is replaced: the
    // caller holds the lock) and calls raise for each second start.
    FolderPeer(const QString& folder, std::function<void()> raise);
    ~FolderPeer() override;
    FolderPeer(const FolderPeer&) = delete;
    FolderPeer& operator=(const FolderPeer&) = delete;

    bool Listening() const;

    // Asks the program listening in folder to come to the front; true once
    // it has said it did, false when none answers within a second.
    static bool AskToRaise(const QString& folder);

private:
    QLocalServer* server_;
    std::function<void()> raise_;
};

} // namespace platform
