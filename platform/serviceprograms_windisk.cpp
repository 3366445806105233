// The Windows disk check's command line, built from the system directory.
// Platform-independent so that every build compiles and tests it.
#include "platform/serviceprograms.h"

#include <QDir>

namespace ServicePrograms
{

Command windowsDiskCheck(const QString& systemDir)
{
    Command c;
    if (systemDir.isEmpty())
        return c;
    QString dir = systemDir;
    dir.replace(QLatin1Char('\\'), QLatin1Char('/'));
    dir = QDir::cleanPath(dir);
    dir.replace(QLatin1Char('/'), QLatin1Char('\\'));
    c.program = dir + QStringLiteral("\\cmd.exe");
    // A console window of its own that stays open with the result; chkdsk
    // without options only reads the drive (no repair, no dismount).
    c.arguments = {QStringLiteral("/k"), dir + QStringLiteral("\\chkdsk.exe"),
                   QStringLiteral("d:")};
    return c;
}

} // namespace ServicePrograms
