#include "platform/homepaths.h"

#include <QCoreApplication>
#include <QDir>

namespace HomePaths {

QString home()
{
    const QByteArray env = qgetenv("LINE_STATION_HOME");
    QString dir;
    if (!env.isEmpty())
        dir = QString::fromLocal8Bit(env);
    else if (QCoreApplication::instance())
        dir = QCoreApplication::applicationDirPath();
    else
        dir = QDir::currentPath();
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    return dir;
}

QString dataDir() { return home() + QStringLiteral("/data/"); }
QString exportDir() { return home() + QStringLiteral("/export/"); }
QString settingsDir() { return home() + QStringLiteral("/settings/"); }

bool ensureDir(const QString& path)
{
    QDir d;
    return d.mkpath(path) && QDir(path).exists();
}

} // namespace HomePaths
