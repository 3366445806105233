/*
 * Gives a BusAddress its dotted display text and its digits-only stored form, hashes it, and
 * registers it by name for queued signals.
 */
#include "protocol/busaddress.h"

QString BusAddress::toString() const
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(m_levels[0])
        .arg(m_levels[1])
        .arg(m_levels[2])
        .arg(m_levels[3]);
}

QString BusAddress::doserId() const
{
    return QStringLiteral("%1%2%3%4")
        .arg(m_levels[0])
        .arg(m_levels[1])
        .arg(m_levels[2])
        .arg(m_levels[3]);
}

size_t qHash(const BusAddress& address, size_t seed) noexcept
{
    // Mixes all four levels in order with the seed, matching operator== so that equal addresses
    // always hash alike.
    return qHashMulti(seed, address.level(0), address.level(1), address.level(2), address.level(3));
}

namespace
{
// Queued connections need the type known to the meta-type system by name.
const int busAddressTypeId = qRegisterMetaType<BusAddress>("BusAddress");
} // namespace
