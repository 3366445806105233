// line-powercut: the station's storage through a working shift with power
// cuts (see shift.h and powercut.h).
//
//   line-powercut [--cuts N] [--seed S] [--journal product|wal|delete]
//                 [--max-ops N] [--home DIR]
//
// Ends with "powercut: cuts=N opened=N integrity_ok=N history_exact=N
// settings_whole=N seed=S"; the exit status is 0 only when every count equals
// the number of cuts. The first failures are listed before that line.
#include "powercut/shift.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

// Parses the options into PowerCutShift::Options, runs the shift, lists failures on stderr and
// writes the counts on stdout.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("power cuts through a working shift"));
    parser.addHelpOption();
    // Defaults: 200 cuts, seed 1 and a cut within 300 operations.
    const QCommandLineOption cuts(QStringLiteral("cuts"), QStringLiteral("number of cuts"),
                                  QStringLiteral("N"), QStringLiteral("200"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("seed of the cut points"),
                                  QStringLiteral("S"), QStringLiteral("1"));
    const QCommandLineOption journal(QStringLiteral("journal"),
                                     QStringLiteral("product (as the station sets it), wal or delete"),
                                     QStringLiteral("mode"), QStringLiteral("product"));
    const QCommandLineOption maxOps(QStringLiteral("max-ops"),
                                    QStringLiteral("a cut falls within this many operations"),
                                    QStringLiteral("N"), QStringLiteral("300"));
    const QCommandLineOption home(QStringLiteral("home"),
                                  QStringLiteral("station home to use (default: a new one)"),
                                  QStringLiteral("DIR"));
    parser.addOptions({cuts, seed, journal, maxOps, home});
    parser.process(app);

    PowerCutShift::Options o;
    bool ok1 = false;
    bool ok2 = false;
    bool ok3 = false;
    // Each ok flag goes false on non-numeric text, and the check below then refuses the arguments.
    o.cuts = parser.value(cuts).toLongLong(&ok1);
    o.seed = parser.value(seed).toULongLong(&ok2);
    o.maxOpsToCut = parser.value(maxOps).toLongLong(&ok3);
    o.home = parser.value(home);
    const QString j = parser.value(journal);
    // "product" leaves the journal mode at its default; an unknown mode clears ok1 so it is
    // refused like a bad number.
    if (j == QLatin1String("wal"))
        o.journal = PowerCutShift::Journal::Wal;
    else if (j == QLatin1String("delete"))
        o.journal = PowerCutShift::Journal::Delete;
    else if (j != QLatin1String("product"))
        ok1 = false;
    QTextStream err(stderr);
    // Status 2 is kept for bad arguments, apart from 1 for a failed run.
    if (!ok1 || !ok2 || !ok3 || o.cuts < 1 || o.maxOpsToCut < 1) {
        err << "line-powercut: bad arguments (see --help)\n";
        return 2;
    }
    QElapsedTimer timer;
    timer.start();
    const PowerCutShift::Tally t = PowerCutShift::run(o);
    QTextStream out(stdout);
    for (const QString& f : t.failures)
        err << "powercut: FAIL " << f << '\n';
    // Flushed before the report, so the listed failures come ahead of it.
    err.flush();
    out << "powercut: journal=" << j << " torn_cuts=" << t.tornCuts << " passes=" << t.passes
        << " operations=" << t.operations << " seconds=" << QString::number(timer.elapsed() / 1000.0, 'f', 1)
        << '\n';
    out << "powercut: cut at";
    for (auto it = t.cutKinds.cbegin(); it != t.cutKinds.cend(); ++it)
        out << ' ' << QString(it.key()).replace(QLatin1Char(' '), QLatin1Char('_')) << '=' << it.value();
    out << '\n';
    out << PowerCutShift::summary(t, o.seed) << '\n';
    // Status 0 needs every check good and every requested cut to have happened.
    return t.allGood() && t.cuts == o.cuts ? 0 : 1;
}
