#include "plant/plantclientid.h"

#include "platform/durablefile.h"
#include "platform/homepaths.h"

#include <QFile>
#include <QRandomGenerator>

namespace
{
const char* const kPrefix = "linestation";
}

namespace PlantClientId
{

bool isValid(const QString& id)
{
    if (!id.startsWith(QLatin1String(kPrefix)) ||
        id.size() != int(qstrlen(kPrefix)) + kRandomDigits)
        return false;
    for (const QChar c : id) {
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
              (c >= QLatin1Char('a') && c <= QLatin1Char('z'))))
            return false;
    }
    return true;
}

QString loadOrCreate(const QString& settingsDir, QString* error)
{
    const QString path = settingsDir + QLatin1String(kFileName);
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QString id = QString::fromLatin1(file.read(256)).trimmed();
        if (isValid(id))
            return id;
    }
    QString id = QLatin1String(kPrefix);
    QRandomGenerator* random = QRandomGenerator::system();
    for (int i = 0; i < kRandomDigits; ++i)
        id += QLatin1Char("0123456789abcdef"[random->bounded(16)]);
    HomePaths::ensureDir(settingsDir);
    // Replaced as a whole (DurableFile): a power cut never leaves an empty
    // id behind, and the watcher of hand edits knows the write for the
    // station's own.
    QString reason;
    if (!DurableFile::replace(path, id.toLatin1() + '\n', &reason) && error)
        *error = reason;
    return id;
}

} // namespace PlantClientId
