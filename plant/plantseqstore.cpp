/*
 * Reads and writes the acknowledged numbers as one JSON object: stream counts at the top level,
 * the close-scan cursor and its waiting list under their own keys, and each database's identity
 * and newest row ids under kDatabases. loadState() skips any value that is not a whole
 * non-negative number, and load() and save() are the map-only forms of loadState() and
 * saveState().
 */
#include "plant/plantseqstore.h"

#include "platform/durablefile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace
{
bool isCount(const QJsonValue& v)
{
    const double d = v.toDouble(-1);
    return d >= 0 && d == double(qint64(d));
}
} // namespace

namespace PlantSeqStore
{

State loadState(const QString& path, QString* error)
{
    State state;
    QFile file(path);
    // A missing file is not an error: the state stays empty and *error is left untouched.
    if (!file.exists())
        return state;
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return state;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (!doc.isObject()) {
        if (error)
            *error = parseError.errorString();
        return state;
    }
    const QJsonObject o = doc.object();
    for (auto it = o.begin(); it != o.end(); ++it) {
        if (isCount(it.value()))
            state.seqs.insert(it.key(), qint64(it.value().toDouble()));
    }
    // The cursor sits at the top level, so the loop above read it into seqs with the stream
    // counts; take() moves it out so it is not kept as a stream.
    if (state.seqs.contains(QLatin1String(kPeriodsCloseScanned)))
        state.closesScanned = state.seqs.take(QLatin1String(kPeriodsCloseScanned));
    for (const QJsonValue v : o.value(QLatin1String(kPeriodsCloseWaiting)).toArray()) {
        if (isCount(v))
            state.closesWaiting.append(qint64(v.toDouble()));
    }
    const QJsonObject dbs = o.value(QLatin1String(kDatabases)).toObject();
    for (auto it = dbs.begin(); it != dbs.end(); ++it) {
        const QJsonObject d = it.value().toObject();
        Database db;
        db.identity = d.value(QLatin1String("identity")).toString();
        const QJsonObject newest = d.value(QLatin1String("newest")).toObject();
        for (auto n = newest.begin(); n != newest.end(); ++n) {
            if (isCount(n.value()))
                db.newest.insert(n.key(), qint64(n.value().toDouble()));
        }
        state.databases.insert(it.key(), db);
    }
    return state;
}

QMap<QString, qint64> load(const QString& path, QString* error)
{
    return loadState(path, error).seqs;
}

bool saveState(const QString& path, const State& state, QString* error)
{
    QJsonObject o;
    for (auto it = state.seqs.begin(); it != state.seqs.end(); ++it)
        o.insert(it.key(), double(it.value()));
    // A closesScanned of -1 writes neither the cursor nor the waiting list, so a later loadState()
    // gives -1 and an empty list again.
    if (state.closesScanned >= 0) {
        o.insert(QLatin1String(kPeriodsCloseScanned), double(state.closesScanned));
        QJsonArray waiting;
        for (const qint64 id : state.closesWaiting)
            waiting.append(double(id));
        o.insert(QLatin1String(kPeriodsCloseWaiting), waiting);
    }
    if (!state.databases.isEmpty()) {
        QJsonObject dbs;
        for (auto it = state.databases.begin(); it != state.databases.end(); ++it) {
            QJsonObject newest;
            for (auto n = it->newest.begin(); n != it->newest.end(); ++n)
                newest.insert(n.key(), double(n.value()));
            dbs.insert(it.key(), QJsonObject{{QLatin1String("identity"), it->identity},
                                             {QLatin1String("newest"), newest}});
        }
        o.insert(QLatin1String(kDatabases), dbs);
    }
    QString reason;
    // The write goes through DurableFile::replace(), so a failure leaves the old file as it was,
    // except when only the final folder sync failed.
    if (!DurableFile::replace(path, QJsonDocument(o).toJson(QJsonDocument::Compact), &reason)) {
        if (error)
            *error = reason;
        return false;
    }
    return true;
}

bool save(const QString& path, const QMap<QString, qint64>& seqs, QString* error)
{
    State state;
    state.seqs = seqs;
    // A State holding only seqs writes no cursor and no databases, so save() drops whatever of
    // those the file held.
    return saveState(path, state, error);
}

} // namespace PlantSeqStore
