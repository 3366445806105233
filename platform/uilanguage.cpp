/*
 * Reads, writes and applies the screen language. readSetting() turns the ini value into a Language
 * plus a problem text, and writeSetting() replaces the file through DurableFile. apply() installs
 * or removes the English QTranslator on the application. The translator pointer and the atomic
 * active language are the shared state: apply() changes both together, and current() reads the
 * atomic.
 */
#include "platform/uilanguage.h"

#include <atomic>

#include <QCoreApplication>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSettings>
#include <QTranslator>

#include "platform/durablefile.h"
#include "platform/homepaths.h"

Q_LOGGING_CATEGORY(lcLanguage, "line.language")

namespace UiLanguage
{
namespace
{
const char* const settingKey = "ui/language";
const char* const englishTranslation = ":/i18n/line-station_en.qm";

// Non-null only while English is active; parented to the application and deleted here when Russian
// is applied.
QTranslator* activeTranslator = nullptr;
// Read from any thread (texts made there follow it); set on the GUI thread.
std::atomic<Language> activeLanguage{Language::Russian};
} // namespace

QString code(Language language)
{
    return language == Language::English ? QStringLiteral("en") : QStringLiteral("ru");
}

Setting readSetting(const QString& iniPath)
{
    Setting setting;
    // A missing file is no problem: Russian with an empty problem text.
    if (!QFileInfo::exists(iniPath))
        return setting;
    QSettings ini(iniPath, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError) {
        setting.problem =
            QCoreApplication::translate("UiLanguage", "файл настроек %1 не читается, язык: русский")
                .arg(QFileInfo(iniPath).fileName());
        return setting;
    }
    const QVariant value = ini.value(QLatin1String(settingKey));
    // An absent key also gives the default without a problem.
    if (!value.isValid())
        return setting;
    const QString text = value.toString().trimmed();
    // Compared after trimming, so " en " counts as English; any text other than ru or en is
    // reported, and Russian is kept.
    if (text == code(Language::English))
        setting.language = Language::English;
    else if (text != code(Language::Russian))
        setting.problem =
            QCoreApplication::translate(
                "UiLanguage", "недопустимый язык \"%1\" в %2 (ожидается ru или en), язык: русский")
                .arg(text, QFileInfo(iniPath).fileName());
    return setting;
}

bool writeSetting(const QString& iniPath, Language language, QString* error)
{
    HomePaths::ensureDir(QFileInfo(iniPath).absolutePath());
    // Replaced as a whole (DurableFile): a power cut leaves the old or the
    // new file, and the other keys of the file stay as they are.
    QString reason;
    if (DurableFile::updateIni(
            iniPath,
            [language](QSettings& ini) { ini.setValue(QLatin1String(settingKey), code(language)); },
            &reason))
        return true;
    // error may be null; DurableFile's own reason goes only to the log.
    if (error)
        *error = QCoreApplication::translate("UiLanguage", "язык не сохранён: файл %1 не записан")
                     .arg(iniPath);
    qCWarning(lcLanguage) << "cannot write" << iniPath << reason;
    return false;
}

QString settingsFile()
{
    return HomePaths::settingsDir() + QStringLiteral("station.ini");
}

bool apply(Language language)
{
    // Asking for the active language again does nothing, so English applied twice never installs a
    // second translator.
    if (language == activeLanguage)
        return true;
    if (language == Language::English) {
        auto* translator = new QTranslator(QCoreApplication::instance());
        // On a failed load the new translator is deleted and activeLanguage keeps its old value.
        if (!translator->load(QString::fromLatin1(englishTranslation))) {
            qCWarning(lcLanguage) << "cannot load" << englishTranslation;
            delete translator;
            return false;
        }
        QCoreApplication::installTranslator(translator);
        activeTranslator = translator;
    } else if (activeTranslator) {
        QCoreApplication::removeTranslator(activeTranslator);
        delete activeTranslator;
        activeTranslator = nullptr;
    }
    // Stored last, so current() never reports English before its translator is installed.
    activeLanguage = language;
    return true;
}

Language current()
{
    return activeLanguage.load();
}
} // namespace UiLanguage
