/*
 * Keeps the records' language as process-wide state: a translator owned here and the active
 * language, both changed only by apply(). At start, load() chains the steps: readSetting() parses
 * the ini, apply() loads or drops the English translation, and noted() reads the language last
 * written. When that noted language differs, note() stores the new one and the change becomes an
 * event-log line. Afterwards translate() and doserName() only read the state; doserName() keeps a
 * per-thread cache keyed by the active language.
 */
#include "platform/recordslanguage.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSettings>
#include <QTranslator>

#include <array>
#include <memory>

#include "platform/durablefile.h"
#include "platform/homepaths.h"

Q_LOGGING_CATEGORY(lcRecordsLanguage, "line.language.records")

namespace RecordsLanguage
{
namespace
{
const char* const settingKey = "records/language";
const char* const notedKey = "records/noted";
const char* const englishTranslation = ":/i18n/line-station_en.qm";

std::unique_ptr<QTranslator> translator;
Language active = Language::Russian;

// Any text but the English code yields Russian, and *ok is false only when it is not the Russian
// code either: "de" gives Russian with ok false.
Language fromCode(const QString& text, bool* ok)
{
    *ok = true;
    if (text == UiLanguage::code(Language::English))
        return Language::English;
    *ok = text == UiLanguage::code(Language::Russian);
    return Language::Russian;
}

QString languageName(Language language)
{
    return language == Language::English ? QStringLiteral("English") : QStringLiteral("русский");
}
} // namespace

Setting readSetting(const QString& iniPath)
{
    Setting setting;
    // A missing file, like a missing key below, is no problem: Russian with an empty problem text.
    if (!QFileInfo::exists(iniPath))
        return setting;
    QSettings ini(iniPath, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError) {
        setting.problem = QStringLiteral("файл настроек %1 не читается, язык записей: русский")
                              .arg(QFileInfo(iniPath).fileName());
        return setting;
    }
    const QVariant value = ini.value(QLatin1String(settingKey));
    if (!value.isValid())
        return setting;
    const QString text = value.toString().trimmed();
    bool ok = false;
    setting.language = fromCode(text, &ok);
    if (!ok)
        setting.problem = QStringLiteral("недопустимый язык записей \"%1\" в %2 (ожидается ru или "
                                         "en), язык записей: русский")
                              .arg(text, QFileInfo(iniPath).fileName());
    return setting;
}

bool apply(Language language)
{
    if (language == Language::Russian) {
        translator.reset();
        active = Language::Russian;
        return true;
    }
    // The new translator is loaded on its own and kept only when the load succeeds, so translate()
    // never sees one that failed to load.
    auto english = std::make_unique<QTranslator>();
    if (!english->load(QString::fromLatin1(englishTranslation))) {
        qCWarning(lcRecordsLanguage) << "English translation missing, records stay in Russian";
        translator.reset();
        active = Language::Russian;
        return false;
    }
    translator = std::move(english);
    active = Language::English;
    return true;
}

Language current()
{
    return active;
}

QString translate(const char* context, const char* source)
{
    // A pair the translation lacks comes back empty, and the Russian source is used instead.
    if (translator) {
        const QString text = translator->translate(context, source);
        if (!text.isEmpty())
            return text;
    }
    return QString::fromUtf8(source);
}

QString doserName(int k)
{
    // Asked for on every poll pass: a line's few names are made once per
    // language and thread.
    constexpr int cachedNames = 16;
    struct Names {
        Language language = Language::Russian;
        std::array<QString, cachedNames + 1> byNumber;
    };
    thread_local Names cache;
    // Numbers outside 1..16 are built anew on every call; index 0 of the array is never used.
    if (k < 1 || k > cachedNames)
        return translate("MainWindow", "дозатор %1").arg(k);
    // A change of the active language clears the whole cache, so a thread never returns a name in
    // the old language.
    if (cache.language != active) {
        cache = Names();
        cache.language = active;
    }
    QString& name = cache.byNumber[size_t(k)];
    if (name.isNull())
        name = translate("MainWindow", "дозатор %1").arg(k);
    return name;
}

Language noted(const QString& iniPath)
{
    if (!QFileInfo::exists(iniPath))
        return Language::Russian;
    QSettings ini(iniPath, QSettings::IniFormat);
    bool ok = false;
    // An unknown or missing noted value reads as Russian; ok is not looked at.
    return fromCode(ini.value(QLatin1String(notedKey)).toString().trimmed(), &ok);
}

bool note(const QString& iniPath, Language language)
{
    HomePaths::ensureDir(QFileInfo(iniPath).absolutePath());
    // Replaced as a whole (DurableFile), like the screen language: the other
    // keys stay, and the watcher of hand edits knows the write for the
    // station's own.
    QString reason;
    if (DurableFile::updateIni(
            iniPath,
            [language](QSettings& ini) {
                ini.setValue(QLatin1String(notedKey), UiLanguage::code(language));
            },
            &reason))
        return true;
    qCWarning(lcRecordsLanguage) << "cannot write" << iniPath << reason;
    return false;
}

QString changeLogText(Language from, Language to)
{
    return translate("RecordsLanguage",
                     "язык записей: %1 (был: %2)")
        .arg(languageName(to), languageName(from));
}
QStringList load(const QString& iniPath)
{
    QStringList lines;
    const Setting setting = readSetting(iniPath);
    // The problem goes to the journal and is also returned, so it reaches the event log.
    if (!setting.problem.isEmpty()) {
        qCWarning(lcRecordsLanguage).noquote() << setting.problem;
        lines << setting.problem;
    }
    RecordsLanguage::apply(setting.language);
    const Language before = noted(iniPath);
    // apply() ran first, so changeLogText() already speaks the new language. When the English load
    // failed, current() is Russian, and a change shows only if the noted language was English.
    if (current() != before) {
        lines << changeLogText(before, current());
        qCInfo(lcRecordsLanguage).noquote() << "records language" << UiLanguage::code(current())
                                            << "(was" << UiLanguage::code(before) + QLatin1Char(')');
        // A failed note() is only warned about; the noted language stays old, so the next start
        // reports the same change again.
        note(iniPath, current());
    }
    return lines;
}

} // namespace RecordsLanguage
