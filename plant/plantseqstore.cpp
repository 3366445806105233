#include "plant/plantseqstore.h"

#include "platform/durablefile.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace PlantSeqStore
{

QMap<QString, qint64> load(const QString& path, QString* error)
{
    QMap<QString, qint64> seqs;
    QFile file(path);
    if (!file.exists())
        return seqs;
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return seqs;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (!doc.isObject()) {
        if (error)
            *error = parseError.errorString();
        return seqs;
    }
    const QJsonObject o = doc.object();
    for (auto it = o.begin(); it != o.end(); ++it) {
        const double v = it.value().toDouble(-1);
        if (v >= 0 && v == qint64(v))
            seqs.insert(it.key(), qint64(v));
    }
    return seqs;
}

bool save(const QString& path, const QMap<QString, qint64>& seqs, QString* error)
{
    QJsonObject o;
    for (auto it = seqs.begin(); it != seqs.end(); ++it)
        o.insert(it.key(), double(it.value()));
    QString reason;
    if (!DurableFile::replace(path, QJsonDocument(o).toJson(QJsonDocument::Compact), &reason)) {
        if (error)
            *error = reason;
        return false;
    }
    return true;
}

} // namespace PlantSeqStore
