#pragma once
// Display texts of the doser screens: the name tables of the doser's integer
// fields, the number formats of the overview, the derived productivity and
// period of the through weigher, the event texts of the operator's parameter
// commands and the reading of an operator's numeric entry. Pure functions.
#include <QString>
#include <optional>

namespace DoserTexts
{

// Name tables; any value outside a table gives "--".
QString unitName(int weightUnit);             // 0 "г", 1 "кг", 2 "т"
QString algorithmName(int algorithm);         // 0..3
QString modeName(int throughWeightMode);      // 0..2
QString controlName(int productivityControl); // 0..2
// Title of the doser group: algorithm name + " (" + mode name + ")".
QString groupTitle(int algorithm, int throughWeightMode);

// Fixed-point text with the given decimals, C locale point, no grouping.
QString fixed(double value, int decimals);
// Total weight counter divided by 10^digits, with digits decimals.
QString counterText(quint32 counter, int decimals);

// 60 * doseWeight / uploadPeriod (0 when the period is not positive), rounded
// to decimals by formatting and reading back.
double derivedProductivity(double doseWeight, double uploadPeriod, int decimals);
// 60 * doseWeight / productivity (0 when the productivity is not positive),
// rounded to 2 decimals.
double derivedPeriod(double doseWeight, double productivity);

// Reads an operator's entry as a number: surrounding blanks are ignored, a
// comma counts as the decimal point ("12,5" is 12.5), and an empty text is 0
// (the value an action command carries). Anything else that is no finite
// number gives no value, and nothing must be sent for it.
std::optional<double> entryValue(const QString& text);

// Event texts of the operator's commands (%1 the doser's stored name), in
// the records' language (RecordsLanguage) with its unit and item names.
QString doseWeightText(const QString& device, const QString& data, int unit);
QString doseFaultText(const QString& device, const QString& data, int unit);
QString productivityText(const QString& device, const QString& data, int unit);
QString uploadPeriodText(const QString& device, const QString& data);
QString uploadTimeText(const QString& device, const QString& data);
QString downloadTempText(const QString& device, const QString& data);
QString modeText(const QString& device, const QString& data);    // data = item index
QString controlText(const QString& device, const QString& data); // data = item index
QString algorithmText(const QString& device);
// The controller's text of error code in the records' language (the B358's
// table; "Ошибка номер N" for a code outside it).
QString errorRecordText(qint32 code);
// unitName, algorithmName, modeName and controlName in the records' language
// (the old values of the audit lines).
QString unitRecordName(int weightUnit);
QString algorithmRecordName(int algorithm);
QString modeRecordName(int throughWeightMode);
QString controlRecordName(int productivityControl);
QString stopQuestionText(); // "выполнить останов/сброс ошибки?"
// A command refused because the doser's link is lost.
QString notSentText(); // "нет связи: команда не отправлена"
// An operator's entry that is no number: "значение <entry> не является
// числом: не отправлено".
QString notANumberText(const QString& entry);

// Browser line: " (hh:mm:ss) " + device + ": " + text.
QString browserLine(const QString& time, const QString& device, const QString& text);
// The state label's text while an error is active.
QString errorStateText(); // "ошибка в работе"
// Wait dialog text during the full update after a restored connection.
QString pollingText(const QString& device); // "опрос параметров: %1"

} // namespace DoserTexts
