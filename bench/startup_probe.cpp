// The program as players start it, with a probe that watches how it answers
// once its main window shows, for bench/startup.sh. From the first paint of
// the main window, for six seconds:
//   - a 10 ms timer records how late it runs: the longest stall of the event
//     loop;
//   - every 100 ms, Down is sent to the system list: the time to interactive
//     is when the first key is answered after which every key is answered,
//     and the event loop never stalls, within 50 ms;
//   - with KESTRANE_PROBE_FIND=1, as a player opening Find early: the Find
//     window is opened at 1.0 s (as Ctrl+F opens it) and "a" typed at 1.6 s,
//     each timed until the event loop is free again.
// KESTRANE_PROBE_START is the launch time (seconds since the epoch, as
// bash's EPOCHREALTIME gives it). Prints one line, then ends the program:
//   shown_ms tti_ms max_stall_ms key_p99_ms find_open_ms find_key_ms peak_MiB
#include "app/Globals.h"
#include "app/essai3.h"
#include "find/FindForm.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr double kRunMs = 6000;
constexpr double kAnswerMs = 50;

// Milliseconds since the epoch.
double Now()
{
    timespec now = {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

double PeakMiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    return -1;
}

class Probe final : public QObject
{
public:
    Probe() : QObject(qApp), launch_(std::atof(qgetenv("KESTRANE_PROBE_START").constData()) * 1000.0)
    {
        if (launch_ <= 0)
            launch_ = Now();
        qApp->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (shownAt_ == 0 && event->type() == QEvent::Paint && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->isWindow() && widget == Form1)
                Begin();
        }
        if (watched == list_ && event->type() == QEvent::KeyRelease && keyPosted_ != 0) {
            // Answered once the key's handlers have run: the next turn of the loop.
            const double posted = keyPosted_;
            keyPosted_ = 0;
            QTimer::singleShot(0, this, [this, posted] { keys_.push_back({posted, Now()}); });
        }
        return false;
    }

private:
    struct Key
    {
        double posted;
        double answered;
    };

    void Begin()
    {
        shownAt_ = Now();
        list_ = Form1->findChild<QWidget*>(QStringLiteral("SystemList"));
        ticker_.setTimerType(Qt::PreciseTimer);
        ticker_.setInterval(10);
        lastTick_ = shownAt_;
        connect(&ticker_, &QTimer::timeout, this, &Probe::Tick);
        ticker_.start();
        if (qgetenv("KESTRANE_PROBE_FIND") == "1") {
            QTimer::singleShot(1000, this, [this] {
                const double start = Now();
                FindForm->Open();
                QTimer::singleShot(0, this, [this, start] { findOpen_ = Now() - start; });
            });
            QTimer::singleShot(1600, this, [this] {
                auto* text = FindForm->findChild<QLineEdit*>(QStringLiteral("FindText"));
                const double start = Now();
                QCoreApplication::postEvent(text,
                                            new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));
                QTimer::singleShot(0, this, [this, start] { findKey_ = Now() - start; });
            });
        }
    }

    void Tick()
    {
        const double now = Now();
        if (now - lastTick_ > kAnswerMs)
            stalls_.push_back({lastTick_, now});
        maxStall_ = std::max(maxStall_, now - lastTick_ - 10);
        lastTick_ = now;
        if (now - lastKey_ >= 100 && keyPosted_ == 0 && list_ != nullptr) {
            lastKey_ = now;
            keyPosted_ = now;
            QCoreApplication::postEvent(list_, new QKeyEvent(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier));
            QCoreApplication::postEvent(list_,
                                        new QKeyEvent(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier));
        }
        if (now - shownAt_ >= kRunMs)
            Finish();
    }

    void Finish()
    {
        ticker_.stop();
        // Interactive from the first key answered in time after the last
        // stall and the last key answered late.
        double lastBad = shownAt_;
        for (const Key& stall : stalls_)
            lastBad = std::max(lastBad, stall.answered);
        std::vector<double> latencies;
        for (const Key& key : keys_) {
            latencies.push_back(key.answered - key.posted);
            if (key.answered - key.posted > kAnswerMs)
                lastBad = std::max(lastBad, key.answered);
        }
        double interactive = -1;
        for (const Key& key : keys_)
            if (key.posted >= lastBad) {
                interactive = key.answered;
                break;
            }
        std::sort(latencies.begin(), latencies.end());
        const double p99 = latencies.empty() ? -1 : latencies[latencies.size() * 99 / 100];
        std::printf("%.0f %.0f %.0f %.1f %.0f %.0f %.1f\n", shownAt_ - launch_,
                    interactive < 0 ? -1 : interactive - launch_, maxStall_, p99, findOpen_, findKey_,
                    PeakMiB());
        std::fflush(stdout);
        std::_Exit(0);
    }

    double launch_;
    double shownAt_ = 0;
    QWidget* list_ = nullptr;
    QTimer ticker_;
    double lastTick_ = 0;
    double lastKey_ = 0;
    double keyPosted_ = 0;
    double maxStall_ = 0;
    double findOpen_ = -1;
    double findKey_ = -1;
    std::vector<Key> stalls_;
    std::vector<Key> keys_;
};

void StartProbe()
{
    new Probe;
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(StartProbe)

int main(int argc, char** argv)
{
    return RunKestrane(argc, argv);
}
