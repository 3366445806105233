#pragma once
// PlantJsonObject: the compact JSON text of one flat message of the plant
// feed (strings, numbers, null), written straight into bytes. The text is
// byte for byte the one QJsonDocument(QJsonObject).toJson(Compact) makes of
// the same members: keys in ascending order, an integral number up to 2^53
// as an integer, any other finite number in Qt's shortest form, a number
// that is not finite as null, strings as UTF-8 with the same escapes. It
// spares the tree of values Qt builds per message, which a backlog of
// hundreds of thousands of rows pays for each row.
//
// Keys are ASCII literals that live as long as the object; a key added twice
// keeps its last value (as QJsonObject::insert does).
//
// Thread affinity: none (a value type, used by one thread at a time).
#include <QByteArray>
#include <QString>

#include <QVarLengthArray>

class PlantJsonObject
{
public:
    // The JSON text of a value on its own, for members added with
    // addJson() (a fragment made once and used for many messages).
    static QByteArray string(const QString& value);
    static QByteArray number(double value);
    static QByteArray null() { return QByteArrayLiteral("null"); }

    void addString(const char* key, const QString& value);
    void addNumber(const char* key, double value);
    void addNull(const char* key);
    // A member whose value is already JSON text (from the functions above).
    void addJson(const char* key, const QByteArray& json);

    QByteArray toJson() const;

private:
    struct Member {
        const char* key;
        qsizetype begin;
        qsizetype end;
    };
    Member& member(const char* key);

    QByteArray m_values;
    // Room for the largest message without a heap allocation.
    QVarLengthArray<Member, 24> m_members;
};
