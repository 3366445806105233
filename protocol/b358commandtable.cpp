/*
 * Holds the controller's command table and the texts for a reply's ntxt byte. In kRows each code
 * and parameter pair has a translatable description, a data type, two flags and an English note.
 * The lookup functions search the table by pair or by a key packing both into one number.
 * followsWeightDigits and dataTypeForWeightDigits decide whether a row's decimals follow the
 * controller's weight decimals. Error and phase texts are indexed by the ntxt number, and two
 * short poll lists name table rows.
 */
#include "protocol/b358commandtable.h"

#include <QCoreApplication>

namespace B358CommandTable
{

namespace
{

// clang-format off
constexpr std::array<Row, RowCount> kRows = {{
    {0, 0, QT_TRANSLATE_NOOP("B358", "вес"), FIXED_POINT_0, true, false, "current net weight"},
    {0, 1, QT_TRANSLATE_NOOP("B358", "набрано при последнем дозировании"), FIXED_POINT_0, true, false, "weight of the last dose"},
    {0, 2, QT_TRANSLATE_NOOP("B358", "доз за смену"), UNSIGNED_INTEGER, true, false, "doses in the shift"},
    {0, 3, QT_TRANSLATE_NOOP("B358", "вес за смену"), UNSIGNED_INTEGER, true, false, "weight in the shift, raw counter"},
    {0, 5, QT_TRANSLATE_NOOP("B358", "доз всего"), UNSIGNED_INTEGER, true, false, "total doses"},
    {0, 6, QT_TRANSLATE_NOOP("B358", "вес всего"), UNSIGNED_INTEGER, true, false, "non-resettable total weight counter, raw"},
    {0, 8, QT_TRANSLATE_NOOP("B358", "производительность, доз/мин"), FIXED_POINT_0, true, false, "measured productivity"},
    {1, 1, QT_TRANSLATE_NOOP("B358", "версия ПО"), FIXED_POINT_2, true, false, "software version of the controller"},
    {17, 0, QT_TRANSLATE_NOOP("B358", "сбросить ошибку"), UNSIGNED_INTEGER, false, true, "action: reset the error"},
    {30, 0, QT_TRANSLATE_NOOP("B358", "ошибка связи с подуровнем"), UNSIGNED_INTEGER, false, false, "sub-level link error"},
    {32, 0, QT_TRANSLATE_NOOP("B358", "масса дозы,"), FIXED_POINT_0, true, false, "dose weight"},
    {33, 0, QT_TRANSLATE_NOOP("B358", "погрешность набора +,"), FIXED_POINT_0, true, false, "dose tolerance, plus"},
    {34, 0, QT_TRANSLATE_NOOP("B358", "погрешность набора -,"), FIXED_POINT_0, true, false, "dose tolerance, minus"},
    {36, 0, QT_TRANSLATE_NOOP("B358", "набрать вес"), UNSIGNED_INTEGER, false, true, "action: fill one dose"},
    {37, 0, QT_TRANSLATE_NOOP("B358", "набрать вес"), FIXED_POINT_0, false, false, "same description as 36; carries a weight value"},
    {38, 0, QT_TRANSLATE_NOOP("B358", "разгрузить ГПУ"), UNSIGNED_INTEGER, false, true, "action: upload the weigh hopper"},
    {40, 0, QT_TRANSLATE_NOOP("B358", "выполнить цикл"), UNSIGNED_INTEGER, false, true, "action: one full cycle"},
    {43, 0, QT_TRANSLATE_NOOP("B358", "стоп"), UNSIGNED_INTEGER, false, true, "action: stop"},
    {44, 0, QT_TRANSLATE_NOOP("B358", "производительность"), FIXED_POINT_0, true, false, "set productivity, weight per minute"},
    {45, 0, QT_TRANSLATE_NOOP("B358", "сарт проходных весов, ДНД"), UNSIGNED_INTEGER, false, true, "action: start (through weigher, valve dosing)"},
    {47, 0, QT_TRANSLATE_NOOP("B358", "обнулить вес"), UNSIGNED_INTEGER, false, true, "action: tare (set weight to zero)"},
    {48, 0, QT_TRANSLATE_NOOP("B358", "тестовый режим"), UNSIGNED_INTEGER, false, false, "test mode"},
    {49, 0, QT_TRANSLATE_NOOP("B358", "TRIAC1"), UNSIGNED_INTEGER, true, false, "drive type on output TRIAC1"},
    {50, 0, QT_TRANSLATE_NOOP("B358", "TRIAC2"), UNSIGNED_INTEGER, true, false, "function of key TRIAC2"},
    {51, 0, QT_TRANSLATE_NOOP("B358", "TRIAC3"), UNSIGNED_INTEGER, true, false, "function of key TRIAC3"},
    {52, 0, QT_TRANSLATE_NOOP("B358", "TRIAC4"), UNSIGNED_INTEGER, true, false, "function of key TRIAC4"},
    {53, 0, QT_TRANSLATE_NOOP("B358", "TRIAC5"), UNSIGNED_INTEGER, true, false, "function of key TRIAC5"},
    {54, 0, QT_TRANSLATE_NOOP("B358", "алгоритм дозирования"), UNSIGNED_INTEGER, true, false, "dosing algorithm"},
    {55, 0, QT_TRANSLATE_NOOP("B358", "режим работы шторки"), UNSIGNED_INTEGER, true, false, "flap (blind) mode"},
    {56, 0, QT_TRANSLATE_NOOP("B358", "последовательность работ"), UNSIGNED_INTEGER, true, false, "order of filling and uploading"},
    {57, 0, QT_TRANSLATE_NOOP("B358", "режим разгрузки"), UNSIGNED_INTEGER, true, false, "upload mode"},
    {58, 0, QT_TRANSLATE_NOOP("B358", "контроль нуля"), UNSIGNED_INTEGER, true, false, "zero check period"},
    {59, 0, QT_TRANSLATE_NOOP("B358", "контроль продукта"), UNSIGNED_INTEGER, true, false, "feed control"},
    {60, 0, QT_TRANSLATE_NOOP("B358", "режим проходных весов"), UNSIGNED_INTEGER, true, false, "through-weigher mode"},
    {61, 0, QT_TRANSLATE_NOOP("B358", "контроль производительности проходных весов"), UNSIGNED_INTEGER, true, false, "productivity control"},
    {62, 0, QT_TRANSLATE_NOOP("B358", "сигнал готовности"), UNSIGNED_INTEGER, true, false, "ready-signal mode"},
    {63, 0, QT_TRANSLATE_NOOP("B358", "скорость набора дозы"), UNSIGNED_INTEGER, true, false, "filling tempo 1 to 16"},
    {64, 0, QT_TRANSLATE_NOOP("B358", "знаков после запятой, вес"), UNSIGNED_INTEGER, true, false, "decimal digits of weights"},
    {64, 1, QT_TRANSLATE_NOOP("B358", "знаков после запятой, \"ИТОГ\""), UNSIGNED_INTEGER, true, false, "decimal digits of totals"},
    {65, 0, QT_TRANSLATE_NOOP("B358", "единица измерения веса"), UNSIGNED_INTEGER, true, false, "weight unit (0 г, 1 кг, 2 т)"},
    {65, 1, QT_TRANSLATE_NOOP("B358", "единица измерения веса, \"ИТОГ\""), UNSIGNED_INTEGER, true, false, "unit of totals"},
    {66, 0, QT_TRANSLATE_NOOP("B358", "НПВ"), FIXED_POINT_0, true, false, "maximum capacity"},
    {67, 0, QT_TRANSLATE_NOOP("B358", "цена деления,"), FIXED_POINT_0, true, false, "scale interval"},
    {68, 0, QT_TRANSLATE_NOOP("B358", "эталонный вес,"), FIXED_POINT_0, true, false, "calibration weight"},
    {71, 0, QT_TRANSLATE_NOOP("B358", "код АЦП"), UNSIGNED_INTEGER, true, false, "raw ADC code"},
    {73, 0, QT_TRANSLATE_NOOP("B358", "ноль"), UNSIGNED_INTEGER, false, true, "action: calibrate zero"},
    {74, 0, QT_TRANSLATE_NOOP("B358", "эталон"), UNSIGNED_INTEGER, false, true, "action: calibrate span with the calibration weight"},
    {75, 0, QT_TRANSLATE_NOOP("B358", "критерий достоверности,"), FIXED_POINT_0, true, false, "weight stability criterion"},
    {76, 0, QT_TRANSLATE_NOOP("B358", "частота среза фильтра"), UNSIGNED_INTEGER, true, false, "filter cut-off"},
    {77, 0, QT_TRANSLATE_NOOP("B358", "порог обнаружения объекта"), FIXED_POINT_0, true, false, "object detection threshold"},
    {80, 0, QT_TRANSLATE_NOOP("B358", "время разгрузки, с."), FIXED_POINT_2, true, false, "upload time"},
    {81, 0, QT_TRANSLATE_NOOP("B358", "побудитель набора ВКЛ, с."), FIXED_POINT_2, true, false, "filling agitator on time"},
    {82, 0, QT_TRANSLATE_NOOP("B358", "побудитель набора ВЫКЛ, с."), FIXED_POINT_2, true, false, "filling agitator off time"},
    {83, 0, QT_TRANSLATE_NOOP("B358", "побудитель разгрузки ВКЛ, с."), FIXED_POINT_2, true, false, "upload agitator on time"},
    {84, 0, QT_TRANSLATE_NOOP("B358", "побудитель разгрузки ВЫКЛ, с."), FIXED_POINT_2, true, false, "upload agitator off time"},
    {85, 0, QT_TRANSLATE_NOOP("B358", "длительность грубого набора, с."), FIXED_POINT_2, true, false, "coarse filling time"},
    {86, 0, QT_TRANSLATE_NOOP("B358", "длительность тех. операции 1, с."), FIXED_POINT_2, true, false, "technological operation 1 time"},
    {87, 0, QT_TRANSLATE_NOOP("B358", "длительность тех. операции 2, с."), FIXED_POINT_2, true, false, "technological operation 2 time"},
    {88, 0, QT_TRANSLATE_NOOP("B358", "период разгрузки проходных весов, с."), FIXED_POINT_2, true, false, "through-weigher upload period"},
    {89, 0, QT_TRANSLATE_NOOP("B358", "период автотары"), FIXED_POINT_2, true, false, "automatic tare period"},
    {90, 0, QT_TRANSLATE_NOOP("B358", "минимально допустимый вес (для разбраковщика)"), FIXED_POINT_0, true, false, "reject limit, low"},
    {91, 0, QT_TRANSLATE_NOOP("B358", "максимально допустимый вес (для разбраковщика)"), FIXED_POINT_0, true, false, "reject limit, high"},
    {92, 0, QT_TRANSLATE_NOOP("B358", "скорость движения ленты конвейера, %"), FIXED_POINT_1, true, false, "conveyor speed"},
    {93, 0, QT_TRANSLATE_NOOP("B358", "задержка перед удалением брака, сек"), FIXED_POINT_2, true, false, "reject delay"},
    {94, 0, QT_TRANSLATE_NOOP("B358", "длительность удаления брака, сек"), FIXED_POINT_2, true, false, "reject duration"},
    {95, 0, QT_TRANSLATE_NOOP("B358", "длительность измерения конвейера взвешивающего"), UNSIGNED_INTEGER, true, false, "weighing-conveyor measuring time"},
    {96, 0, QT_TRANSLATE_NOOP("B358", "шторка закрывается на последних хххх г."), FIXED_POINT_0, true, false, "flap closes for the last part of the dose"},
    {97, 0, QT_TRANSLATE_NOOP("B358", "выкл. грубый набор на последних хххх г."), FIXED_POINT_0, true, false, "coarse filling off for the last part of the dose"},
    {98, 0, QT_TRANSLATE_NOOP("B358", "скорость подачи для штучного дозатора 0 - 255"), UNSIGNED_INTEGER, true, false, "feed speed of a piece doser"},
    {99, 0, QT_TRANSLATE_NOOP("B358", "разгрузить всё"), UNSIGNED_INTEGER, false, true, "action: empty the bunker (held)"},
}};
// clang-format on

constexpr std::array<PollEntry, 3> kPermanentPollList = {
    {{CODE_COUNTERS, PARAM_WEIGHT},
     {CODE_COUNTERS, PARAM_MEASURED_PRODUCTIVITY},
     {CODE_ADC, PARAM_VALUE}}};
// Every entry of both lists is a row of kRows: (0, 0), (0, 8) and (71, 0) here above, and the
// weight with the unit of weights (65, 0) here.
constexpr std::array<PollEntry, 2> kCheckPollList = {
    {{CODE_COUNTERS, PARAM_WEIGHT}, {CODE_WEIGHT_UNIT, PARAM_OF_WEIGHTS}}};

} // namespace

// The static table itself; the reference stays valid for the whole program.
const std::array<Row, RowCount>& rows()
{
    return kRows;
}

// Linear search that returns the position in rows() of the first row whose code and param both
// match, or -1. Example: (64, 1) comes after the 37 rows up to code 63 and (64, 0), so its index
// is 38.
int indexOf(quint8 code, quint8 param)
{
    for (std::size_t i = 0; i < kRows.size(); ++i) {
        if (kRows[i].code == code && kRows[i].param == param)
            return int(i);
    }
    return -1;
}

// Null for a pair the table lacks, such as (0, 4): parameter 4 of the counters has no row.
const Row* find(quint8 code, quint8 param)
{
    const int i = indexOf(code, param);
    return i < 0 ? nullptr : &kRows[std::size_t(i)];
}

// The key carries code in the high byte and param in the low byte: key 16385 = 64 * 256 + 1 gives
// the row (64, 1). A key outside 0..65535 does not fit two bytes and gives null before any split.
const Row* findByKey(int key)
{
    if (key < 0 || key > 0xFFFF)
        return nullptr;
    // Division and remainder by 256 undo the packing, so key 0 gives the weight row (0, 0).
    return find(quint8(key / 256), quint8(key % 256));
}

// Depends on FIXED_POINT_0 to FIXED_POINT_3 being consecutive values of DataType.
bool isFixedPoint(DataType type)
{
    return type >= FIXED_POINT_0 && type <= FIXED_POINT_3;
}

// Integer rows, the times 80..89 and the conveyor settings 92..95 keep their own type. Every other
// row follows the weight decimals, such as the dose weight (32, FIXED_POINT_0) and also the
// software version (1, 1), although its default is FIXED_POINT_2.
bool followsWeightDigits(const Row& row)
{
    if (row.dataType == UNSIGNED_INTEGER)
        return false;
    return !isTimeCode(row.code) && !isConveyorCode(row.code);
}

// Example: with weightDigits 3 the dose weight row (32, FIXED_POINT_0) becomes FIXED_POINT_3,
// while the upload time (80, FIXED_POINT_2) stays FIXED_POINT_2 because it is a time code.
DataType dataTypeForWeightDigits(const Row& row, int weightDigits)
{
    if (!followsWeightDigits(row))
        return row.dataType;
    // The cast needs FIXED_POINT_n to equal n: weightDigits 2 gives FIXED_POINT_2.
    if (weightDigits >= 1 && weightDigits <= 3)
        return DataType(weightDigits);
    // Zero, negative or more than three digits give no decimals.
    return FIXED_POINT_0;
}

// One text for each ErrorNumber 0 to 21, in that order, so ntxt can index it directly. Built once
// on the first call; the texts are only marked for translation, and the caller passes them through
// translate with context "B358".
const std::array<const char*, ErrorTextCount>& errorTexts()
{
    static const std::array<const char*, ErrorTextCount> texts = {
        QT_TRANSLATE_NOOP("B358", "Нет связи"),
        QT_TRANSLATE_NOOP("B358", "Ошибка данных EEPROM калибровки или конфигурации"),
        QT_TRANSLATE_NOOP("B358", "Ошибка данных EEPROM параметров работы или рецепта"),
        QT_TRANSLATE_NOOP("B358", "Нет питания в силовых цепях"),
        QT_TRANSLATE_NOOP("B358", "Ошибка в номере компонента"),
        QT_TRANSLATE_NOOP("B358", "Нестабильны показания датчика веса"),
        QT_TRANSLATE_NOOP("B358", "Ошибка набора (погрешность выше предельно допустимой)"),
        QT_TRANSLATE_NOOP("B358", "Ошибка разгрузки (вес отличен от 0 свыше допуска)"),
        QT_TRANSLATE_NOOP("B358", "Нет подачи продукта (в течение тайм-аута)"),
        QT_TRANSLATE_NOOP("B358", "ГПУ не пустое (при попытке набора вес отличен от 0)"),
        QT_TRANSLATE_NOOP("B358", "Тайм-аут концевика открытия шиберной задвижки"),
        QT_TRANSLATE_NOOP("B358", "Тайм-аут концевика закрытия шиберной задвижки"),
        QT_TRANSLATE_NOOP("B358", "Уменьшение веса при наборе дозы"),
        QT_TRANSLATE_NOOP("B358", "Не зафиксирована тара (при фиксации по команде)"),
        QT_TRANSLATE_NOOP("B358", "Мало продукта"),
        QT_TRANSLATE_NOOP("B358", "Низкое давление"),
        QT_TRANSLATE_NOOP("B358", "Выход управляющего сигнала за диапазон 0-100%"),
        QT_TRANSLATE_NOOP("B358", "Большой перерасход (жидкости)"),
        QT_TRANSLATE_NOOP("B358", "Низкая производительность (проходные весы)"),
        QT_TRANSLATE_NOOP("B358", "Нет готовности от контроллера штучного дозатора"),
        QT_TRANSLATE_NOOP("B358", "Контроллер PIXOL штучного дозатора не отвечает (нет готовности)"),
        QT_TRANSLATE_NOOP("B358", "Ошибка работы с АЦП"),
    };
    return texts;
}

// Indexed by Phase, PhaseCount texts in total. Slot 5, which no phase uses, holds a placeholder so
// that the later phases keep their numbers as indexes; like the error texts, these are source
// texts for translate with context "B358".
const std::array<const char*, PhaseCount>& phaseTexts()
{
    static const std::array<const char*, PhaseCount> texts = {
        QT_TRANSLATE_NOOP("B358", "готов к работе"),
        QT_TRANSLATE_NOOP("B358", "фиксация тары, вкл/выкл дистанцеров"),
        QT_TRANSLATE_NOOP("B358", "измерение веса перед дозированием"),
        QT_TRANSLATE_NOOP("B358", "измерение веса после дозирования"),
        QT_TRANSLATE_NOOP("B358", "набор дозы"),
        QT_TRANSLATE_NOOP("B358", "--"),
        QT_TRANSLATE_NOOP("B358", "открытие шиберной заслонки набора"),
        QT_TRANSLATE_NOOP("B358", "закрытие шиберной заслонки набора"),
        QT_TRANSLATE_NOOP("B358", "разгрузка дозы"),
        QT_TRANSLATE_NOOP("B358", "открытие шиберной заслонки разгрузки"),
        QT_TRANSLATE_NOOP("B358", "закрытие шиберной заслонки разгрузки"),
        QT_TRANSLATE_NOOP("B358", "работа остановлена"),
        QT_TRANSLATE_NOOP("B358", "пауза, нет разрешения работы"),
        QT_TRANSLATE_NOOP("B358", "ожидание времени периода"),
        QT_TRANSLATE_NOOP("B358", "конвейер включен"),
        QT_TRANSLATE_NOOP("B358", "подгрузка продукта"),
        QT_TRANSLATE_NOOP("B358", "дозирование продукта (жидкость)"),
        QT_TRANSLATE_NOOP("B358", "доливка продукта (жидкость)"),
        QT_TRANSLATE_NOOP("B358", "работа по-среднему (жидкость)"),
        QT_TRANSLATE_NOOP("B358", "открытие шибера"),
        QT_TRANSLATE_NOOP("B358", "закрытие шибера"),
        QT_TRANSLATE_NOOP("B358", "разгрузка бункера"),
    };
    return texts;
}

// The static list by reference; the caller reads it and cannot change it.
const std::array<PollEntry, 3>& permanentPollList()
{
    return kPermanentPollList;
}

// Same as permanentPollList(), for the two check entries.
const std::array<PollEntry, 2>& checkPollList()
{
    return kCheckPollList;
}

} // namespace B358CommandTable
