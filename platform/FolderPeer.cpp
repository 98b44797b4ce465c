/*
 * Two starts of the program talk here over a local socket, one line each way. The listening side
 * works through signals, so it needs a running event loop; it runs its callback for a request and
 * then confirms. The asking side blocks instead, until it reads the confirmation or a wait runs
 * out.
 */
#include "platform/FolderPeer.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

#include <utility>

namespace platform {

namespace {

constexpr char kRaise[] = "raise\n";
constexpr char kRaised[] = "raised\n";
// Milliseconds for one wait, not for the whole exchange: connecting, writing and each wait for
// more of the answer start it anew.
constexpr int kAnswerMs = 1000;

QString SocketPath(const QString& folder)
{
    return QDir(folder).absoluteFilePath(QString::fromLatin1(FolderPeer::kSocketName));
}

} // namespace

FolderPeer::FolderPeer(const QString& folder, std::function<void()> raise)
    : server_(new QLocalServer(this)), raise_(std::move(raise))
{
    const QString path = SocketPath(folder);
    QLocalServer::removeServer(path);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(path)) {
        // The program works on; a second start then says who holds the folder.
        qWarning("kestrane: no second start can bring this window to the front: %s",
                 qPrintable(server_->errorString()));
        return;
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = server_->nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                // A line may arrive in pieces: after "rai" this returns, and a later readyRead
                // finds it whole.
                if (!peer->canReadLine())
                    return;
                if (peer->readLine() == kRaise) {
                    // Runs before the answer is written, so the asker reads "raised" only once the
                    // callback has returned.
                    raise_();
                    peer->write(kRaised);
                }
                peer->disconnectFromServer();
            });
        }
    });
}

FolderPeer::~FolderPeer()
{
    server_->close();
}

bool FolderPeer::Listening() const
{
    return server_->isListening();
}

bool FolderPeer::AskToRaise(const QString& folder)
{
    QLocalSocket socket;
    socket.connectToServer(SocketPath(folder));
    if (!socket.waitForConnected(kAnswerMs))
        return false;
    socket.write(kRaise);
    if (!socket.waitForBytesWritten(kAnswerMs))
        return false;
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(kAnswerMs))
            return false;
    }
    return socket.readLine() == kRaised;
}

} // namespace platform
