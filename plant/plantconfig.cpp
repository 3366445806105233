/*
 * Reads the [mqtt] section of plant.ini into a PlantConfig and checks it. Each failure returns an
 * empty config and one event-log line saying that the plant feed is off. load() reads the bytes,
 * works out whether group or others hold any permission bit, and hands both to parse(). parse()
 * decodes UTF-8, collects the keys line by line, then checks them in a fixed order: host, tls,
 * port, station, cafile, username/password, file permissions, allow_plain_password. MQTT text
 * checks combine this file's code-point rules with the library's own UTF-8 check.
 */
#include "plant/plantconfig.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringConverter>
#include <QStringDecoder>
#include <mosquitto.h>

namespace
{

QString offLine(const QString& problem)
{
    return QCoreApplication::translate(
               "PlantConfig",
               "MQTT: ошибка в plant.ini: %1; передача данных на сервер завода выключена")
        .arg(problem);
}

// A value as it may be shown in the event log: control characters as \xNN,
// other code points MQTT refuses as \uNNNN.
QString shown(const QString& value)
{
    QString out;
    for (const char32_t c : value.toUcs4()) {
        if (c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0))
            out += QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'));
        else if (!PlantConfigFile::isValidMqttCodePoint(c))
            out += QStringLiteral("\\u") +
                   QString::number(uint(c), 16).toUpper().rightJustified(4, QLatin1Char('0'));
        else
            out += QString::fromUcs4(&c, 1);
    }
    return QStringLiteral("«%1»").arg(out);
}

bool isControl(QChar c)
{
    const ushort u = c.unicode();
    // Unlike isValidMqttCodePoint, this also refuses the line and paragraph separators U+2028 and
    // U+2029.
    return u < 0x20 || u == 0x7f || (u >= 0x80 && u < 0xa0) || u == 0x2028 || u == 0x2029;
}

} // namespace

namespace PlantConfigFile
{

QString settingsErrorLine(const QString& problem)
{
    return offLine(problem);
}

bool isValidMqttCodePoint(char32_t c)
{
    if (c == 0 || c < 0x20 || (c >= 0x7f && c <= 0x9f))
        return false; // control characters
    if (c >= 0xd800 && c <= 0xdfff)
        return false; // surrogates
    if (c > 0x10ffff)
        return false;
    // The mask catches the last two code points of every plane: 0x1FFFF & 0xFFFE = 0xFFFE, so
    // U+1FFFE and U+1FFFF are refused like U+FFFE and U+FFFF.
    if ((c >= 0xfdd0 && c <= 0xfdef) || (c & 0xfffe) == 0xfffe)
        return false; // non-characters
    return true;
}

bool isValidMqttText(const QString& text)
{
    // A lone surrogate would be written as U+FFFD: refused, not replaced.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Pairs are checked on the UTF-16 units before toUcs4, so an unpaired half is refused here
        // rather than reaching the code-point loop.
        if (c.isHighSurrogate() && (i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate()))
            return false;
        if (c.isLowSurrogate() && (i == 0 || !text.at(i - 1).isHighSurrogate()))
            return false;
    }
    for (const char32_t c : text.toUcs4()) {
        if (!isValidMqttCodePoint(c))
            return false;
    }
    // And the library's own rules, the ones it applies to what it is given.
    const QByteArray utf8 = text.toUtf8();
    return mosquitto_validate_utf8(utf8.constData(), int(utf8.size())) == MOSQ_ERR_SUCCESS;
}

bool isValidTopicLevel(const QString& name)
{
    // The length counts UTF-16 units, so a character outside the Basic Multilingual Plane uses two
    // of kMaxStationLength.
    if (name.isEmpty() || name.size() > kMaxStationLength)
        return false;
    if (!isValidMqttText(name))
        return false;
    for (const QChar c : name) {
        // '/' would split the topic level, and '+' and '#' are MQTT wildcards.
        if (c == QLatin1Char('/') || c == QLatin1Char('+') || c == QLatin1Char('#') || isControl(c))
            return false;
        if (c.unicode() == 0xfffd)
            return false; // a character lost in decoding
    }
    return true;
}

