#pragma once
// The language of the station's screens, a site setting: "[ui] language" in
// "<home>/settings/station.ini", "ru" (the default) or "en". Russian is the
// source language of every text; English comes from the compiled-in
// translation ":/i18n/line-station_en.qm", installed as a QTranslator on the
// application. Installing or removing it makes Qt send QEvent::LanguageChange
// to every widget, which retranslates itself.
//
// Thread affinity: GUI thread (the translator is application-wide). Owns the
// one English translator while English is active.
#include <QString>

namespace UiLanguage
{
enum class Language { Russian, English };

// "ru" / "en".
QString code(Language language);

// What the setting file says. problem is empty when the value was missing
// (the default) or good; otherwise it is a one-line text for the event log
// and language is Russian.
struct Setting {
    Language language = Language::Russian;
    QString problem;
};
Setting readSetting(const QString& iniPath);
// Writes "[ui] language" and keeps every other key of the file. False (with
// the reason in *error) when the file cannot be written.
bool writeSetting(const QString& iniPath, Language language, QString* error = nullptr);
// "<home>/settings/station.ini".
QString settingsFile();

// Makes language the active one (installs or removes the translator). False
// when the English translation cannot be loaded; Russian stays active then.
bool apply(Language language);
Language current();
} // namespace UiLanguage
