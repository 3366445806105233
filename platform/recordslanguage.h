#pragma once
// The language of the station's records, a site setting: "[records]
// language" in "<home>/settings/station.ini", "ru" (the default) or "en".
// Everything the station stores as text - the doser names in Batch and Task
// ("дозатор k" in Russian) and every event-log line - is written in this one
// language, whatever language the screens show (UiLanguage), so one period
// never holds the same doser under two names and the log does not mix
// languages. The screens may show their own words around the stored texts.
//
// Russian is the source language of every text; English comes from the same
// compiled-in translation as the screens (":/i18n/line-station_en.qm"),
// loaded into a translator of its own that is never installed on the
// application: translate() asks it directly.
//
// The code writes the texts it stores as
//   RecordsLanguage::translate("Context", "текст")
// so that lupdate finds them under the same context as the screen's texts.
//
// Thread affinity: apply() on the GUI thread at start, before any record is
// written; translate() from any thread afterwards (the translator is only
// read). Owns the records' English translator while English is active.
#include <QString>
#include <QStringList>

#include "platform/uilanguage.h"

namespace RecordsLanguage
{
using Language = UiLanguage::Language;

// What the setting file says. problem is empty when the value was missing
// (the default) or good; otherwise it is a one-line text for the event log
// (in Russian: the records language is not known yet) and language is
// Russian.
struct Setting {
    Language language = Language::Russian;
    QString problem;
};
Setting readSetting(const QString& iniPath);

// Makes language the records' language. False when the English translation
// cannot be loaded; Russian stays the records' language then.
bool apply(Language language);
Language current();

// The text in the records' language: the Russian source itself, or its
// English translation (the source when it has none).
QString translate(const char* context, const char* source);

// The doser's stored name: "дозатор k" (k from 1).
QString doserName(int k);

// The language the records were last written in, as the station noted it
// ("[records] noted" in the same file); Russian when nothing was noted.
Language noted(const QString& iniPath);
// Notes language as the one the records are written in. False when the
// file cannot be written.
bool note(const QString& iniPath, Language language);
// At start: reads the setting from iniPath, applies it, and when the
// records' language differs from the one noted before, notes the new one.
// Returns the event-log lines this gives, in the records' language: the
// setting's problem, the change. Logged with qCInfo as well.
QStringList load(const QString& iniPath);
// The event-log line of a change of the records' language, in the new
// language: "язык записей: English (был: русский)".
QString changeLogText(Language from, Language to);
} // namespace RecordsLanguage