PlantConfigResult parse(const QByteArray& text, bool fileIsPrivate)
{
    PlantConfigResult result;
    // The config is reset on every failure, so a partly filled one never reaches the caller with
    // an error set.
    auto fail = [&result](const QString& problem) {
        result.config = PlantConfig{};
        result.error = offLine(problem);
        return result;
    };

    QStringDecoder decode(QStringConverter::Utf8);
    const QString all = decode(text);
    // A single invalid byte anywhere fails the whole file, not just the [mqtt] section.
    if (decode.hasError())
        return fail(QCoreApplication::translate("PlantConfig", "файл не в кодировке UTF-8"));

    QString section;
    bool hasPort = false, hasTls = false, hasPassword = false, hasAllowPlain = false;
    QString portText, tlsText, allowPlainText;
    PlantConfig& c = result.config;
    const QStringList lines = all.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')) ||
            trimmed.startsWith(QLatin1Char('#')))
            continue;
        if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))) {
            // The name inside the brackets is trimmed, so "[ mqtt ]" selects the mqtt section.
            section = trimmed.mid(1, trimmed.size() - 2).trimmed();
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // This runs before the section filter, so a line without '=' fails the file even in
        // another section.
        if (eq < 0)
            return fail(
                QCoreApplication::translate("PlantConfig", "строка %1 не вида ключ=значение")
                    .arg(i + 1));
        // Keys before any header (empty section) or in other sections are skipped without being
        // checked.
        if (section != QLatin1String("mqtt"))
            continue; // other sections belong to other readers
        const QString key = line.left(eq).trimmed();
        // The password is taken exactly as written after '='.
        const QString raw = line.mid(eq + 1);
        const QString value = raw.trimmed();
        // A repeated key overwrites the earlier value; the last one wins.
        if (key == QLatin1String("host"))
            c.host = value;
        else if (key == QLatin1String("port"))
            hasPort = true, portText = value;
        else if (key == QLatin1String("station"))
            c.station = value;
        else if (key == QLatin1String("username"))
            c.username = value;
        else if (key == QLatin1String("password"))
            hasPassword = !raw.isEmpty(), c.password = raw;
        else if (key == QLatin1String("tls"))
            hasTls = true, tlsText = value;
        else if (key == QLatin1String("cafile"))
            c.cafile = value;
        else if (key == QLatin1String("allow_plain_password"))
            hasAllowPlain = true, allowPlainText = value;
        else
            return fail(
                QCoreApplication::translate("PlantConfig", "неизвестный ключ %1 в строке %2")
                    .arg(shown(key))
                    .arg(i + 1));
    }

    // Without a host the feed is off and no error is given, even if port or tls hold bad values,
    // since those are only checked below.
    if (c.host.isEmpty()) {
        // Not configured: off without a word.
        result.config = PlantConfig{};
        return result;
    }
    for (const QChar ch : c.host) {
        if (ch.isSpace() || isControl(ch) || ch == QLatin1Char('/'))
            return fail(QCoreApplication::translate("PlantConfig", "неверный адрес брокера host=%1")
                            .arg(shown(c.host)));
    }
    if (hasTls) {
        if (tlsText == QLatin1String("true"))
            c.tls = true;
        else if (tlsText == QLatin1String("false"))
            c.tls = false;
        else
            return fail(QCoreApplication::translate(
                            "PlantConfig", "неверное значение tls=%1 (нужно true или false)")
                            .arg(shown(tlsText)));
    }
    // tls is resolved first because the default port depends on it; an explicit port then replaces
    // it.
    c.port = c.tls ? kDefaultTlsPort : kDefaultPort;
    if (hasPort) {
        bool ok = false;
        const int port = portText.toInt(&ok, 10);
        // toInt accepts a leading '+', so it is refused here. For example "+1883" and "0" fail,
        // "8883" passes.
        if (!ok || port < 1 || port > 65535 || portText.startsWith(QLatin1Char('+')))
            return fail(QCoreApplication::translate(
                            "PlantConfig", "неверный порт port=%1 (нужно число от 1 до 65535)")
                            .arg(shown(portText)));
        c.port = port;
    }
    if (c.station.isEmpty())
        return fail(QCoreApplication::translate("PlantConfig", "не задано имя станции station"));
    if (!isValidTopicLevel(c.station))
        return fail(QCoreApplication::translate(
                        "PlantConfig", "недопустимое имя станции station=%1 (не пустое, до %2 "
                                       "знаков, без '/', '+', '#', управляющих символов и "
                                       "несимволов Юникода)")
                        .arg(shown(c.station))
                        .arg(kMaxStationLength));
    if (!c.cafile.isEmpty() && !c.tls)
        return fail(QCoreApplication::translate("PlantConfig", "cafile задан без tls=true"));
    // The certificate must be readable at parse time, not only when connecting.
    if (c.tls && !c.cafile.isEmpty() && !QFileInfo(c.cafile).isReadable())
        return fail(QCoreApplication::translate(
                        "PlantConfig", "файл сертификата cafile=%1 не найден или не читается")
                        .arg(shown(c.cafile)));
    // A password whose raw text is empty ("password=") counts as none. Spaces around a given
    // password are kept.
    if (hasPassword && c.username.isEmpty())
        return fail(QCoreApplication::translate("PlantConfig",
                                                "пароль задан без имени пользователя username"));
    if (!c.username.isEmpty() && !isValidMqttText(c.username))
        return fail(
            QCoreApplication::translate("PlantConfig", "недопустимое имя пользователя username"));
    // fileIsPrivate comes from load(); any group or other bit, even execute, makes a file holding
    // a password fail.
    if (hasPassword && !fileIsPrivate)
        return fail(QCoreApplication::translate("PlantConfig",
                                                "файл с паролем доступен не только владельцу; "
                                                "нужны права 0600 (chmod 600 plant.ini)"));
    if (hasAllowPlain) {
        if (allowPlainText == QLatin1String("true"))
            c.allowPlainPassword = true;
        else if (allowPlainText != QLatin1String("false"))
            return fail(QCoreApplication::translate(
                            "PlantConfig",
                            "неверное значение allow_plain_password=%1 (нужно true или false)")
                            .arg(shown(allowPlainText)));
    }
    // A password without tls passes only with allow_plain_password=true. The config is still
    // enabled, and the warning line goes with it.
    if (hasPassword && !c.tls) {
        if (!c.allowPlainPassword)
            return fail(QCoreApplication::translate(
                "PlantConfig", "пароль задан без tls=true и ушёл бы по сети открытым текстом; "
                               "нужно tls=true (или allow_plain_password=true, если это "
                               "сделано сознательно)"));
        result.warning = QCoreApplication::translate(
            "PlantConfig", "MQTT: пароль передаётся брокеру без шифрования "
                           "(allow_plain_password=true в plant.ini)");
    }
    // Reached only when every check has passed; enabled stays false on every other return.
    c.enabled = true;
    return result;
}

PlantConfigResult load(const QString& path)
{
    QFile file(path);
    // No file: a default result with no error line, the same as an unconfigured feed.
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        return {PlantConfig{},
                offLine(QCoreApplication::translate("PlantConfig", "файл не читается: %1")
                            .arg(file.errorString())),
                {}};
    const QByteArray text = file.readAll();
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;
    // For example mode 0600 is private, while 0640 or 0601 is not.
    const bool isPrivate = (file.permissions() & others) == 0;
    return parse(text, isPrivate);
}

} // namespace PlantConfigFile
