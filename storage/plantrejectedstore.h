#pragma once
// Messages the broker would not take (it answered each of them with a
// disconnect, again and again): set aside in "<home>/data/plant-rejected.sqlite",
// table "Rejected" (id, stream, seq, date, time, topic, payload), so that the
// stream behind them goes on and nobody loses them: they can be read and
// sent by hand.
//
// Thread affinity: the publisher's worker thread; owns its connection.
#include <QString>

struct sqlite3;

class PlantRejectedStore
{
public:
    static constexpr const char* kFileName = "plant-rejected.sqlite";

    explicit PlantRejectedStore(const QString& path) : m_path(path) {}
    ~PlantRejectedStore();
    PlantRejectedStore(const PlantRejectedStore&) = delete;
    PlantRejectedStore& operator=(const PlantRejectedStore&) = delete;

    // Adds one message; false (with *error) when it could not be written.
    bool add(const QString& stream, qint64 seq, const QByteArray& topic, const QByteArray& payload,
             QString* error);
    // Messages set aside so far; 0 when there is no file; -1 when it cannot
    // be read.
    int count();

private:
    bool open(bool create, QString* error);

    QString m_path;
    sqlite3* m_db = nullptr;
};
