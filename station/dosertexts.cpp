/*
 * Builds the texts that the doser screens and the event log show: names for the weight-unit,
 * algorithm, through-weight-mode and productivity-control indexes, fixed-decimal number texts, the
 * derived productivity and period values, and one event-log line per operator parameter change.
 * Each name table serves two lookups. The screen variant translates into the language active at
 * the moment of the call (QCoreApplication). The record variant translates into the records'
 * language (RecordsLanguage), so stored lines do not follow the screen's language. An index
 * outside a table gives "--" instead of failing.
 */
#include "station/dosertexts.h"

#include "platform/recordslanguage.h"
#include "protocol/b358commandtable.h"
#include "protocol/command.h"
#include "storage/weighthistory.h"

#include <QCoreApplication>

#include <QLocale>
#include <QStringList>
#include <cmath>

namespace DoserTexts
{

// The tables hold the Russian source texts; each lookup translates into the
// language active at that moment.
template <std::size_t N> static QString fromTable(const char* const (&table)[N], int index)
{
    // The bound comes from the table's own size N, so a new entry widens the accepted range by
    // itself. With the three-entry unit table, index 3 or -1 gives "--".
    return index >= 0 && index < int(N) ? QCoreApplication::translate("DoserTexts", table[index])
                                        : QStringLiteral("--");
}

// The same in the records' language, for the event-log lines.
template <std::size_t N> static QString recordsFromTable(const char* const (&table)[N], int index)
{
    return index >= 0 && index < int(N) ? RecordsLanguage::translate("DoserTexts", table[index])
                                        : QStringLiteral("--");
}

// QT_TRANSLATE_NOOP only marks the source text for extraction and keeps it untranslated;
// translation happens per lookup. The entry's position is its index's meaning: unitName(1) is the
// second entry.
static const char* const unitTable[] = {QT_TRANSLATE_NOOP("DoserTexts", "г"),
                                        QT_TRANSLATE_NOOP("DoserTexts", "кг"),
                                        QT_TRANSLATE_NOOP("DoserTexts", "т")};
static const char* const modeTable[] = {
    QT_TRANSLATE_NOOP("DoserTexts", "режим измерения"),
    QT_TRANSLATE_NOOP("DoserTexts", "постоянный период"),
    QT_TRANSLATE_NOOP("DoserTexts", "заданная производительность")};
static const char* const controlTable[] = {
    QT_TRANSLATE_NOOP("DoserTexts", "без ошибки подачи"),
    QT_TRANSLATE_NOOP("DoserTexts", "запаздывание на 4 цикла - останов"),
    QT_TRANSLATE_NOOP("DoserTexts", "запаздывание на 2 цикла - останов")};

QString unitName(int weightUnit)
{
    return fromTable(unitTable, weightUnit);
}

static const char* const algorithmTable[] = {QT_TRANSLATE_NOOP("DoserTexts", "набор веса"),
                                             QT_TRANSLATE_NOOP("DoserTexts", "разгрузка веса"),
                                             QT_TRANSLATE_NOOP("DoserTexts", "расход в минуту"),
                                             QT_TRANSLATE_NOOP("DoserTexts", "проходные весы")};

QString algorithmName(int algorithm)
{
    return fromTable(algorithmTable, algorithm);
}

QString unitRecordName(int weightUnit)
{
    return recordsFromTable(unitTable, weightUnit);
}
QString algorithmRecordName(int algorithm)
{
    return recordsFromTable(algorithmTable, algorithm);
}
QString modeRecordName(int throughWeightMode)
{
    return recordsFromTable(modeTable, throughWeightMode);
}
QString controlRecordName(int productivityControl)
{
    return recordsFromTable(controlTable, productivityControl);
}

QString modeName(int throughWeightMode)
{
    return fromTable(modeTable, throughWeightMode);
}

QString controlName(int productivityControl)
{
    return fromTable(controlTable, productivityControl);
}

QString groupTitle(int algorithm, int throughWeightMode)
{
    return algorithmName(algorithm) + QStringLiteral(" (") + modeName(throughWeightMode) +
           QStringLiteral(")");
}

QString fixed(double value, int decimals)
{
    // A negative decimals count is clamped to 0. For example, fixed(2.456, -1) gives "2" and
    // fixed(2.456, 2) gives "2.46".
    return QString::number(value, 'f', decimals < 0 ? 0 : decimals);
}

QString counterText(quint32 counter, int decimals)
{
    // The counter is turned into a value with the same decimals that the text then shows, so the
    // two cannot disagree on precision.
    return fixed(WeightHistory::counterValue(counter, decimals), decimals);
}

double derivedProductivity(double doseWeight, double uploadPeriod, int decimals)
{
    // Dose per upload period scaled to a minute. For example, dose 2.5 and period 30 s give 60 ×
    // 2.5 / 30 = 5.0. A period of zero or below gives 0 instead of dividing.
    const double p = uploadPeriod > 0 ? 60.0 * doseWeight / uploadPeriod : 0.0;
    // Rounding through the text makes the returned number equal what fixed() would show with these
    // decimals. For example, 3.456 with 1 decimal becomes 3.5.
    return fixed(p, decimals).toDouble();
}

double derivedPeriod(double doseWeight, double productivity)
{
    // The inverse of derivedProductivity, always with two decimals. For example, dose 2.5 and
    // productivity 5 per minute give 30.00 s; a productivity of zero or below gives 0.
    const double t = productivity > 0 ? 60.0 * doseWeight / productivity : 0.0;
    return fixed(t, 2).toDouble();
}

std::optional<double> entryValue(const QString& text)
{
    return Command::entryToNumber(text);
}

QString doseWeightText(const QString& device, const QString& data, int unit)
{
    return RecordsLanguage::translate("DoserTexts", "%1: установлена масса дозы %2 %3")
        .arg(device, data, recordsFromTable(unitTable, unit));
}
QString doseFaultText(const QString& device, const QString& data, int unit)
{
    return RecordsLanguage::translate("DoserTexts", "%1: установлена точность %2 %3")
        .arg(device, data, recordsFromTable(unitTable, unit));
}
QString productivityText(const QString& device, const QString& data, int unit)
{
    return RecordsLanguage::translate("DoserTexts", "%1: установлена производительность %2 %3/мин")
        .arg(device, data, recordsFromTable(unitTable, unit));
}
QString uploadPeriodText(const QString& device, const QString& data)
{
    return RecordsLanguage::translate("DoserTexts", "%1: установлен период разгрузки %2 сек")
        .arg(device, data);
}
QString uploadTimeText(const QString& device, const QString& data)
{
    return RecordsLanguage::translate("DoserTexts", "%1: установлено время разгрузки дозы %2 сек")
        .arg(device, data);
}
QString downloadTempText(const QString& device, const QString& data)
{
    return RecordsLanguage::translate("DoserTexts", "%1: установлен темп набора дозы %2")
        .arg(device, data);
}

static int indexOf(const QString& data)
{
    bool ok = false;
    // Surrounding spaces are ignored. Anything that is not a whole number gives -1, which the
    // table lookup turns into "--".
    const int i = data.trimmed().toInt(&ok);
    return ok ? i : -1;
}

QString modeText(const QString& device, const QString& data)
{
    // data here is the chosen item's index as text, not the item's name. The stored line therefore
    // names the mode through the records-language table.
    return RecordsLanguage::translate("DoserTexts", "%1: установлен режим работы проходных весов - %2")
        .arg(device, recordsFromTable(modeTable, indexOf(data)));
}
QString controlText(const QString& device, const QString& data)
{
    return RecordsLanguage::translate("DoserTexts", "%1: установлен контроль производительности - %2")
        .arg(device, recordsFromTable(controlTable, indexOf(data)));
}
QString algorithmText(const QString& device)
{
    return RecordsLanguage::translate("DoserTexts", "%1: установлен режим работы - проходные весы")
        .arg(device);
}
QString stopQuestionText()
{
    return QCoreApplication::translate("DoserTexts", "выполнить останов/сброс ошибки?");
}

QString notSentText()
{
    return QCoreApplication::translate("DoserTexts", "нет связи: команда не отправлена");
}

QString notANumberText(const QString& entry)
{
    return QCoreApplication::translate("DoserTexts",
                                       "значение %1 не является числом: не отправлено")
        .arg(entry.trimmed());
}

QString browserLine(const QString& time, const QString& device, const QString& text)
{
    // The time comes in already formatted by the caller and is inserted unchanged, giving " (time)
    // device: text" for the alarm browser.
    return QStringLiteral(" (%1) %2: %3").arg(time, device, text);
}
QString errorStateText()
{
    return QCoreApplication::translate("DoserTexts", "ошибка в работе");
}
QString pollingText(const QString& device)
{
    return QCoreApplication::translate("DoserTexts", "опрос параметров: %1").arg(device);
}

QString errorRecordText(qint32 code)
{
    const auto& texts = B358CommandTable::errorTexts();
    // Codes inside the error table use the table's text under the "B358" context. Any other code,
    // negative or past the end, falls back to a numbered message under the "VELK21Device" context,
    // so each lookup finds its translation in its own context.
    if (code >= 0 && code < qint32(texts.size()))
        return RecordsLanguage::translate("B358", texts[size_t(code)]);
    return RecordsLanguage::translate("VELK21Device",
                                      "Ошибка номер %1")
        .arg(code);
}

} // namespace DoserTexts
