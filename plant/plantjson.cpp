/*
 * Writes the compact JSON text of a flat object straight into bytes. Each add call appends its
 * value's JSON text to one shared buffer, m_values, and records the key with the byte range of
 * that value. toJson() then sorts the keys and joins each key with its range into the object text.
 * A key added again reuses its member entry, so its range points at the newer bytes and the older
 * bytes stay unread in the buffer. The helpers in the anonymous namespace do all escaping and
 * number formatting, and string() and number() expose them for fragments made once.
 */
#include "plant/plantjson.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Integral numbers up to this magnitude are written as integers (beyond it
// a double no longer holds every integer).
constexpr double kLargestExactInteger = 9007199254740992.0; // 2^53

// Lower-case hex digit for 0..15. Callers mask to four bits first, so 11 gives 'b'.
char hexDigit(unsigned v)
{
    return char(v < 10 ? '0' + v : 'a' + v - 10);
}

void appendUnicodeEscape(QByteArray& out, char16_t u)
{
    const char e[6] = {'\\',
                       'u',
                       hexDigit((u >> 12) & 0xf),
                       hexDigit((u >> 8) & 0xf),
                       hexDigit((u >> 4) & 0xf),
                       hexDigit(u & 0xf)};
    out.append(e, 6);
}

void appendString(QByteArray& out, const QString& value)
{
    out += '"';
    // Walks the UTF-16 code units directly and encodes UTF-8 by hand, so no UTF-8 copy of the
    // whole string is made first.
    const auto* p = reinterpret_cast<const char16_t*>(value.utf16());
    const char16_t* const end = p + value.size();
    while (p != end) {
        const char16_t u = *p++;
        if (u < 0x80) {
            // Printable ASCII other than the quote and backslash goes out as it is. Everything
            // below 0x20 falls to the switch.
            if (u >= 0x20 && u != '"' && u != '\\') {
                out += char(u);
                continue;
            }
            switch (u) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                appendUnicodeEscape(out, u);
            }
        } else if (u < 0x800) {
            // Two-byte UTF-8 for U+0080..U+07FF: U+00E9 gives C3 A9.
            const char b[2] = {char(0xc0 | (u >> 6)), char(0x80 | (u & 0x3f))};
            out.append(b, 2);
        } else if (QChar::isHighSurrogate(u) && p != end && QChar::isLowSurrogate(*p)) {
            const char32_t c = QChar::surrogateToUcs4(u, *p++);
            // Four-byte UTF-8: U+1F600 gives F0 9F 98 80.
            const char b[4] = {char(0xf0 | (c >> 18)), char(0x80 | ((c >> 12) & 0x3f)),
                               char(0x80 | ((c >> 6) & 0x3f)), char(0x80 | (c & 0x3f))};
            out.append(b, 4);
        } else if (QChar::isSurrogate(u)) {
            appendUnicodeEscape(out, u); // a lone half of a pair
        } else {
            // Three-byte UTF-8 for the rest of the basic plane: U+20AC gives E2 82 AC.
            const char b[3] = {char(0xe0 | (u >> 12)), char(0x80 | ((u >> 6) & 0x3f)),
                               char(0x80 | (u & 0x3f))};
            out.append(b, 3);
        }
    }
    out += '"';
}

void appendNumber(QByteArray& out, double value)
{
    // NaN and infinities have no JSON form and become null. An integral value within ±2^53 prints
    // without a fraction, so 3.0 gives 3. Any other value, such as 0.1, prints in the shortest
    // form that reads back to the same double.
    if (!std::isfinite(value))
        out += "null";
    else if (std::trunc(value) == value && std::abs(value) <= kLargestExactInteger)
        out += QByteArray::number(qint64(value));
    else
        out += QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
}
} // namespace

QByteArray PlantJsonObject::string(const QString& value)
{
    QByteArray out;
    // Enough room for the all-ASCII case: two quotes plus one byte per code unit. Longer output
    // just grows the buffer.
    out.reserve(value.size() + 2);
    appendString(out, value);
    return out;
}

QByteArray PlantJsonObject::number(double value)
{
    QByteArray out;
    appendNumber(out, value);
    return out;
}

PlantJsonObject::Member& PlantJsonObject::member(const char* key)
{
    // Keys are compared by content with strcmp, so two equal literals at different addresses are
    // still one key. A second add of the same key therefore returns the existing member, and its
    // range is overwritten.
    for (Member& m : m_members) {
        if (std::strcmp(m.key, key) == 0)
            return m;
    }
    // A new member starts with an empty range. The add call that asked for it sets begin and end
    // right after.
    m_members.append({key, 0, 0});
    return m_members.back();
}

void PlantJsonObject::addString(const char* key, const QString& value)
{
    Member& m = member(key);
    // begin and end bracket exactly the bytes this call appends to m_values.
    m.begin = m_values.size();
    appendString(m_values, value);
    m.end = m_values.size();
}

void PlantJsonObject::addNumber(const char* key, double value)
{
    Member& m = member(key);
    m.begin = m_values.size();
    appendNumber(m_values, value);
    m.end = m_values.size();
}

void PlantJsonObject::addNull(const char* key)
{
    addJson(key, null());
}

void PlantJsonObject::addJson(const char* key, const QByteArray& json)
{
    Member& m = member(key);
    m.begin = m_values.size();
    m_values += json;
    m.end = m_values.size();
}

QByteArray PlantJsonObject::toJson() const
{
    QVarLengthArray<const Member*, 24> order;
    // Output size: 2 for the braces, and per member the key plus 4 bytes (two quotes, the colon
    // and a comma) plus the value's bytes. For n members only n-1 commas are written, so the
    // reserve is one byte too large, never too small.
    qsizetype size = 2;
    for (const Member& m : m_members) {
        order.append(&m);
        size += qsizetype(std::strlen(m.key)) + 4 + (m.end - m.begin);
    }
    // Keys are ASCII: byte order is QJsonObject's order of keys.
    std::sort(order.begin(), order.end(),
              [](const Member* a, const Member* b) { return std::strcmp(a->key, b->key) < 0; });
    QByteArray out;
    out.reserve(size);
    out += '{';
    for (const Member* m : order) {
        // Before the first member out holds only '{'. So a size above 1 means a comma must come
        // first.
        if (out.size() > 1)
            out += ',';
        out += '"';
        out += m->key;
        out += "\":";
        // Copies the value bytes from the shared buffer. An earlier value of a key added twice is
        // never copied.
        out.append(m_values.constData() + m->begin, m->end - m->begin);
    }
    out += '}';
    return out;
}
