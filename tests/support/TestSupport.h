#pragma once

#include <QByteArray>
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <string>

namespace testsupport {

// Answers every modal message box that opens while it lives: records its
// caption, text and icon, then presses its default (or first) button.
class MessageBoxAnswerer final : public QObject
{
    Q_OBJECT

public:
    MessageBoxAnswerer();

    QStringList texts;
    QStringList captions;
    QList<QMessageBox::Icon> icons;

private:
    void Poll();
    QTimer timer_;
};

// A fresh temporary folder made the working directory while it lives.
class TempWorkDir final
{
public:
    TempWorkDir();
    ~TempWorkDir();
    TempWorkDir(const TempWorkDir&) = delete;
    TempWorkDir& operator=(const TempWorkDir&) = delete;

    QString Path() const { return dir_.path(); }
    QString FilePath(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
    QString previous_;
};

// Writes bytes to a file (in the working directory when relative).
void WriteFile(const QString& path, const QByteArray& bytes);
QByteArray ReadFile(const QString& path);
// Copies a fixture from tests/data into the working directory.
void CopyFixture(const QString& fixture, const QString& to);

} // namespace testsupport
