#pragma once
// BusAddress: the four address levels of a bus device as one value. Equal
// when all four levels are equal; hashable; registered as a metatype so it
// travels in queued signals.
//
// doserId() is the stored form of the history and event databases (the four
// levels written one after another, "1000"); it is not unique (1.11.0.0 and
// 11.1.0.0 both give "11100") and is never used to find a device.
//
// A plain value: any thread, owns nothing.
#include <QHashFunctions>
#include <QMetaType>
#include <QString>

class BusAddress
{
public:
    constexpr BusAddress() = default;
    constexpr BusAddress(int a0, int a1, int a2, int a3) : m_levels{a0, a1, a2, a3} {}

    // Level 0..3; the level is taken modulo 4.
    constexpr int level(int i) const { return m_levels[i & 3]; }

    // "1.0.0.0"
    QString toString() const;
    // "1000": the stored doser_id of this address.
    QString doserId() const;

    friend constexpr bool operator==(const BusAddress& a, const BusAddress& b)
    {
        return a.m_levels[0] == b.m_levels[0] && a.m_levels[1] == b.m_levels[1] &&
               a.m_levels[2] == b.m_levels[2] && a.m_levels[3] == b.m_levels[3];
    }
    friend constexpr bool operator!=(const BusAddress& a, const BusAddress& b) { return !(a == b); }

private:
    int m_levels[4] = {0, 0, 0, 0};
};

size_t qHash(const BusAddress& address, size_t seed = 0) noexcept;

Q_DECLARE_METATYPE(BusAddress)
