// Weight latency of the main screen: the simulated controller (on a
// pseudo-terminal, with the wire time of 115200 bit/s) gets a load placed on
// its idle hopper at random moments through its command input; the bench
// notes the moment the command went out and the moment the main screen's
// weight field was painted showing the new weight, and prints p50, p95 and
// the maximum of the differences.
// Usage: bench_latency [changes, default 200]. Meant for a real display
// (QT_QPA_PLATFORM=xcb under Xvfb); it runs offscreen too. Environment:
// LINE_STATION_SIM (default: the simulator built next to this program).
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/mainwindow.h"
#include "app/stationlook.h"
#include "common/benchsim.h"
#include "common/modalanswerer.h"
#include "devices/b358.h"
#include "platform/eventdispatcher.h"

using BenchSim::runEvents;
using BenchSim::startTimeoutMs;

namespace
{
constexpr int defaultChanges = 200;
// Longest wait for one change to show; a change that never shows counts as
// lost and is printed.
constexpr int changeTimeoutMs = 2000;
// Pause between a change showing and the next change: random in this range.
constexpr int minPauseMs = 20;
constexpr int maxPauseMs = 250;
// Object name of the main screen's weight field of doser 1.
constexpr const char* weightFieldName = "weightInHopper";

// Notes when the watched field is painted with the awaited text.
class PaintWatch : public QObject
{
public:
    PaintWatch(QLineEdit* field, const QElapsedTimer& clock) : m_field(field), m_clock(clock)
    {
        field->installEventFilter(this);
    }
    // Quits `loop` when the text has been painted.
    void await(const QString& text, QEventLoop* loop)
    {
        m_awaited = text;
        m_shownAt = -1;
        m_loop = loop;
    }
    qint64 shownAt() const { return m_shownAt; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_field && event->type() == QEvent::Paint && m_shownAt < 0 &&
            !m_awaited.isEmpty() && m_field->text() == m_awaited) {
            m_shownAt = m_clock.nsecsElapsed();
            if (m_loop)
                m_loop->quit();
        }
        return false;
    }

private:
    QLineEdit* m_field;
    const QElapsedTimer& m_clock;
    QString m_awaited;
    qint64 m_shownAt = -1;
    QEventLoop* m_loop = nullptr;
};

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    const size_t i = size_t(p * double(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}
} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int changes = argc > 1 ? qMax(1, atoi(argv[1])) : defaultChanges;

    QTemporaryDir home;
    QProcess sim;
    const QByteArray slave = BenchSim::startSimulator(sim, home, "bench_latency");
    if (slave.isEmpty())
        return 1;

    EventDispatcher::chooseBeforeApplication();
    QApplication app(argc, argv);
    // The station's own look, as main() sets it.
    StationLook::applyToApplication();
    auto* answerer = new ModalAnswerer;
    int result = 0;
    {
        MainWindow line;
        StationLook::applyToWindow(&line);
        line.show();
        line.initAfterShow();
        auto* field = line.findChild<QLineEdit*>(QLatin1String(weightFieldName));
        if (line.doserDevices().isEmpty() || !field) {
            std::fprintf(stderr, "bench_latency: no doser or no weight field (port %s)\n",
                         slave.constData());
            return 1;
        }
        B358* doser = line.doserDevices().first();
        const bool updated = BenchSim::waitForFirstUpdate(doser);
        delete answerer;
        answerer = nullptr;
        if (!updated) {
            std::fprintf(stderr, "bench_latency: the doser never answered\n");
            result = 1;
        } else {
            QElapsedTimer clock;
            clock.start();
            PaintWatch watch(field, clock);
            QRandomGenerator random(20261213);
            std::vector<double> ms;
            int lost = 0;
            int previous = -1;
            for (int i = 0; i < changes; ++i) {
                runEvents(int(random.bounded(minPauseMs, maxPauseMs + 1)));
                // A load in tenths that differs from the previous one; the
                // field shows it with the controller's weight decimals (one
                // at first power-up).
                int tenths = int(random.bounded(10, 5000));
                if (tenths == previous)
                    ++tenths;
                previous = tenths;
                const QString text = QString::number(tenths / 10.0, 'f', 1);
                QEventLoop shown;
                QTimer::singleShot(changeTimeoutMs, &shown, &QEventLoop::quit);
                watch.await(text, &shown);
                const qint64 sent = clock.nsecsElapsed();
                sim.write(QByteArray("load ") + text.toLatin1() + '\n');
                sim.waitForBytesWritten(startTimeoutMs);
                if (watch.shownAt() < 0)
                    shown.exec();
                const qint64 shownAt = watch.shownAt();
                watch.await(QString(), nullptr);
                sim.readAll(); // the simulator's "ok load" answers
                if (shownAt < 0) {
                    ++lost;
                    std::fprintf(stderr, "bench_latency: %s never showed\n", qPrintable(text));
                    continue;
                }
                ms.push_back(double(shownAt - sent) / 1e6);
            }
            std::printf("latency bench: %d changes on %s, %d shown, %d never shown\n", changes,
                        qPrintable(QGuiApplication::platformName()), int(ms.size()), lost);
            std::printf("  load command -> weight field painted: p50 %.1f ms, p95 %.1f ms, "
                        "max %.1f ms\n",
                        percentile(ms, 0.50), percentile(ms, 0.95),
                        ms.empty() ? 0.0 : *std::max_element(ms.begin(), ms.end()));
            std::fflush(stdout);
            result = lost == 0 ? 0 : 1;
        }
        line.close();
    }
    delete answerer;
    BenchSim::stopSimulator(sim);
    return result;
}
