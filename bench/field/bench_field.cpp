// The main screen's live weight field: CPU time of the GUI thread per new
// value, from setting the text until the field is on the screen, in two ways:
//   live      - as the screen shows it: LiveField sets the text and paints
//               the field at once (cached frame, text drawn alone);
//   lineedit  - as a plain line edit: QLineEdit::setText, then the update it
//               posts is handled by the event loop and QLineEdit paints
//               (over the field's backdrop).
// Each way runs the same sequence of values (a weight that changes on every
// read, as while the doser works), alternating in rounds; the figures are the
// median and the spread over the rounds. Runs the main window without a
// controller, offscreen unless QT_QPA_PLATFORM says otherwise. Prints figures
// only. Usage: bench_field [values per round, default 2000]
#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "app/livefield.h"
#include "app/mainwindow.h"
#include "app/stationlook.h"
#include "ui_mainwindow.h"

namespace
{
constexpr int defaultValues = 2000;
constexpr int rounds = 5;
// Time for the window to be shown before measuring.
constexpr int settleMs = 500;

double threadCpuUs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

void settle()
{
    QEventLoop loop;
    QTimer::singleShot(settleMs, &loop, &QEventLoop::quit);
    loop.exec();
}

QString weightText(int i)
{
    // 0.00 ... 99.99 and back: every value differs from the one before.
    return QString::number((i % 10000) / 100.0, 'f', 2);
}

// CPU time of the GUI thread per value, in microseconds.
double run(QLineEdit* field, bool live, int values, int offset)
{
    LiveField* liveField = LiveField::of(field);
    liveField->setDrawing(live);
    const double start = threadCpuUs();
    for (int i = 0; i < values; ++i) {
        const QString text = weightText(offset + i);
        if (live)
            liveField->setText(text);
        else
            field->setText(text);
        QCoreApplication::processEvents();
    }
    const double perValue = (threadCpuUs() - start) / values;
    liveField->setDrawing(true);
    return perValue;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int values = argc > 1 ? std::max(1, atoi(argv[1])) : defaultValues;
    QTemporaryDir home;
    qputenv("LINE_STATION_HOME", home.path().toLocal8Bit());

    QApplication app(argc, argv);
    StationLook::applyToApplication();
    MainWindow line;
    StationLook::applyToWindow(&line);
    line.show();
    settle();
    QLineEdit* field = line.form()->weightInHopper;
    if (!LiveField::of(field)) {
        std::fprintf(stderr, "bench_field: the weight field is not a live field\n");
        return 1;
    }
    field->repaint(); // its backdrop is known from here on

    const int drawnBefore = LiveField::of(field)->paintsDrawn();
    std::vector<double> live, lineEdit;
    for (int r = 0; r < rounds; ++r) {
        lineEdit.push_back(run(field, false, values, r * values));
        live.push_back(run(field, true, values, r * values));
    }
    const int drawn = LiveField::of(field)->paintsDrawn() - drawnBefore;
    const auto report = [](const char* name, std::vector<double> v) {
        std::sort(v.begin(), v.end());
        std::printf("  %-9s %7.1f us per value (median of %zu rounds; %.1f .. %.1f)\n", name,
                    v[v.size() / 2], v.size(), v.front(), v.back());
    };
    std::printf("field bench: %d values per round, platform %s\n", values,
                qPrintable(QGuiApplication::platformName()));
    report("lineedit", lineEdit);
    report("live", live);
    std::printf("  live paints drawn: %d of %d values\n", drawn, rounds * values);
    return 0;
}
