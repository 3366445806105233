<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ru">
<context>
    <name>AccessButton</name>
    <message>
        <source>наладчик</source>
        <translation>adjuster</translation>
    </message>
    <message>
        <source>технолог</source>
        <translation>technologist</translation>
    </message>
    <message>
        <source>оператор</source>
        <translation>operator</translation>
    </message>
    <message>
        <source>ошибка авторизации</source>
        <translation>login failed</translation>
    </message>
</context>
<context>
    <name>AccessLevelsDialog</name>
    <message>
        <source>уровень доступа</source>
        <translation>access level</translation>
    </message>
</context>
<context>
    <name>AccessSession</name>
    <message>
        <source>неудачная попытка входа: %1</source>
        <translation>failed login: %1</translation>
    </message>
    <message>
        <source>%1: вход заблокирован на %2 мин после %3 неудачных попыток</source>
        <translation>%1: login locked for %2 min after %3 failed attempts</translation>
    </message>
    <message>
        <source>вход по мастер-паролю: %1</source>
        <translation>login with the master password: %1</translation>
    </message>
    <message>
        <source>нет действий %1 мин: возврат к уровню %2</source>
        <translation>no activity for %1 min: back to %2</translation>
    </message>
    <message>
        <source>задан пароль уровня %1</source>
        <translation>password of %1 set</translation>
    </message>
    <message>
        <source>изменён пароль уровня %1</source>
        <translation>password of %1 changed</translation>
    </message>
    <message>
        <source>%1: пароль старой версии не менялся, смените его</source>
        <translation>%1: the password of an older version was never changed, change it</translation>
    </message>
    <message>
        <source>мастер-пароль отключён</source>
        <translation>master password switched off</translation>
    </message>
    <message>
        <source>задан мастер-пароль</source>
        <translation>master password set</translation>
    </message>
</context>
<context>
    <name>AccessSettings</name>
    <message>
        <source>access.ini: задан пароль по умолчанию</source>
        <translation>access.ini: default password set</translation>
    </message>
    <message>
        <source>access.ini: пароль по умолчанию старой версии удалён</source>
        <translation>access.ini: default password of an older version removed</translation>
    </message>
    <message>
        <source>access.ini: пароль по умолчанию не читается, не используется</source>
        <translation>access.ini: default password unreadable, not used</translation>
    </message>
    <message>
        <source>access.ini: задан мастер-пароль</source>
        <translation>access.ini: master password set</translation>
    </message>
    <message>
        <source>access.ini: мастер-пароль старой версии отключён</source>
        <translation>access.ini: master password of an older version switched off</translation>
    </message>
    <message>
        <source>access.ini: мастер-пароль не читается, отключён</source>
        <translation>access.ini: master password unreadable, switched off</translation>
    </message>
</context>
<context>
    <name>AccessSiteSettings</name>
    <message>
        <source>%1: неверное значение [access] idle_logout_minutes &quot;%2&quot;, принято %3 мин</source>
        <translation>%1: wrong value [access] idle_logout_minutes &quot;%2&quot;, %3 min used</translation>
    </message>
</context>
<context>
    <name>B358</name>
    <message>
        <source>Дозатор</source>
        <translation>Doser</translation>
    </message>
    <message>
        <source>г</source>
        <translation>g</translation>
    </message>
    <message>
        <source>кг</source>
        <translation>kg</translation>
    </message>
    <message>
        <source>т</source>
        <translation>t</translation>
    </message>
    <message>
        <source>Нет связи</source>
        <translation>No connection</translation>
    </message>
    <message>
        <source>Ошибка данных EEPROM калибровки или конфигурации</source>
        <translation>EEPROM error: calibration or configuration data</translation>
    </message>
    <message>
        <source>Ошибка данных EEPROM параметров работы или рецепта</source>
        <translation>EEPROM error: working parameters or recipe</translation>
    </message>
    <message>
        <source>Нет питания в силовых цепях</source>
        <translation>No power in the power circuits</translation>
    </message>
    <message>
        <source>Ошибка в номере компонента</source>
        <translation>Wrong component number</translation>
    </message>
    <message>
        <source>Нестабильны показания датчика веса</source>
        <translation>Load cell reading unstable</translation>
    </message>
    <message>
        <source>Ошибка набора (погрешность выше предельно допустимой)</source>
        <translation>Filling error (deviation above the tolerance limit)</translation>
    </message>
    <message>
        <source>Ошибка разгрузки (вес отличен от 0 свыше допуска)</source>
        <translation>Discharge error (weight not back to zero within tolerance)</translation>
    </message>
    <message>
        <source>Нет подачи продукта (в течение тайм-аута)</source>
        <translation>No product feed (time-out)</translation>
    </message>
    <message>
        <source>ГПУ не пустое (при попытке набора вес отличен от 0)</source>
        <translation>Weigh hopper not empty (weight not zero at filling start)</translation>
    </message>
    <message>
        <source>Тайм-аут концевика открытия шиберной задвижки</source>
        <translation>Time-out: slide gate open limit switch</translation>
    </message>
    <message>
        <source>Тайм-аут концевика закрытия шиберной задвижки</source>
        <translation>Time-out: slide gate closed limit switch</translation>
    </message>
    <message>
        <source>Уменьшение веса при наборе дозы</source>
        <translation>Weight fell while filling the dose</translation>
    </message>
    <message>
        <source>Не зафиксирована тара (при фиксации по команде)</source>
        <translation>Container not clamped (clamping on command)</translation>
    </message>
    <message>
        <source>Мало продукта</source>
        <translation>Low product</translation>
    </message>
    <message>
        <source>Низкое давление</source>
        <translation>Low pressure</translation>
    </message>
    <message>
        <source>Выход управляющего сигнала за диапазон 0-100%</source>
        <translation>Control signal outside 0-100%</translation>
    </message>
    <message>
        <source>Большой перерасход (жидкости)</source>
        <translation>Large overfill (liquid)</translation>
    </message>
    <message>
        <source>Низкая производительность (проходные весы)</source>
        <translation>Low productivity (through-weigher)</translation>
    </message>
    <message>
        <source>Нет готовности от контроллера штучного дозатора</source>
        <translation>Piece doser controller not ready</translation>
    </message>
    <message>
        <source>Контроллер PIXOL штучного дозатора не отвечает (нет готовности)</source>
        <translation>PIXOL piece doser controller not answering (not ready)</translation>
    </message>
    <message>
        <source>Ошибка работы с АЦП</source>
        <translation>ADC error</translation>
    </message>
    <message>
        <source>готов к работе</source>
        <translation>ready</translation>
    </message>
    <message>
        <source>фиксация тары, вкл/выкл дистанцеров</source>
        <translation>clamping container, spacers on/off</translation>
    </message>
    <message>
        <source>измерение веса перед дозированием</source>
        <translation>weighing before dosing</translation>
    </message>
    <message>
        <source>измерение веса после дозирования</source>
        <translation>weighing after dosing</translation>
    </message>
    <message>
        <source>набор дозы</source>
        <translation>filling dose</translation>
    </message>
    <message>
        <source>--</source>
        <translation>--</translation>
    </message>
    <message>
        <source>открытие шиберной заслонки набора</source>
        <translation>opening filling gate</translation>
    </message>
    <message>
        <source>закрытие шиберной заслонки набора</source>
        <translation>closing filling gate</translation>
    </message>
    <message>
        <source>разгрузка дозы</source>
        <translation>discharging dose</translation>
    </message>
    <message>
        <source>открытие шиберной заслонки разгрузки</source>
        <translation>opening discharge gate</translation>
    </message>
    <message>
        <source>закрытие шиберной заслонки разгрузки</source>
        <translation>closing discharge gate</translation>
    </message>
    <message>
        <source>работа остановлена</source>
        <translation>stopped</translation>
    </message>
    <message>
        <source>пауза, нет разрешения работы</source>
        <translation>paused, no enable signal</translation>
    </message>
    <message>
        <source>ожидание времени периода</source>
        <translation>waiting for the period</translation>
    </message>
    <message>
        <source>конвейер включен</source>
        <translation>conveyor on</translation>
    </message>
    <message>
        <source>подгрузка продукта</source>
        <translation>topping up product</translation>
    </message>
    <message>
        <source>дозирование продукта (жидкость)</source>
        <translation>dosing product (liquid)</translation>
    </message>
    <message>
        <source>доливка продукта (жидкость)</source>
        <translation>topping up product (liquid)</translation>
    </message>
    <message>
        <source>работа по-среднему (жидкость)</source>
        <translation>averaging mode (liquid)</translation>
    </message>
    <message>
        <source>открытие шибера</source>
        <translation>opening gate</translation>
    </message>
    <message>
        <source>закрытие шибера</source>
        <translation>closing gate</translation>
    </message>
    <message>
        <source>разгрузка бункера</source>
        <translation>emptying bunker</translation>
    </message>
    <message>
        <source>вес</source>
        <translation>weight</translation>
    </message>
    <message>
        <source>набрано при последнем дозировании</source>
        <translation>weight of the last dose</translation>
    </message>
    <message>
        <source>доз за смену</source>
        <translation>doses this shift</translation>
    </message>
    <message>
        <source>вес за смену</source>
        <translation>weight this shift</translation>
    </message>
    <message>
        <source>доз всего</source>
        <translation>doses in total</translation>
    </message>
    <message>
        <source>вес всего</source>
        <translation>total weight</translation>
    </message>
    <message>
        <source>производительность, доз/мин</source>
        <translation>productivity, doses/min</translation>
    </message>
    <message>
        <source>версия ПО</source>
        <translation>firmware version</translation>
    </message>
    <message>
        <source>сбросить ошибку</source>
        <translation>reset error</translation>
    </message>
    <message>
        <source>ошибка связи с подуровнем</source>
        <translation>sub-level link error</translation>
    </message>
    <message>
        <source>погрешность набора +,</source>
        <translation>tolerance +,</translation>
    </message>
    <message>
        <source>погрешность набора -,</source>
        <translation>tolerance -,</translation>
    </message>
    <message>
        <source>набрать вес</source>
        <translation>fill dose</translation>
    </message>
    <message>
        <source>разгрузить ГПУ</source>
        <translation>discharge weigh hopper</translation>
    </message>
    <message>
        <source>выполнить цикл</source>
        <translation>run one cycle</translation>
    </message>
    <message>
        <source>стоп</source>
        <translation>stop</translation>
    </message>
    <message>
        <source>производительность</source>
        <translation>productivity</translation>
    </message>
    <message>
        <source>сарт проходных весов, ДНД</source>
        <translation>start through-weigher / continuous doser</translation>
    </message>
    <message>
        <source>обнулить вес</source>
        <translation>tare</translation>
    </message>
    <message>
        <source>тестовый режим</source>
        <translation>test mode</translation>
    </message>
    <message>
        <source>TRIAC1</source>
        <translation>TRIAC1</translation>
    </message>
    <message>
        <source>TRIAC2</source>
        <translation>TRIAC2</translation>
    </message>
    <message>
        <source>TRIAC3</source>
        <translation>TRIAC3</translation>
    </message>
    <message>
        <source>TRIAC4</source>
        <translation>TRIAC4</translation>
    </message>
    <message>
        <source>TRIAC5</source>
        <translation>TRIAC5</translation>
    </message>
    <message>
        <source>алгоритм дозирования</source>
        <translation>dosing method</translation>
    </message>
    <message>
        <source>режим работы шторки</source>
        <translation>flap mode</translation>
    </message>
    <message>
        <source>последовательность работ</source>
        <translation>cycle order</translation>
    </message>
    <message>
        <source>режим разгрузки</source>
        <translation>discharge mode</translation>
    </message>
    <message>
        <source>контроль нуля</source>
        <translation>zero check</translation>
    </message>
    <message>
        <source>контроль продукта</source>
        <translation>feed check</translation>
    </message>
    <message>
        <source>режим проходных весов</source>
        <translation>through-weigher mode</translation>
    </message>
    <message>
        <source>контроль производительности проходных весов</source>
        <translation>through-weigher productivity check</translation>
    </message>
    <message>
        <source>сигнал готовности</source>
        <translation>ready signal</translation>
    </message>
    <message>
        <source>скорость набора дозы</source>
        <translation>filling tempo</translation>
    </message>
    <message>
        <source>знаков после запятой, вес</source>
        <translation>decimals, weight</translation>
    </message>
    <message>
        <source>знаков после запятой, &quot;ИТОГ&quot;</source>
        <translation>decimals, &quot;TOTAL&quot;</translation>
    </message>
    <message>
        <source>единица измерения веса</source>
        <translation>weight unit</translation>
    </message>
    <message>
        <source>единица измерения веса, &quot;ИТОГ&quot;</source>
        <translation>weight unit, &quot;TOTAL&quot;</translation>
    </message>
    <message>
        <source>НПВ</source>
        <translation>Max</translation>
    </message>
    <message>
        <source>цена деления,</source>
        <translation>scale interval,</translation>
    </message>
    <message>
        <source>эталонный вес,</source>
        <translation>test weight,</translation>
    </message>
    <message>
        <source>код АЦП</source>
        <translation>ADC code</translation>
    </message>
    <message>
        <source>ноль</source>
        <translation>zero</translation>
    </message>
    <message>
        <source>эталон</source>
        <translation>span</translation>
    </message>
    <message>
        <source>критерий достоверности,</source>
        <translation>stability criterion,</translation>
    </message>
    <message>
        <source>частота среза фильтра</source>
        <translation>filter cut-off</translation>
    </message>
    <message>
        <source>порог обнаружения объекта</source>
        <translation>object detection threshold</translation>
    </message>
    <message>
        <source>время разгрузки, с.</source>
        <translation>discharge time, s</translation>
    </message>
    <message>
        <source>побудитель набора ВКЛ, с.</source>
        <translation>filling agitator ON, s</translation>
    </message>
    <message>
        <source>побудитель набора ВЫКЛ, с.</source>
        <translation>filling agitator OFF, s</translation>
    </message>
    <message>
        <source>побудитель разгрузки ВКЛ, с.</source>
        <translation>discharge agitator ON, s</translation>
    </message>
    <message>
        <source>побудитель разгрузки ВЫКЛ, с.</source>
        <translation>discharge agitator OFF, s</translation>
    </message>
    <message>
        <source>длительность грубого набора, с.</source>
        <translation>coarse filling time, s</translation>
    </message>
    <message>
        <source>длительность тех. операции 1, с.</source>
        <translation>process step 1 time, s</translation>
    </message>
    <message>
        <source>длительность тех. операции 2, с.</source>
        <translation>process step 2 time, s</translation>
    </message>
    <message>
        <source>период разгрузки проходных весов, с.</source>
        <translation>through-weigher discharge period, s</translation>
    </message>
    <message>
        <source>период автотары</source>
        <translation>auto-tare period</translation>
    </message>
    <message>
        <source>минимально допустимый вес (для разбраковщика)</source>
        <translation>minimum weight (checkweigher reject)</translation>
    </message>
    <message>
        <source>максимально допустимый вес (для разбраковщика)</source>
        <translation>maximum weight (checkweigher reject)</translation>
    </message>
    <message>
        <source>скорость движения ленты конвейера, %</source>
        <translation>conveyor belt speed, %</translation>
    </message>
    <message>
        <source>задержка перед удалением брака, сек</source>
        <translation>delay before reject, s</translation>
    </message>
    <message>
        <source>длительность удаления брака, сек</source>
        <translation>reject duration, s</translation>
    </message>
    <message>
        <source>длительность измерения конвейера взвешивающего</source>
        <translation>weighing conveyor measuring time</translation>
    </message>
    <message>
        <source>шторка закрывается на последних хххх г.</source>
        <translation>flap closes for the last xxxx g</translation>
    </message>
    <message>
        <source>выкл. грубый набор на последних хххх г.</source>
        <translation>coarse filling off for the last xxxx g</translation>
    </message>
    <message>
        <source>скорость подачи для штучного дозатора 0 - 255</source>
        <translation>piece doser feed rate 0 - 255</translation>
    </message>
    <message>
        <source>разгрузить всё</source>
        <translation>empty all</translation>
    </message>
    <message>
        <source>параметры дозирования</source>
        <translation>dosing parameters</translation>
    </message>
    <message>
        <source>конфигурация</source>
        <translation>configuration</translation>
    </message>
    <message>
        <source>параметры работы</source>
        <translation>working parameters</translation>
    </message>
    <message>
        <source>калибровка</source>
        <translation>calibration</translation>
    </message>
    <message>
        <source>сервис</source>
        <translation>service</translation>
    </message>
    <message>
        <source>параметры шторки</source>
        <translation>flap settings</translation>
    </message>
    <message>
        <source>проходные весы</source>
        <translation>through-weigher</translation>
    </message>
    <message>
        <source>параметры побудителя</source>
        <translation>agitator settings</translation>
    </message>
    <message>
        <source>грубый набор</source>
        <translation>coarse filling</translation>
    </message>
    <message>
        <source>технологическая операция</source>
        <translation>process step</translation>
    </message>
    <message>
        <source>работа</source>
        <translation>running</translation>
    </message>
    <message>
        <source>останов</source>
        <translation>stopped</translation>
    </message>
    <message>
        <source>ГПУ пустое, готов к набору дозы</source>
        <translation>weigh hopper empty, ready to fill</translation>
    </message>
    <message>
        <source>ГПУ с продуктом, разгрузка обязательна</source>
        <translation>weigh hopper full, discharge first</translation>
    </message>
    <message>
        <source>нет связи с %1</source>
        <translation>no connection since %1</translation>
    </message>
    <message>
        <source>данные на %1</source>
        <translation>data as of %1</translation>
    </message>
    <message>
        <source>данные не получены</source>
        <translation>no data received</translation>
    </message>
    <message>
        <source>масса дозы,</source>
        <translation>dose weight,</translation>
    </message>
</context>
<context>
    <name>B358UiClass</name>
    <message>
        <source>B358</source>
        <translation>B358</translation>
    </message>
    <message>
        <source>параметры
дозирования</source>
        <translation>dosing
parameters</translation>
    </message>
    <message>
        <source>параметры
работы</source>
        <translation>working
parameters</translation>
    </message>
    <message>
        <source>калибровка</source>
        <translation>calibration</translation>
    </message>
    <message>
        <source>конфигурация</source>
        <translation>configuration</translation>
    </message>
    <message>
        <source>разное</source>
        <translation>other</translation>
    </message>
    <message>
        <source>параметры дозирования</source>
        <translation>dosing parameters</translation>
    </message>
    <message>
        <source>г</source>
        <translation>g</translation>
    </message>
    <message>
        <source>погрешность набора,</source>
        <translation>tolerance,</translation>
    </message>
    <message>
        <source>+</source>
        <translation>+</translation>
    </message>
    <message>
        <source>Погрешность набора &quot;+&quot;</source>
        <translation>Tolerance &quot;+&quot;</translation>
    </message>
    <message>
        <source>-</source>
        <translation>-</translation>
    </message>
    <message>
        <source>Погрешность набора &quot;-&quot;</source>
        <translation>Tolerance &quot;-&quot;</translation>
    </message>
    <message>
        <source>текущий вес,</source>
        <translation>current weight,</translation>
    </message>
    <message>
        <source>текущий вес</source>
        <translation>current weight</translation>
    </message>
    <message>
        <source>скорость подачи</source>
        <translation>feed rate</translation>
    </message>
    <message>
        <source>Скорость подачи (0 - 255)</source>
        <translation>Feed rate (0 - 255)</translation>
    </message>
    <message>
        <source>v. </source>
        <translation>v. </translation>
    </message>
    <message>
        <source>Версия ПО.</source>
        <translation>Firmware version.</translation>
    </message>
    <message>
        <source>доз/мин</source>
        <translation>dose/min</translation>
    </message>
    <message>
        <source>набрать</source>
        <translation>fill</translation>
    </message>
    <message>
        <source>разгрузить</source>
        <translation>discharge</translation>
    </message>
    <message>
        <source>разгрузить бункер</source>
        <translation>empty bunker</translation>
    </message>
    <message>
        <source>выполнить цикл</source>
        <translation>run one cycle</translation>
    </message>
    <message>
        <source>стоп</source>
        <translation>stop</translation>
    </message>
    <message>
        <source>сброс ошибки</source>
        <translation>reset error</translation>
    </message>
    <message>
        <source>способ дозирования</source>
        <translation>dosing method</translation>
    </message>
    <message>
        <source>набор заданного веса</source>
        <translation>fill to set weight</translation>
    </message>
    <message>
        <source>по убыванию веса на ГПУ</source>
        <translation>loss-in-weight</translation>
    </message>
    <message>
        <source>дозирование клапаном для ДНД</source>
        <translation>valve dosing (continuous)</translation>
    </message>
    <message>
        <source>проходные весы</source>
        <translation>through-weigher</translation>
    </message>
    <message>
        <source>тип привода TRIAC1</source>
        <translation>TRIAC1 drive</translation>
    </message>
    <message>
        <source>вибропитатель</source>
        <translation>vibratory feeder</translation>
    </message>
    <message>
        <source>шнек с частотным преобразователем</source>
        <translation>screw with frequency drive</translation>
    </message>
    <message>
        <source>шнек</source>
        <translation>screw</translation>
    </message>
    <message>
        <source>клапан</source>
        <translation>valve</translation>
    </message>
    <message>
        <source>шибер</source>
        <translation>slide gate</translation>
    </message>
    <message>
        <source>&lt;center&gt;&lt;b&gt;Тип привода, подключенного к выходу TRIAC1&lt;/b&gt;&lt;/center&gt;&lt;br&gt; &lt;b&gt;Вибропитатель&lt;/b&gt;&lt;br&gt;Для управления амплитудой вибрации и скоростью подачи продукта на обмотку электромагнита подается только часть одной полуволны из сети 220V с частотой 50Hz.&lt;br&gt;&lt;b&gt;Шнек с частотным преобразователем&lt;/b&gt;&lt;br&gt;Ключ на 24V и аналоговый выходной сигнал 0-10V управляют работой частотного преобразователя, к которому подключен шнековый питатель.&lt;br&gt;&lt;b&gt;Шнек&lt;/b&gt;&lt;br&gt;Включение питателя производится с помощью контактора. Допускается использование 2-х шнеков для грубой и точной подачи.&lt;br&gt;&lt;b&gt;Клапан&lt;/b&gt;&lt;br&gt;Используется для дозирования жидкостей. Коэффициент заполнения управляющего сигнала определяет среднюю скорость подачи или расход в единицу времени.&lt;br&gt;&lt;b&gt;Шибер&lt;/b&gt;&lt;br&gt;В процессе работы контролируются концевые выключатели &quot;Шибер открыт&quot; и &quot;шибер закрыт&quot;. </source>
        <translation>&lt;center&gt;&lt;b&gt;Drive on output TRIAC1&lt;/b&gt;&lt;/center&gt;&lt;br&gt; &lt;b&gt;Vibratory feeder&lt;/b&gt;&lt;br&gt;To control the vibration amplitude and the feed rate, only part of one half-wave of the 220V 50Hz mains reaches the magnet coil.&lt;br&gt;&lt;b&gt;Screw with frequency drive&lt;/b&gt;&lt;br&gt;A 24V output and a 0-10V analogue signal run the frequency drive of the screw feeder.&lt;br&gt;&lt;b&gt;Screw&lt;/b&gt;&lt;br&gt;The feeder is switched by a contactor. Two screws may be used for coarse and fine feed.&lt;br&gt;&lt;b&gt;Valve&lt;/b&gt;&lt;br&gt;For dosing liquids. The duty cycle of the control signal sets the mean feed rate or the flow per unit of time.&lt;br&gt;&lt;b&gt;Slide gate&lt;/b&gt;&lt;br&gt;While working, the limit switches &quot;gate open&quot; and &quot;gate closed&quot; are checked. </translation>
    </message>
    <message>
        <source>ключ TRIAC4</source>
        <translation>TRIAC4 output</translation>
    </message>
    <message>
        <source>побудитель набора</source>
        <translation>filling agitator</translation>
    </message>
    <message>
        <source>побудитель разгрузки</source>
        <translation>discharge agitator</translation>
    </message>
    <message>
        <source>шторка</source>
        <translation>flap</translation>
    </message>
    <message>
        <source>конец разгрузки</source>
        <translation>end of discharge</translation>
    </message>
    <message>
        <source>тех. операция № 1</source>
        <translation>process step 1</translation>
    </message>
    <message>
        <source>&lt;b&gt;Назначение ключа TRIAC4: &lt;/b&gt;&lt;br&gt;&lt;b&gt;Побудитель набора&lt;/b&gt;&lt;br&gt;Включается в процессе набора дозы согласно временным интервалам, указанным оператором.&lt;br&gt;&lt;b&gt;Побудитель разгрузки&lt;/b&gt;&lt;br&gt;Включается в процессе разгрузки дозы согласно временным интервалам, указанным оператором.&lt;br&gt;&lt;b&gt;Шторка&lt;/b&gt;&lt;br&gt;Может быть использована для переключения с &quot;грубой&quot; на &quot;точную&quot; подачу или закрывать питатель для предотвращения самопроизвольного падения продукта.&lt;br&gt;&lt;b&gt;Конец разгрузки&lt;/b&gt;&lt;br&gt;Разгрузка с использованием шиберной заслонки, управляемой электродвигателем, может использовать 2 управляющих сигнала на открытие и реверсное включение на закрытие и 2 концевых выключателя.</source>
        <translation>&lt;b&gt;Use of output TRIAC4: &lt;/b&gt;&lt;br&gt;&lt;b&gt;Filling agitator&lt;/b&gt;&lt;br&gt;Switched on while the dose is filled, at the intervals set by the operator.&lt;br&gt;&lt;b&gt;Discharge agitator&lt;/b&gt;&lt;br&gt;Switched on while the dose is discharged, at the intervals set by the operator.&lt;br&gt;&lt;b&gt;Flap&lt;/b&gt;&lt;br&gt;Switches from &quot;coarse&quot; to &quot;fine&quot; feed, or closes the feeder so that no product falls in by itself.&lt;br&gt;&lt;b&gt;End of discharge&lt;/b&gt;&lt;br&gt;Discharging through a motor-driven slide gate may use 2 control signals (open, and reverse to close) and 2 limit switches.</translation>
    </message>
    <message>
        <source>ключ TRIAC3</source>
        <translation>TRIAC3 output</translation>
    </message>
    <message>
        <source>набор грубо</source>
        <translation>coarse filling</translation>
    </message>
    <message>
        <source>конец набора</source>
        <translation>end of filling</translation>
    </message>
    <message>
        <source>верхний каскад вибропитателя</source>
        <translation>upper feeder stage</translation>
    </message>
    <message>
        <source>---</source>
        <translation>---</translation>
    </message>
    <message>
        <source>вибротранспортер</source>
        <translation>vibratory conveyor</translation>
    </message>
    <message>
        <source>&lt;b&gt;Назначение ключа TRIAC3:&lt;/b&gt;&lt;br&gt;&lt;b&gt;Набор грубо&lt;/b&gt;&lt;br&gt;Используется в системах с двумя питателями  набора дозы: &quot;грубо&quot; и &quot;точно&quot;.&lt;br&gt;&lt;b&gt;Конец набора&lt;/b&gt;&lt;br&gt;Набор с использованием шиберной заслонки, управляемой электродвигателем, может использовать 2 управляющих сигнала на открытие и реверсное включение на закрытие и 2 концевых выключателя.&lt;br&gt;&lt;b&gt;Верхний каскад вибропитателя&lt;/b&gt;&lt;br&gt;Используется в 2-х каскадных дозаторах для трудно дозируемого продукта.&lt;br&gt;&lt;b&gt;Вибротранспортер&lt;/b&gt;&lt;br&gt;В процессе работы может требоваться виброуплотнение с регулируемой амплитудой и отвод набранных доз из зоны разгрузки.</source>
        <translation>&lt;b&gt;Use of output TRIAC3:&lt;/b&gt;&lt;br&gt;&lt;b&gt;Coarse filling&lt;/b&gt;&lt;br&gt;For systems with two feeders filling the dose: &quot;coarse&quot; and &quot;fine&quot;.&lt;br&gt;&lt;b&gt;End of filling&lt;/b&gt;&lt;br&gt;Filling through a motor-driven slide gate may use 2 control signals (open, and reverse to close) and 2 limit switches.&lt;br&gt;&lt;b&gt;Upper feeder stage&lt;/b&gt;&lt;br&gt;For two-stage dosers with a product that is hard to dose.&lt;br&gt;&lt;b&gt;Vibratory conveyor&lt;/b&gt;&lt;br&gt;Vibratory settling with adjustable amplitude and moving the filled doses out of the discharge area may be needed while working.</translation>
    </message>
    <message>
        <source>ключ TRIAC5</source>
        <translation>TRIAC5 output</translation>
    </message>
    <message>
        <source>автоподгрузка продукта</source>
        <translation>automatic top-up</translation>
    </message>
    <message>
        <source>сигнал готовности</source>
        <translation>ready signal</translation>
    </message>
    <message>
        <source>тех. операция № 2</source>
        <translation>process step 2</translation>
    </message>
    <message>
        <source>&lt;b&gt;Назначение ключа TRIAC5:&lt;/b&gt;&lt;br&gt;&lt;b&gt;Побудитель набора&lt;/b&gt;&lt;br&gt;Включается в процессе набора дозы согласно временным интервалам, указанным оператором.&lt;br&gt;&lt;b&gt;Побудитель разгрузки&lt;/b&gt;&lt;br&gt;Включается в процессе разгрузки дозы согласно временным интервалам, указанным оператором.&lt;br&gt;&lt;b&gt;Автоподгрузка продукта&lt;/b&gt;&lt;br&gt;При дозировании &quot;по убыванию&quot; перед началом работ должно быть достаточное количество продукта на ГПУ. При необходимости контроллер автоматически добавит в контейнер его тредуемое количество.&lt;br&gt;&lt;b&gt;Сигнал готовности&lt;/b&gt;&lt;br&gt;Используется для синхронизации работы со смежным оборудованием, индикации ошибок и индикации выполнения работ.&lt;br&gt;&lt;b&gt;Технологическая операция №2&lt;/b&gt;&lt;br&gt;Одновременно с разгрузкой дозы может быть запущена другая технологическая операция согласно временным соотношениям, указанным оператором.</source>
        <translation>&lt;b&gt;Use of output TRIAC5:&lt;/b&gt;&lt;br&gt;&lt;b&gt;Filling agitator&lt;/b&gt;&lt;br&gt;Switched on while the dose is filled, at the intervals set by the operator.&lt;br&gt;&lt;b&gt;Discharge agitator&lt;/b&gt;&lt;br&gt;Switched on while the dose is discharged, at the intervals set by the operator.&lt;br&gt;&lt;b&gt;Automatic top-up&lt;/b&gt;&lt;br&gt;With loss-in-weight dosing there must be enough product on the weigh hopper before work starts. When needed the controller tops up the container by itself.&lt;br&gt;&lt;b&gt;Ready signal&lt;/b&gt;&lt;br&gt;For synchronising with neighbouring equipment and for showing faults and finished work.&lt;br&gt;&lt;b&gt;Process step 2&lt;/b&gt;&lt;br&gt;Another process step may be started together with the dose discharge, with the timing set by the operator.</translation>
    </message>
    <message>
        <source>ключ TRIAC2</source>
        <translation>TRIAC2 output</translation>
    </message>
    <message>
        <source>разгрузка</source>
        <translation>discharge</translation>
    </message>
    <message>
        <source>начать разгрузку</source>
        <translation>start discharge</translation>
    </message>
    <message>
        <source>фиксация тары</source>
        <translation>container clamp</translation>
    </message>
    <message>
        <source>дистанцеры/автоподгрузка</source>
        <translation>spacers/top-up</translation>
    </message>
    <message>
        <source>&lt;b&gt;Назначение ключа TRIAC2: &lt;/b&gt;&lt;br&gt;&lt;b&gt;Разгрузка&lt;/b&gt;&lt;br&gt;Сигнал на открытие створок контейнера для сброса набранной дозы. Или сигнал включения шнека принудительной разгрузки.&lt;br&gt;&lt;b&gt;Начать разгрузку&lt;/b&gt;&lt;br&gt;Разгрузка с использованием шиберной заслонки, управляемой электродвигателем, может использовать 2 управляющих сигнала на открытие и реверсное включение на закрытие и 2 концевых выключателя.&lt;br&gt;&lt;b&gt;Фиксация тары&lt;/b&gt;&lt;br&gt;При дозировании в сменную тару, например, мешок, может потребоваться сигнал для фиксации тары перед началом дозирования и освобождение тары по окончанию всех работ.&lt;br&gt;&lt;b&gt;Дистанцеры/автоподгрузка&lt;/b&gt;&lt;br&gt;Во избежание повреждения тензометрических датчиков во время уплотнения продукта могут быть использованы дистанцеры.При дозировании &quot;по убыванию&quot; перед началом работ должно быть достаточное количество продукта на ГПУ. При необходимости контроллер автоматически добавит в контейнер его тредуемое количество.</source>
        <translation>&lt;b&gt;Use of output TRIAC2: &lt;/b&gt;&lt;br&gt;&lt;b&gt;Discharge&lt;/b&gt;&lt;br&gt;Opens the container doors to drop the filled dose, or switches on a forced-discharge screw.&lt;br&gt;&lt;b&gt;Start discharge&lt;/b&gt;&lt;br&gt;Discharging through a motor-driven slide gate may use 2 control signals (open, and reverse to close) and 2 limit switches.&lt;br&gt;&lt;b&gt;Container clamp&lt;/b&gt;&lt;br&gt;When dosing into an exchangeable container such as a bag, a signal may be needed to clamp it before dosing and release it when all work is done.&lt;br&gt;&lt;b&gt;Spacers/top-up&lt;/b&gt;&lt;br&gt;Spacers may protect the load cells while the product is settled. With loss-in-weight dosing there must be enough product on the weigh hopper before work starts. When needed the controller tops up the container by itself.</translation>
    </message>
    <message>
        <source>параметры работы</source>
        <translation>working parameters</translation>
    </message>
    <message>
        <source>последовательность работ</source>
        <translation>cycle order</translation>
    </message>
    <message>
        <source>разгрузка -&gt; набор</source>
        <translation>discharge -&gt; fill</translation>
    </message>
    <message>
        <source>набор -&gt; разгрузка</source>
        <translation>fill -&gt; discharge</translation>
    </message>
    <message>
        <source>режим разгрузки</source>
        <translation>discharge mode</translation>
    </message>
    <message>
        <source>по времени</source>
        <translation>by time</translation>
    </message>
    <message>
        <source>контроль веса в ГПУ</source>
        <translation>check hopper weight</translation>
    </message>
    <message>
        <source>&lt;b&gt;Режим разгрузки:&lt;/b&gt;&lt;br&gt;&lt;b&gt;По времени&lt;/b&gt;&lt;br&gt;Если продукт быстро покидает ГПУ, то скорость работы можно повысить, отменив контроль веса при разгрузке.&lt;br&gt;&lt;b&gt;Контроль веса в ГПУ&lt;/b&gt;&lt;br&gt;При принудительной разгрузке набранной дозы или долгом времени разгрузки можно оптимизировать скорость работы, включив контроль веса при разгрузке.</source>
        <translation>&lt;b&gt;Discharge mode:&lt;/b&gt;&lt;br&gt;&lt;b&gt;By time&lt;/b&gt;&lt;br&gt;When the product leaves the weigh hopper quickly, work gets faster without a weight check during discharge.&lt;br&gt;&lt;b&gt;Check hopper weight&lt;/b&gt;&lt;br&gt;With forced discharge of the dose or a long discharge time, a weight check during discharge makes work faster.</translation>
    </message>
    <message>
        <source>контроль подачи</source>
        <translation>feed check</translation>
    </message>
    <message>
        <source>подается быстро</source>
        <translation>fast feed</translation>
    </message>
    <message>
        <source>медленная подача</source>
        <translation>slow feed</translation>
    </message>
    <message>
        <source>нет контроля</source>
        <translation>no check</translation>
    </message>
    <message>
        <source>&lt;b&gt;Контроль подачи продукта при дозировании:&lt;br&gt;Подаётся быстро&lt;br&gt;Медленная подача&lt;br&gt;Нет контроля&lt;/b&gt;&lt;br&gt; Изменяет тайм-аут набора дозы или полностью его отменяет. </source>
        <translation>&lt;b&gt;Feed check while dosing:&lt;br&gt;Fast feed&lt;br&gt;Slow feed&lt;br&gt;No check&lt;/b&gt;&lt;br&gt; Changes the filling time-out or switches it off. </translation>
    </message>
    <message>
        <source>контроль нуля</source>
        <translation>zero check</translation>
    </message>
    <message>
        <source>каждый цикл</source>
        <translation>every cycle</translation>
    </message>
    <message>
        <source>через 10 циклов</source>
        <translation>every 10 cycles</translation>
    </message>
    <message>
        <source>через 50 циклов</source>
        <translation>every 50 cycles</translation>
    </message>
    <message>
        <source>&lt;b&gt;Периодичность контроля нуля и обнуление тары:&lt;br&gt;Каждый цикл&lt;br&gt;Через 10 циклов&lt;br&gt;Через 50 циклов&lt;/b&gt;&lt;br&gt;Параметр используется для повышения производительности работы дозатора в тех случаях, когда вес грузоприемного устройства не меняется от цикла к циклу.</source>
        <translation>&lt;b&gt;Zero check and tare period:&lt;br&gt;Every cycle&lt;br&gt;Every 10 cycles&lt;br&gt;Every 50 cycles&lt;/b&gt;&lt;br&gt;Raises the doser&apos;s productivity when the weight of the weigh hopper does not change from cycle to cycle.</translation>
    </message>
    <message>
        <source>автотара, сек</source>
        <translation>auto-tare, s</translation>
    </message>
    <message>
        <source>Номинальный период автотары, сек.</source>
        <translation>Nominal auto-tare period, s.</translation>
    </message>
    <message>
        <source>выполнено - вкл.</source>
        <translation>done - on</translation>
    </message>
    <message>
        <source>выполнено - импульс</source>
        <translation>done - pulse</translation>
    </message>
    <message>
        <source>останов по ошибке - вкл.</source>
        <translation>stopped by error - on</translation>
    </message>
    <message>
        <source>работы ведутся - вкл.</source>
        <translation>running - on</translation>
    </message>
    <message>
        <source>погрешность набора - вкл.</source>
        <translation>out of tolerance - on</translation>
    </message>
    <message>
        <source>выполнено - вкл., ошибка - импульсы</source>
        <translation>done - on, error - pulses</translation>
    </message>
    <message>
        <source>&lt;b&gt;Сигнал готовности:&lt;/b&gt;&lt;br&gt;Включен, когда задание выполнено.&lt;br&gt;Импульс, когда задание выполнено.&lt;br&gt; Выключен при остановке по ошибке.&lt;br&gt;Включен, когда ведутся работы.&lt;br&gt;Включен, когда погрешность набора.&lt;br&gt;Включен – задание выполнено, импульсы при ошибке в работе. </source>
        <translation>&lt;b&gt;Ready signal:&lt;/b&gt;&lt;br&gt;On when the task is done.&lt;br&gt;A pulse when the task is done.&lt;br&gt; Off when stopped by a fault.&lt;br&gt;On while working.&lt;br&gt;On when a dose is out of tolerance.&lt;br&gt;On when the task is done, pulses on a fault. </translation>
    </message>
    <message>
        <source>темп набора (1 - 16)</source>
        <translation>filling tempo (1 - 16)</translation>
    </message>
    <message>
        <source>&lt;b&gt;Темп набора дозы вибропитателем (1 - 16)&lt;/b&gt;&lt;br&gt;1 – очень медленно, но максимально точно. 16 – быстрая фасовка с высокой скоростью подачи продукта. Но точность набора – минимальная. </source>
        <translation>&lt;b&gt;Filling tempo of the vibratory feeder (1 - 16)&lt;/b&gt;&lt;br&gt;1 – very slow, most accurate. 16 – fast packing with a high feed rate, least accurate. </translation>
    </message>
    <message>
        <source>время разгрузки, сек.</source>
        <translation>discharge time, s</translation>
    </message>
    <message>
        <source>Время разгрузки, сек.</source>
        <translation>Discharge time, s.</translation>
    </message>
    <message>
        <source>побудитель</source>
        <translation>agitator</translation>
    </message>
    <message>
        <source>грубый набор</source>
        <translation>coarse filling</translation>
    </message>
    <message>
        <source>технологическая
операция</source>
        <translation>process
step</translation>
    </message>
    <message>
        <source>НПВ,</source>
        <translation>Max,</translation>
    </message>
    <message>
        <source>Наибольший предел взвешивания.</source>
        <translation>Maximum capacity.</translation>
    </message>
    <message>
        <source>цена деления,</source>
        <translation>scale interval,</translation>
    </message>
    <message>
        <source>Цена деления шкалы веса (дискретность).</source>
        <translation>Scale interval (resolution).</translation>
    </message>
    <message>
        <source>эталонный вес,</source>
        <translation>test weight,</translation>
    </message>
    <message>
        <source>Калибровочный (этолонный) вес.</source>
        <translation>Calibration (test) weight.</translation>
    </message>
    <message>
        <source>знаков после запятой</source>
        <translation>decimals</translation>
    </message>
    <message>
        <source>0</source>
        <translation>0</translation>
    </message>
    <message>
        <source>1</source>
        <translation>1</translation>
    </message>
    <message>
        <source>2</source>
        <translation>2</translation>
    </message>
    <message>
        <source>3</source>
        <translation>3</translation>
    </message>
    <message>
        <source>частота среза фильтра, Гц</source>
        <translation>filter cut-off, Hz</translation>
    </message>
    <message>
        <source>25 Гц</source>
        <translation>25 Hz</translation>
    </message>
    <message>
        <source>12,5 Гц</source>
        <translation>12.5 Hz</translation>
    </message>
    <message>
        <source>6,5 Гц</source>
        <translation>6.5 Hz</translation>
    </message>
    <message>
        <source>3 Гц</source>
        <translation>3 Hz</translation>
    </message>
    <message>
        <source>Авто</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>код АЦП</source>
        <translation>ADC code</translation>
    </message>
    <message>
        <source>вес</source>
        <translation>weight</translation>
    </message>
    <message>
        <source>ноль</source>
        <translation>zero</translation>
    </message>
    <message>
        <source>эталон</source>
        <translation>span</translation>
    </message>
    <message>
        <source>операция &quot;Тара&quot;</source>
        <translation>&quot;Tare&quot;</translation>
    </message>
    <message>
        <source>&lt;b&gt;Операция &quot;Тара&quot;.&lt;/b&gt;&lt;br&gt;Текущий вес грузоприемного устройства (вместе с тарой) будет считаться равным нулю.</source>
        <translation>&lt;b&gt;&quot;Tare&quot;.&lt;/b&gt;&lt;br&gt;The present weight of the weigh hopper (with the container) is taken as zero.</translation>
    </message>
    <message>
        <source>сервис</source>
        <translation>service</translation>
    </message>
    <message>
        <source>параметры шторки</source>
        <translation>flap settings</translation>
    </message>
    <message>
        <source>режим работы</source>
        <translation>mode</translation>
    </message>
    <message>
        <source>отключена</source>
        <translation>off</translation>
    </message>
    <message>
        <source>крупнокусковой продукт</source>
        <translation>lumpy product</translation>
    </message>
    <message>
        <source>полностью закрывает тракт подачи</source>
        <translation>closes the feed fully</translation>
    </message>
    <message>
        <source>&lt;b&gt;Режим работы шторки:&lt;/b&gt;&lt;br&gt;&lt;b&gt;Отключена&lt;/b&gt;&lt;br&gt;Всегда поднята.&lt;br&gt;&lt;b&gt;Крупнокусковой продукт&lt;/b&gt;&lt;br&gt;Закрывает часть лотка при окончании дозирования, когда осталось подать 1-2 куска.&lt;br&gt;&lt;b&gt;Полностью закрывает тракт подачи&lt;/b&gt;&lt;br&gt;Используется для предотвращения самопроизвольного падения продукта по окончанию дозирования.</source>
        <translation>&lt;b&gt;Flap mode:&lt;/b&gt;&lt;br&gt;&lt;b&gt;Off&lt;/b&gt;&lt;br&gt;Always raised.&lt;br&gt;&lt;b&gt;Lumpy product&lt;/b&gt;&lt;br&gt;Closes part of the chute at the end of dosing, when 1-2 lumps are left to feed.&lt;br&gt;&lt;b&gt;Closes the feed fully&lt;/b&gt;&lt;br&gt;Keeps product from falling in by itself after dosing ends.</translation>
    </message>
    <message>
        <source>шторка закрывается на последних хххх г.</source>
        <translation>flap closes for the last xxxx g</translation>
    </message>
    <message>
        <source>Шторка закрывается на последних хххх г.</source>
        <translation>Flap closes for the last xxxx g.</translation>
    </message>
    <message>
        <source>режим измерения</source>
        <translation>measuring</translation>
    </message>
    <message>
        <source>постоянный период</source>
        <translation>fixed period</translation>
    </message>
    <message>
        <source>вес в минуту</source>
        <translation>weight per minute</translation>
    </message>
    <message>
        <source>контроль производительности</source>
        <translation>productivity check</translation>
    </message>
    <message>
        <source>запаздывание на 4 цикла - останов</source>
        <translation>stop when 4 cycles behind</translation>
    </message>
    <message>
        <source>запаздывание на 2 цикла - останов</source>
        <translation>stop when 2 cycles behind</translation>
    </message>
    <message>
        <source>Контроль производительности</source>
        <translation>Productivity check</translation>
    </message>
    <message>
        <source>период разгрузки проходных весов, сек.</source>
        <translation>through-weigher discharge period, s</translation>
    </message>
    <message>
        <source>Период разгрузки проходных весов, сек.</source>
        <translation>Through-weigher discharge period, s.</translation>
    </message>
    <message>
        <source>заданная производительность (вес в минуту),</source>
        <translation>set productivity (weight per minute),</translation>
    </message>
    <message>
        <source>&lt;b&gt;Заданная производительность (вес в минуту).&lt;/b&gt;&lt;br&gt;Контроллер будет выполнять циклы дозирования таким образом и с такой частотой повтора, что бы в результате работы получилась указанная в параметре производительность.</source>
        <translation>&lt;b&gt;Set productivity (weight per minute).&lt;/b&gt;&lt;br&gt;The controller runs its dosing cycles at such a rate that the set productivity is reached.</translation>
    </message>
    <message>
        <source>параметры побудителя</source>
        <translation>agitator settings</translation>
    </message>
    <message>
        <source>включен хх.хх сек.</source>
        <translation>on xx.xx s</translation>
    </message>
    <message>
        <source>Побудитель набора вкл. хх.хх сек.</source>
        <translation>Filling agitator on xx.xx s.</translation>
    </message>
    <message>
        <source>выключен хх.хх сек.</source>
        <translation>off xx.xx s</translation>
    </message>
    <message>
        <source>Побудитель набора выкл. хх.хх сек.</source>
        <translation>Filling agitator off xx.xx s.</translation>
    </message>
    <message>
        <source>Побудитель разгрузки вкл. хх.хх сек.</source>
        <translation>Discharge agitator on xx.xx s.</translation>
    </message>
    <message>
        <source>Побудитель разгрузки выкл. хх.хх сек.</source>
        <translation>Discharge agitator off xx.xx s.</translation>
    </message>
    <message>
        <source>выключить грубый набор на последних хххх г.</source>
        <translation>coarse filling off for the last xxxx g</translation>
    </message>
    <message>
        <source>Выключить грубый набор на последних хххх г.</source>
        <translation>Coarse filling off for the last xxxx g.</translation>
    </message>
    <message>
        <source>длительность грубого набора, хх.хх сек.</source>
        <translation>coarse filling time, xx.xx s</translation>
    </message>
    <message>
        <source>Длительность грубого набора, хх.хх сек.</source>
        <translation>Coarse filling time, xx.xx s.</translation>
    </message>
    <message>
        <source>технологическая операция</source>
        <translation>process step</translation>
    </message>
    <message>
        <source>длительность технологической операции 1, хх.хх сек.</source>
        <translation>process step 1 time, xx.xx s</translation>
    </message>
    <message>
        <source>Длительность технологической операции 1, хх.хх сек.</source>
        <translation>Process step 1 time, xx.xx s.</translation>
    </message>
    <message>
        <source>длительность технологической операции 2, хх.хх сек.</source>
        <translation>process step 2 time, xx.xx s</translation>
    </message>
    <message>
        <source>Длительность технологической операции 2, хх.хх сек.</source>
        <translation>Process step 2 time, xx.xx s.</translation>
    </message>
    <message>
        <source>критерий достоверности,</source>
        <translation>stability criterion,</translation>
    </message>
    <message>
        <source>Критерий достоверности веса (шумы в единицах веса).</source>
        <translation>Weight stability criterion (noise in weight units).</translation>
    </message>
    <message>
        <source>масса дозы,</source>
        <translation>dose weight,</translation>
    </message>
    <message>
        <source>&lt;b&gt;Набор заданного веса&lt;/b&gt;&lt;br&gt;Заданное оператором количество продукта набирается в контейнер или сменную тару. Обнуление тары производится автоматически согласно параметрам работы.&lt;br&gt;&lt;b&gt;По убыванию веса на ГПУ&lt;/b&gt;&lt;br&gt;Дозирование производится по убыванию веса продукта, заранее загруженного в бункер или контейнер. Когда масса оставшегося продукта уменьшится на указанную величину, дозирование закончится.&lt;br&gt;&lt;b&gt;Дозирование клапаном для ДНД&lt;/b&gt;&lt;br&gt;При дозировании клапаном указывается расход жидкости в единицу времени. Контроллер определяет коэффициент заполнения управляющего сигнала для текущего задания.&lt;br&gt;&lt;b&gt;Проходные весы&lt;/b&gt;&lt;br&gt;Автоматическое циклическое дозирование продукта с указанной периодичностью, или величиной дозы, или согласно заданной производительности в единицу времени.</source>
        <translation>&lt;b&gt;Fill to set weight&lt;/b&gt;&lt;br&gt;The quantity set by the operator is filled into a container or an exchangeable container. The tare is zeroed automatically as the working parameters say.&lt;br&gt;&lt;b&gt;Loss-in-weight&lt;/b&gt;&lt;br&gt;The product loaded into the bunker or container beforehand is dosed by the weight it loses. Dosing ends when the remaining product has lost the set amount.&lt;br&gt;&lt;b&gt;Valve dosing (continuous doser)&lt;/b&gt;&lt;br&gt;For valve dosing the liquid flow per unit of time is set. The controller finds the duty cycle of the control signal for the present task.&lt;br&gt;&lt;b&gt;Through-weigher&lt;/b&gt;&lt;br&gt;Automatic cyclic dosing at a set period, or by a set dose weight, or to a set productivity per unit of time.</translation>
    </message>
    <message>
        <source>&lt;b&gt;Режим работы проходных весов:&lt;/b&gt;&lt;br&gt;&lt;b&gt;Режим измерения&lt;/b&gt;&lt;br&gt;Как только вес продукта достигнет заданной величины, он разгружается и начинается новый цикл работы.&lt;br&gt;&lt;b&gt;Постоянный период&lt;/b&gt;&lt;br&gt;Разгрузка дозы производится через заданный интервал времени. Режим может быть использован для нормирования скорости прохождения продукта.&lt;br&gt;&lt;b&gt;Вес в минуту&lt;/b&gt;&lt;br&gt;Количество продукта в единицу времени и массу одной дозы задает оператор. Контроллер автоматически определяет интервал разгрузки с учетом фактически полученной производительности.</source>
        <translation>&lt;b&gt;Through-weigher mode:&lt;/b&gt;&lt;br&gt;&lt;b&gt;Measuring&lt;/b&gt;&lt;br&gt;As soon as the product reaches the set weight it is discharged and a new cycle starts.&lt;br&gt;&lt;b&gt;Fixed period&lt;/b&gt;&lt;br&gt;The dose is discharged at a set interval. Use it to meter the product flow.&lt;br&gt;&lt;b&gt;Weight per minute&lt;/b&gt;&lt;br&gt;The operator sets the product quantity per unit of time and the weight of one dose. The controller finds the discharge interval from the productivity actually reached.</translation>
    </message>
    <message>
        <source>Масса дозы</source>
        <translation>Dose weight</translation>
    </message>
    <message>
        <source>ручное управление (при работе доступен только «стоп»)</source>
        <translation>manual control (while running only “stop”)</translation>
    </message>
    <message>
        <source>&lt;b&gt;Последовательность работ:&lt;/b&gt;&lt;br&gt;&lt;b&gt;Сначала разгрузка -&gt; затем набор&lt;/b&gt;&lt;br&gt;Когда масса дозы не меняется от цикла к циклу, для ускорения работы целесообразно набирать следующую дозу сразу после разгрузки.&lt;br&gt;&lt;b&gt;Сначала набор -&gt; затем разгрузка&lt;/b&gt;&lt;br&gt;Если каждый раз масса дозы меняется (заранее не известна) или недопустимо держать продукт на ГПУ, следует выбирать последовательность фаз: сначала набор, затем разгрузка.</source>
        <translation>&lt;b&gt;Cycle order:&lt;/b&gt;&lt;br&gt;&lt;b&gt;Discharge first -&gt; then fill&lt;/b&gt;&lt;br&gt;When the dose weight stays the same from cycle to cycle, filling the next dose right after the discharge makes work faster.&lt;br&gt;&lt;b&gt;Fill first -&gt; then discharge&lt;/b&gt;&lt;br&gt;When the dose weight changes every time (is not known beforehand) or product must not wait on the weigh hopper, choose: fill first, then discharge.</translation>
    </message>
</context>
<context>
    <name>ClockJumpWatcher</name>
    <message>
        <source>время станции изменено: %1 -&gt; %2</source>
        <translation>station clock changed: %1 -&gt; %2</translation>
    </message>
</context>
<context>
    <name>CommandPushButton</name>
    <message>
        <source>продолжить</source>
        <translation>continue</translation>
    </message>
    <message>
        <source>отмена</source>
        <translation>cancel</translation>
    </message>
</context>
<context>
    <name>ControllerPanel</name>
    <message>
        <source>сообщение</source>
        <translation>message</translation>
    </message>
    <message>
        <source>метод дозирования может сменить только технолог или наладчик</source>
        <translation>only a technologist or adjuster may change the dosing method</translation>
    </message>
    <message>
        <source>метод дозирования нельзя сменить, пока дозатор работает: сначала остановите его</source>
        <translation>the dosing method cannot change while the doser works: stop it first</translation>
    </message>
    <message>
        <source>вопрос</source>
        <translation>question</translation>
    </message>
    <message>
        <source>да</source>
        <translation>yes</translation>
    </message>
    <message>
        <source>нет</source>
        <translation>no</translation>
    </message>
    <message>
        <source>сменить метод дозирования?</source>
        <translation>change the dosing method?</translation>
    </message>
</context>
<context>
    <name>DoserTexts</name>
    <message>
        <source>г</source>
        <translation>g</translation>
    </message>
    <message>
        <source>значение %1 не является числом: не отправлено</source>
        <translation>value %1 is not a number: not sent</translation>
    </message>
    <message>
        <source>кг</source>
        <translation>kg</translation>
    </message>
    <message>
        <source>т</source>
        <translation>t</translation>
    </message>
    <message>
        <source>набор веса</source>
        <translation>filling</translation>
    </message>
    <message>
        <source>разгрузка веса</source>
        <translation>loss-in-weight</translation>
    </message>
    <message>
        <source>расход в минуту</source>
        <translation>flow per minute</translation>
    </message>
    <message>
        <source>проходные весы</source>
        <translation>through-weigher</translation>
    </message>
    <message>
        <source>режим измерения</source>
        <translation>measuring</translation>
    </message>
    <message>
        <source>постоянный период</source>
        <translation>fixed period</translation>
    </message>
    <message>
        <source>заданная производительность</source>
        <translation>set productivity</translation>
    </message>
    <message>
        <source>без ошибки подачи</source>
        <translation>no feed alarm</translation>
    </message>
    <message>
        <source>запаздывание на 4 цикла - останов</source>
        <translation>stop when 4 cycles behind</translation>
    </message>
    <message>
        <source>запаздывание на 2 цикла - останов</source>
        <translation>stop when 2 cycles behind</translation>
    </message>
    <message>
        <source>%1: установлена масса дозы %2 %3</source>
        <translation>%1: dose weight set to %2 %3</translation>
    </message>
    <message>
        <source>%1: установлена точность %2 %3</source>
        <translation>%1: tolerance set to %2 %3</translation>
    </message>
    <message>
        <source>%1: установлена производительность %2 %3/мин</source>
        <translation>%1: productivity set to %2 %3/min</translation>
    </message>
    <message>
        <source>%1: установлен период разгрузки %2 сек</source>
        <translation>%1: discharge period set to %2 s</translation>
    </message>
    <message>
        <source>%1: установлено время разгрузки дозы %2 сек</source>
        <translation>%1: dose discharge time set to %2 s</translation>
    </message>
    <message>
        <source>%1: установлен темп набора дозы %2</source>
        <translation>%1: filling tempo set to %2</translation>
    </message>
    <message>
        <source>%1: установлен режим работы проходных весов - %2</source>
        <translation>%1: through-weigher mode set to %2</translation>
    </message>
    <message>
        <source>%1: установлен контроль производительности - %2</source>
        <translation>%1: productivity check set to %2</translation>
    </message>
    <message>
        <source>%1: установлен режим работы - проходные весы</source>
        <translation>%1: dosing method set to through-weigher</translation>
    </message>
    <message>
        <source>выполнить останов/сброс ошибки?</source>
        <translation>stop / reset the error?</translation>
    </message>
    <message>
        <source>ошибка в работе</source>
        <translation>fault</translation>
    </message>
    <message>
        <source>опрос параметров: %1</source>
        <translation>reading parameters: %1</translation>
    </message>
    <message>
        <source>нет связи: команда не отправлена</source>
        <translation>no connection: command not sent</translation>
    </message>
</context>
<context>
    <name>EditUserSimpleUI</name>
    <message>
        <source>уровень доступа:</source>
        <translation>access level:</translation>
    </message>
    <message>
        <source>пароль:</source>
        <translation>password:</translation>
    </message>
    <message>
        <source>подтверждение пароля:</source>
        <translation>confirm password:</translation>
    </message>
</context>
<context>
    <name>EventLog</name>
    <message>
        <source>Ошибка инициализации базы данных событий</source>
        <translation>Event log database could not be opened</translation>
    </message>
    <message>
        <source>Ошибка записи в базу данных событий (таблица Log): </source>
        <translation>Event log database write failed (table Log): </translation>
    </message>
    <message>
        <source>%1: работа</source>
        <translation>%1: running</translation>
    </message>
    <message>
        <source>%1: останов</source>
        <translation>%1: stopped</translation>
    </message>
    <message>
        <source>%1: %2 (код = 0x%3)</source>
        <translation>%1: %2 (code = 0x%3)</translation>
    </message>
    <message>
        <source>%1: сброс кода ошибки (код = 0x%2)</source>
        <translation>%1: error cleared (code = 0x%2)</translation>
    </message>
    <message>
        <source>обновление информации об ошибках</source>
        <translation>alarm list cleared</translation>
    </message>
    <message>
        <source>%1 вошел в систему</source>
        <translation>%1 logged in</translation>
    </message>
    <message>
        <source>выход из приложения</source>
        <translation>station closed</translation>
    </message>
    <message>
        <source> (было: %1)</source>
        <translation> (was: %1)</translation>
    </message>
    <message>
        <source> (было: %1; уровень: %2)</source>
        <translation> (was: %1; level: %2)</translation>
    </message>
    <message>
        <source>%1: %2: %3 -&gt; %4 (уровень: %5)</source>
        <translation>%1: %2: %3 -&gt; %4 (level: %5)</translation>
    </message>
</context>
<context>
    <name>Keyboard</name>
    <message>
        <source>`~`~`   ёЁЁёё1!1!1   1!1!12@2@2   2&quot;2&quot;23#3#3   3№3№34$4$4   4;4;45%5%5   5%5%56^6^6   6:6:677777   7?7?78*8*8   8*8*89(9(9   9(9(90)0)0   0)0)0-_-_-   -_-_-=+=+=   =+=+=\|\|\   \/\/\</source>
        <translation>`~`~`   ёЁЁёё1!1!1   1!1!12@2@2   2&quot;2&quot;23#3#3   3№3№34$4$4   4;4;45%5%5   5%5%56^6^6   6:6:677777   7?7?78*8*8   8*8*89(9(9   9(9(90)0)0   0)0)0-_-_-   -_-_-=+=+=   =+=+=\|\|\   \/\/\</translation>
    </message>
    <message>
        <source>qQQqq   йЙЙййwWWww   цЦЦццeEEee   уУУууrRRrr   кККккtTTtt   еЕЕееyYYyy   нННннuUUuu   гГГггiIIii   шШШшшoOOoo   щЩЩщщpPPpp   зЗЗзз[{[{[   хХХхх]}]}]   ъЪЪъъ</source>
        <translation>qQQqq   йЙЙййwWWww   цЦЦццeEEee   уУУууrRRrr   кККккtTTtt   еЕЕееyYYyy   нННннuUUuu   гГГггiIIii   шШШшшoOOoo   щЩЩщщpPPpp   зЗЗзз[{[{[   хХХхх]}]}]   ъЪЪъъ</translation>
    </message>
    <message>
        <source>aAAaa   фФФффsSSss   ыЫЫыыdDDdd   вВВввfFFff   аААааgGGgg   пППппhHHhh   рРРррjJJjj   оООооkKKkk   лЛЛллlLLll   дДДдд;:;:;   жЖЖжж&apos;&quot;&apos;&quot;&apos;   эЭЭээ</source>
        <translation>aAAaa   фФФффsSSss   ыЫЫыыdDDdd   вВВввfFFff   аААааgGGgg   пППппhHHhh   рРРррjJJjj   оООооkKKkk   лЛЛллlLLll   дДДдд;:;:;   жЖЖжж&apos;&quot;&apos;&quot;&apos;   эЭЭээ</translation>
    </message>
    <message>
        <source>zZZzz   яЯЯяяxXXxx   чЧЧччcCCcc   сССссvVVvv   мММммbBBbb   иИИииnNNnn   тТТттmMMmm   ььЬЬь,&lt;,&lt;,   бББбб.&gt;.&gt;.   юЮЮюю/?/?/   .,.,.</source>
        <translation>zZZzz   яЯЯяяxXXxx   чЧЧччcCCcc   сССссvVVvv   мММммbBBbb   иИИииnNNnn   тТТттmMMmm   ььЬЬь,&lt;,&lt;,   бББбб.&gt;.&gt;.   юЮЮюю/?/?/   .,.,.</translation>
    </message>
    <message>
        <source>EN/RU</source>
        <translation>EN/RU</translation>
    </message>
</context>
<context>
    <name>LineCore</name>
    <message>
        <source>порт %1 (%2) не открыт: %3</source>
        <translation>port %1 (%2) not open: %3</translation>
    </message>
    <message>
        <source>порт %1 (%2) открыт</source>
        <translation>port %1 (%2) open</translation>
    </message>
</context>
<context>
    <name>LineIni</name>
    <message>
        <source>список адресов dosers пуст</source>
        <translation>the address list dosers is empty</translation>
    </message>
    <message>
        <source>пустой адрес на месте %1 в списке dosers</source>
        <translation>empty address at place %1 of the list dosers</translation>
    </message>
    <message>
        <source>адрес %1 (дозатор %2) не вида a.b.c.d</source>
        <translation>address %1 (doser %2) is not of the form a.b.c.d</translation>
    </message>
    <message>
        <source>в адресе %1 (дозатор %2) уровень %3 вне диапазона 0..%4</source>
        <translation>in address %1 (doser %2) level %3 is out of the range 0..%4</translation>
    </message>
    <message>
        <source>адрес %1 задан дважды (дозаторы %2 и %3)</source>
        <translation>address %1 is given twice (dosers %2 and %3)</translation>
    </message>
    <message>
        <source>задано адресов: %1, на линии не больше %2 дозаторов</source>
        <translation>%1 addresses given, the line has at most %2 dosers</translation>
    </message>
    <message>
        <source>Ошибка в line.ini: %1; дозаторы не опрашиваются</source>
        <translation>Error in line.ini: %1; the dosers are not polled</translation>
    </message>
    <message>
        <source>значение dosers не список адресов</source>
        <translation>the value of dosers is not an address list</translation>
    </message>
    <message>
        <source>файл не читается</source>
        <translation>the file cannot be read</translation>
    </message>
    <message>
        <source>файл не в формате INI</source>
        <translation>the file is not in INI format</translation>
    </message>
    <message>
        <source>неизвестный ключ %1 (нужен dosers в разделе [line])</source>
        <translation>unknown key %1 (dosers in the section [line] is expected)</translation>
    </message>
    <message>
        <source>адреса %1 и %2 (дозаторы %3 и %4) дают в записях один номер дозатора %5</source>
        <translation>addresses %1 and %2 (dosers %3 and %4) give one doser id %5 in the records</translation>
    </message>
</context>
<context>
    <name>LineOverview</name>
    <message>
        <source>связь есть</source>
        <translation>connected</translation>
    </message>
    <message>
        <source>нет связи с %1</source>
        <translation>no connection since %1</translation>
    </message>
    <message>
        <source>данные на %1</source>
        <translation>data as of %1</translation>
    </message>
    <message>
        <source>данные не получены</source>
        <translation>no data received</translation>
    </message>
    <message>
        <source>доза %1 %2</source>
        <translation>dose %1 %2</translation>
    </message>
</context>
<context>
    <name>LineOverviewForm</name>
    <message>
        <source>стоп всех дозаторов</source>
        <translation>stop all dosers</translation>
    </message>
    <message>
        <source>коснитесь дозатора, чтобы открыть его страницу</source>
        <translation>touch a doser to open its page</translation>
    </message>
</context>
<context>
    <name>LineStop</name>
    <message>
        <source>%1: стоп всех дозаторов: останов отправлен (уровень: %2)</source>
        <translation>%1: stop all dosers: stop sent (level: %2)</translation>
    </message>
    <message>
        <source>%1: стоп всех дозаторов: нет связи, команда не отправлена (уровень: %2)</source>
        <translation>%1: stop all dosers: no connection, command not sent (level: %2)</translation>
    </message>
</context>
<context>
    <name>LinkStatus</name>
    <message>
        <source>Ошибка: порт не открыт</source>
        <translation>Error: port not open</translation>
    </message>
    <message>
        <source>Ошибка: невозможно установиьт скорость %1 бит/с</source>
        <translation>Error: cannot set the rate %1 bit/s</translation>
    </message>
    <message>
        <source>Ошибка: невозможно отослать команду, режим SLAVE</source>
        <translation>Error: cannot send a command in SLAVE mode</translation>
    </message>
    <message>
        <source>Ошибка: послано %1 байт (корректно %2 байт)</source>
        <translation>Error: %1 bytes sent (expected %2 bytes)</translation>
    </message>
    <message>
        <source>Ошибка: таймаут записи в порт %1 мс</source>
        <translation>Error: port write time-out %1 ms</translation>
    </message>
    <message>
        <source>Ошибка: невозможно установиьт предельное время передачи сообщения (запись в COM порт) %1 мс</source>
        <translation>Error: cannot set the write time-out (COM port) %1 ms</translation>
    </message>
    <message>
        <source>Ошибка: невозможно установиьт предельное время ожидания ответного сообщения (чтение из COM порта) %1 мс</source>
        <translation>Error: cannot set the reply time-out (COM port read) %1 ms</translation>
    </message>
    <message>
        <source>Ошибка: невозможно открыть порт %1</source>
        <translation>Error: cannot open port %1</translation>
    </message>
</context>
<context>
    <name>LoginDialog</name>
    <message>
        <source>ошибка проверки пароля: вход невозможен</source>
        <translation>password check failed: cannot log in</translation>
    </message>
    <message>
        <source>ошибка ввода пароля</source>
        <translation>wrong password</translation>
    </message>
    <message>
        <source>вход заблокирован, осталось %1</source>
        <translation>login locked, %1 left</translation>
    </message>
    <message>
        <source>следующая попытка через %1</source>
        <translation>next try in %1</translation>
    </message>
    <message>
        <source>пароль не задан: нажмите ✓, чтобы задать его</source>
        <translation>no password yet: press ✓ to set it</translation>
    </message>
    <message>
        <source>вход для уровня %1 заблокирован после %2 неудачных попыток, осталось %3</source>
        <translation>login as %1 locked after %2 failed attempts, %3 left</translation>
    </message>
</context>
<context>
    <name>LoginUserSimpleUI</name>
    <message>
        <source>уровень доступа:</source>
        <translation>access level:</translation>
    </message>
    <message>
        <source>пароль: </source>
        <translation>password: </translation>
    </message>
    <message>
        <source>пароль</source>
        <translation>password</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>дозатор %1</source>
        <translation>doser %1</translation>
    </message>
    <message>
        <source>Ошибка инициализации COM порта</source>
        <translation>COM port could not be opened</translation>
    </message>
    <message>
        <source>сообщение</source>
        <translation>message</translation>
    </message>
    <message>
        <source>Перевод не загружен, язык интерфейса не изменён</source>
        <translation>Translation not loaded, the language is unchanged</translation>
    </message>
    <message>
        <source>выбран язык интерфейса: %1</source>
        <translation>screen language set to %1</translation>
    </message>
    <message>
        <source>да</source>
        <translation>yes</translation>
    </message>
    <message>
        <source>отмена</source>
        <translation>cancel</translation>
    </message>
    <message>
        <source>Ошибка инициализации базы данных пользователей</source>
        <translation>User database could not be opened</translation>
    </message>
    <message>
        <source>данные на %1</source>
        <translation>data as of %1</translation>
    </message>
    <message>
        <source>данные не получены</source>
        <translation>no data received</translation>
    </message>
    <message>
        <source>нет связи с %1</source>
        <translation>no connection since %1</translation>
    </message>
    <message>
        <source>контроллер: связь есть</source>
        <translation>controller: connected</translation>
    </message>
    <message>
        <source>контроллер: нет связи</source>
        <translation>controller: no connection</translation>
    </message>
    <message>
        <source>сеть MQTT: связь есть</source>
        <translation>MQTT: connected</translation>
    </message>
    <message>
        <source>сеть MQTT: нет связи</source>
        <translation>MQTT: not connected</translation>
    </message>
    <message>
        <source>сеть MQTT: выключена</source>
        <translation>MQTT: off</translation>
    </message>
    <message>
        <source>сообщения не приняты брокером: %1</source>
        <translation>messages refused by the broker: %1</translation>
    </message>
    <message>
        <source>метод дозирования может сменить только технолог или наладчик</source>
        <translation>only a technologist or adjuster may change the dosing method</translation>
    </message>
    <message>
        <source>метод дозирования нельзя сменить, пока дозатор работает: сначала остановите его</source>
        <translation>the dosing method cannot change while the doser works: stop it first</translation>
    </message>
    <message>
        <source>сменить метод дозирования на &quot;%1&quot;?</source>
        <translation>change the dosing method to &quot;%1&quot;?</translation>
    </message>
    <message>
        <source>Очистить список сообщений?</source>
        <translation>Clear the message list?</translation>
    </message>
    <message>
        <source>контроллер: опрос приостановлен</source>
        <translation>controller: polling paused</translation>
    </message>
    <message>
        <source>обзор линии</source>
        <translation>line overview</translation>
    </message>
    <message>
        <source>остановить все дозаторы может только технолог или наладчик</source>
        <translation>only a technologist or adjuster may stop all dosers</translation>
    </message>
    <message>
        <source>остановить все работающие дозаторы?</source>
        <translation>stop all working dosers?</translation>
    </message>
    <message>
        <source>ни один дозатор не работает</source>
        <translation>no doser is working</translation>
    </message>
</context>
<context>
    <name>MainWindowForm</name>
    <message>
        <source>Линия</source>
        <translation>Line</translation>
    </message>
    <message>
        <source>--</source>
        <translation>--</translation>
    </message>
    <message>
        <source>Масса дозы</source>
        <translation>Dose weight</translation>
    </message>
    <message>
        <source>точность,</source>
        <translation>tolerance,</translation>
    </message>
    <message>
        <source>Точность</source>
        <translation>Tolerance</translation>
    </message>
    <message>
        <source>итого,</source>
        <translation>total,</translation>
    </message>
    <message>
        <source>Вес за смену</source>
        <translation>Weight this shift</translation>
    </message>
    <message>
        <source>вес НЕТТО,</source>
        <translation>net weight,</translation>
    </message>
    <message>
        <source>за 1 минуту,</source>
        <translation>per minute,</translation>
    </message>
    <message>
        <source>∑ за всё время,</source>
        <translation>∑ all time,</translation>
    </message>
    <message>
        <source>Суммарный вес всего (не сбрасывается)</source>
        <translation>Total weight (never reset)</translation>
    </message>
    <message>
        <source>производительность,</source>
        <translation>productivity,</translation>
    </message>
    <message>
        <source>/мин</source>
        <translation>/min</translation>
    </message>
    <message>
        <source>период разгрузки,</source>
        <translation>discharge period,</translation>
    </message>
    <message>
        <source>сек</source>
        <translation>s</translation>
    </message>
    <message>
        <source>Производительность</source>
        <translation>Productivity</translation>
    </message>
    <message>
        <source>Период разгрузки</source>
        <translation>Discharge period</translation>
    </message>
    <message>
        <source>начать новый
отчётный период</source>
        <translation>start new
reporting period</translation>
    </message>
    <message>
        <source>пуск</source>
        <translation>start</translation>
    </message>
    <message>
        <source>стоп</source>
        <translation>stop</translation>
    </message>
    <message>
        <source>параметры
дозатора</source>
        <translation>doser
parameters</translation>
    </message>
    <message>
        <source>работа</source>
        <translation>running</translation>
    </message>
    <message>
        <source>ошибка</source>
        <translation>fault</translation>
    </message>
    <message>
        <source>информация об ошибках</source>
        <translation>alarms</translation>
    </message>
    <message>
        <source>отчёты</source>
        <translation>reports</translation>
    </message>
    <message>
        <source>главное меню</source>
        <translation>main screen</translation>
    </message>
    <message>
        <source>параметры дозатора</source>
        <translation>doser parameters</translation>
    </message>
    <message>
        <source>способ дозирования</source>
        <translation>dosing method</translation>
    </message>
    <message>
        <source>текущий:</source>
        <translation>current:</translation>
    </message>
    <message>
        <source>установить способ дозирования - &quot;проходные весы&quot;</source>
        <translation>set dosing method to &quot;through-weigher&quot;</translation>
    </message>
    <message>
        <source>режим работы проходных весов</source>
        <translation>through-weigher mode</translation>
    </message>
    <message>
        <source>режим измерения</source>
        <translation>measuring</translation>
    </message>
    <message>
        <source>постоянный период</source>
        <translation>fixed period</translation>
    </message>
    <message>
        <source>заданная производительность</source>
        <translation>set productivity</translation>
    </message>
    <message>
        <source>контроль производительности</source>
        <translation>productivity check</translation>
    </message>
    <message>
        <source>без ошибки подачи</source>
        <translation>no feed alarm</translation>
    </message>
    <message>
        <source>запаздывание на 4 цикла - останов</source>
        <translation>stop when 4 cycles behind</translation>
    </message>
    <message>
        <source>запаздывание на 2 цикла - останов</source>
        <translation>stop when 2 cycles behind</translation>
    </message>
    <message>
        <source>время разгрузки дозы, сек</source>
        <translation>dose discharge time, s</translation>
    </message>
    <message>
        <source>Время разгрузки дозы, сек</source>
        <translation>Dose discharge time, s</translation>
    </message>
    <message>
        <source>оператор</source>
        <translation>operator</translation>
    </message>
    <message>
        <source>расширенные
параметры дозатора</source>
        <translation>advanced
doser parameters</translation>
    </message>
    <message>
        <source>сервис</source>
        <translation>service</translation>
    </message>
    <message>
        <source>язык интерфейса</source>
        <translation>screen language</translation>
    </message>
    <message>
        <source>масса дозы,</source>
        <translation>dose weight,</translation>
    </message>
</context>
<context>
    <name>ParameterRanges</name>
    <message>
        <source>/мин</source>
        <translation>/min</translation>
    </message>
    <message>
        <source>с</source>
        <translation>s</translation>
    </message>
    <message>
        <source>от %1 до %2</source>
        <translation>from %1 to %2</translation>
    </message>
    <message>
        <source>больше %1 и не больше %2</source>
        <translation>above %1, at most %2</translation>
    </message>
    <message>
        <source>не меньше %1</source>
        <translation>at least %1</translation>
    </message>
    <message>
        <source>больше %1</source>
        <translation>above %1</translation>
    </message>
    <message>
        <source>, целое число</source>
        <translation>, a whole number</translation>
    </message>
    <message>
        <source>допустимо: %1</source>
        <translation>allowed: %1</translation>
    </message>
    <message>
        <source>значение %1 вне допустимого диапазона: %2</source>
        <translation>value %1 is outside the allowed range: %2</translation>
    </message>
    <message>
        <source>значение меняется больше чем наполовину: с %1 на %2. Записать?</source>
        <translation>The value changes by more than half: from %1 to %2. Write it?</translation>
    </message>
</context>
<context>
    <name>PasswordDialog</name>
    <message>
        <source>пароли не совподают</source>
        <translation>the passwords do not match</translation>
    </message>
    <message>
        <source>пароль не может быть пустым</source>
        <translation>the password must not be empty</translation>
    </message>
    <message>
        <source>пароль этого уровня может сменить только наладчик</source>
        <translation>only the adjuster may change the password of this level</translation>
    </message>
    <message>
        <source>пароль не сохранён: ошибка базы данных пользователей</source>
        <translation>password not saved: user database error</translation>
    </message>
</context>
<context>
    <name>PlantConfig</name>
    <message>
        <source>MQTT: ошибка в plant.ini: %1; передача данных на сервер завода выключена</source>
        <translation>MQTT: error in plant.ini: %1; sending to the plant server is off</translation>
    </message>
    <message>
        <source>файл не в кодировке UTF-8</source>
        <translation>file is not UTF-8</translation>
    </message>
    <message>
        <source>строка %1 не вида ключ=значение</source>
        <translation>line %1 is not key=value</translation>
    </message>
    <message>
        <source>неизвестный ключ %1 в строке %2</source>
        <translation>unknown key %1 on line %2</translation>
    </message>
    <message>
        <source>неверный адрес брокера host=%1</source>
        <translation>bad broker address host=%1</translation>
    </message>
    <message>
        <source>неверное значение tls=%1 (нужно true или false)</source>
        <translation>bad value tls=%1 (true or false expected)</translation>
    </message>
    <message>
        <source>неверный порт port=%1 (нужно число от 1 до 65535)</source>
        <translation>bad port port=%1 (a number from 1 to 65535 expected)</translation>
    </message>
    <message>
        <source>не задано имя станции station</source>
        <translation>station name (station) missing</translation>
    </message>
    <message>
        <source>cafile задан без tls=true</source>
        <translation>cafile given without tls=true</translation>
    </message>
    <message>
        <source>файл сертификата cafile=%1 не найден или не читается</source>
        <translation>certificate file cafile=%1 missing or unreadable</translation>
    </message>
    <message>
        <source>пароль задан без имени пользователя username</source>
        <translation>password given without a user name (username)</translation>
    </message>
    <message>
        <source>недопустимое имя пользователя username</source>
        <translation>bad user name (username)</translation>
    </message>
    <message>
        <source>файл с паролем доступен не только владельцу; нужны права 0600 (chmod 600 plant.ini)</source>
        <translation>the file with the password is readable by others; mode 0600 needed (chmod 600 plant.ini)</translation>
    </message>
    <message>
        <source>файл не читается: %1</source>
        <translation>file unreadable: %1</translation>
    </message>
    <message>
        <source>недопустимое имя станции station=%1 (не пустое, до %2 знаков, без &apos;/&apos;, &apos;+&apos;, &apos;#&apos;, управляющих символов и несимволов Юникода)</source>
        <translation>bad station name station=%1 (not empty, at most %2 characters, no &apos;/&apos;, &apos;+&apos;, &apos;#&apos;, control characters or Unicode non-characters)</translation>
    </message>
    <message>
        <source>неверное значение allow_plain_password=%1 (нужно true или false)</source>
        <translation>bad value allow_plain_password=%1 (must be true or false)</translation>
    </message>
    <message>
        <source>пароль задан без tls=true и ушёл бы по сети открытым текстом; нужно tls=true (или allow_plain_password=true, если это сделано сознательно)</source>
        <translation>password given without tls=true: it would go over the network in clear text; set tls=true (or allow_plain_password=true if this is on purpose)</translation>
    </message>
    <message>
        <source>MQTT: пароль передаётся брокеру без шифрования (allow_plain_password=true в plant.ini)</source>
        <translation>MQTT: the password goes to the broker unencrypted (allow_plain_password=true in plant.ini)</translation>
    </message>
</context>
<context>
    <name>PlantPublisher</name>
    <message>
        <source>MQTT: файл %1 не читается (%2); данные будут переданы заново</source>
        <translation>MQTT: file %1 unreadable (%2); data will be sent again</translation>
    </message>
    <message>
        <source>MQTT: не удаётся записать файл %1: %2</source>
        <translation>MQTT: cannot write file %1: %2</translation>
    </message>
    <message>
        <source>MQTT: связь с брокером потеряна</source>
        <translation>MQTT: connection to the broker lost</translation>
    </message>
    <message>
        <source>MQTT: связь с брокером восстановлена</source>
        <translation>MQTT: connection to the broker restored</translation>
    </message>
    <message>
        <source>MQTT: связь с брокером установлена</source>
        <translation>MQTT: connected to the broker</translation>
    </message>
    <message>
        <source>MQTT: нет связи с брокером</source>
        <translation>MQTT: no connection to the broker</translation>
    </message>
    <message>
        <source>идентификатор клиента %1 не принят</source>
        <translation>client id %1 refused</translation>
    </message>
    <message>
        <source>имя станции station не принято библиотекой MQTT (%1)</source>
        <translation>station name (station) refused by the MQTT library (%1)</translation>
    </message>
    <message>
        <source>имя пользователя или пароль не приняты библиотекой MQTT (%1)</source>
        <translation>user name or password refused by the MQTT library (%1)</translation>
    </message>
    <message>
        <source>настройка TLS не принята (%1)</source>
        <translation>TLS settings refused (%1)</translation>
    </message>
    <message>
        <source>адрес брокера host или порт port не приняты библиотекой MQTT</source>
        <translation>broker address (host) or port (port) refused by the MQTT library</translation>
    </message>
    <message>
        <source>MQTT: связь нестабильна: %1 обрывов за час</source>
        <translation>MQTT: connection unstable: %1 drops in an hour</translation>
    </message>
    <message>
        <source>MQTT: брокер разрывает связь на сообщении %1 seq=%2; оно отложено в %3, передача идёт дальше</source>
        <translation>MQTT: the broker drops the connection on message %1 seq=%2; it is set aside in %3 and publishing goes on</translation>
    </message>
    <message>
        <source>MQTT: база %1 заменена или восстановлена из копии; её строки передаются заново с первой</source>
        <translation>MQTT: database %1 was replaced or restored from a copy; its rows are published again from the first</translation>
    </message>
</context>
<context>
    <name>PortKeeper</name>
    <message>
        <source>%1: потеряна связь с COM портом</source>
        <translation>%1: COM port lost</translation>
    </message>
    <message>
        <source>%1: связь с COM портом восстановлена</source>
        <translation>%1: COM port restored</translation>
    </message>
</context>
<context>
    <name>ProtocolTestWindow</name>
    <message>
        <source>%1 завершена (код %2)%3</source>
        <translation>%1 finished (code %2)%3</translation>
    </message>
    <message>
        <source>Предупреждение: COM порты в системе отсутствуют либо заняты другими приложениями. Закройте все приложения которые могут использовать COM порты (либо перезагрузите компьютер) и перезапустите данную программу</source>
        <translation>Warning: there are no COM ports or other programs hold them. Close every program that may use a COM port (or restart the computer) and start this program again</translation>
    </message>
    <message>
        <source>значение %1 не пересчитано в данные</source>
        <translation>value %1 could not be converted to data</translation>
    </message>
    <message>
        <source>Команда не отправлена: </source>
        <translation>Command not sent: </translation>
    </message>
    <message>
        <source>Предупреждение: невозможно отослать команду, ресурс занят.</source>
        <translation>Warning: cannot send the command, the port is busy.</translation>
    </message>
    <message>
        <source>Ошибка: программа &quot;%1&quot; не установлена (искали: %2)</source>
        <translation>Error: program &quot;%1&quot; is not installed (looked for: %2)</translation>
    </message>
    <message>
        <source>Предупреждение: %1 уже выполняется</source>
        <translation>Warning: %1 is already running</translation>
    </message>
    <message>
        <source>Ошибка: невозможно запустить %1: %2</source>
        <translation>Error: cannot start %1: %2</translation>
    </message>
    <message>
        <source>Запущена %1: %2 %3</source>
        <translation>Started %1: %2 %3</translation>
    </message>
    <message>
        <source>Ошибка: невозможно запустить %1</source>
        <translation>Error: cannot start %1</translation>
    </message>
    <message>
        <source>Запущена программа %1 (%2)</source>
        <translation>Started program %1 (%2)</translation>
    </message>
    <message>
        <source>тестовое окно, адрес %1.%2.%3.%4</source>
        <translation>test window, address %1.%2.%3.%4</translation>
    </message>
    <message>
        <source>команда 0x%1/%2</source>
        <translation>command 0x%1/%2</translation>
    </message>
</context>
<context>
    <name>ProtocolTestWindowClass</name>
    <message>
        <source>velk21testgui</source>
        <translation>velk21testgui</translation>
    </message>
    <message>
        <source>Блок адресов</source>
        <translation>Address block</translation>
    </message>
    <message>
        <source>SubL</source>
        <translation>SubL</translation>
    </message>
    <message>
        <source>0 - пакет передачи данных между устройствами текущего уровня
1 - ретрансляция данных</source>
        <translation>0 - data packet between devices of this level
1 - relayed data</translation>
    </message>
    <message>
        <source>MD</source>
        <translation>MD</translation>
    </message>
    <message>
        <source>0 - подтверждение начинать без слежебного пакета
1- подтверждение начинать со слежебного пакета</source>
        <translation>0 - reply starts without a service packet
1 - reply starts with a service packet</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>0 - подтверждения слать без задержки
1 - отвечать через интервал времени t</source>
        <translation>0 - reply without delay
1 - reply after the interval t</translation>
    </message>
    <message>
        <source>Адреc1</source>
        <translation>Address1</translation>
    </message>
    <message>
        <source>Адрес2</source>
        <translation>Address2</translation>
    </message>
    <message>
        <source>Адрес3</source>
        <translation>Address3</translation>
    </message>
    <message>
        <source>Адрес4</source>
        <translation>Address4</translation>
    </message>
    <message>
        <source>Блок данных</source>
        <translation>Data block</translation>
    </message>
    <message>
        <source>C/S</source>
        <translation>C/S</translation>
    </message>
    <message>
        <source>0 - команда
1 - подтверждение</source>
        <translation>0 - command
1 - reply</translation>
    </message>
    <message>
        <source>0 - подтверждение от устройства текущего уровня
1 - подтверждение от устройства другого уровня</source>
        <translation>0 - reply from a device of this level
1 - reply from a device of another level</translation>
    </message>
    <message>
        <source>IC</source>
        <translation>IC</translation>
    </message>
    <message>
        <source>0 - обыкновенный запрос
1 - запрос на управление интерфейсом</source>
        <translation>0 - ordinary request
1 - interface control request</translation>
    </message>
    <message>
        <source>SD</source>
        <translation>SD</translation>
    </message>
    <message>
        <source>0 - стандартный пакет подтверждения
1 - служебный пакет подтверждения на запрос с битом MD=1</source>
        <translation>0 - standard reply packet
1 - service reply packet to a request with MD=1</translation>
    </message>
    <message>
        <source>LG</source>
        <translation>LG</translation>
    </message>
    <message>
        <source>0 - блок данных фиксированной длины
1 - расширенный блок данных</source>
        <translation>0 - fixed-length data block
1 - extended data block</translation>
    </message>
    <message>
        <source>WTS</source>
        <translation>WTS</translation>
    </message>
    <message>
        <source>0 - запрос данных
1 - запись данных (MASTER TO SLAVE)</source>
        <translation>0 - read data
1 - write data (MASTER TO SLAVE)</translation>
    </message>
    <message>
        <source>Адр. отпр.</source>
        <translation>Sender</translation>
    </message>
    <message>
        <source>Адрес отправителя</source>
        <translation>Sender address</translation>
    </message>
    <message>
        <source>Фаза/Ош.</source>
        <translation>Phase/Err.</translation>
    </message>
    <message>
        <source>Код ошибки и/или фаза работ</source>
        <translation>Error code and/or work phase</translation>
    </message>
    <message>
        <source>Код ком.</source>
        <translation>Cmd code</translation>
    </message>
    <message>
        <source>Код команды</source>
        <translation>Command code</translation>
    </message>
    <message>
        <source>Параметр</source>
        <translation>Param.</translation>
    </message>
    <message>
        <source>Параметр команды</source>
        <translation>Command parameter</translation>
    </message>
    <message>
        <source>Статус</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Побитовые готовности, ошибки</source>
        <translation>Ready and error bits</translation>
    </message>
    <message>
        <source>Данные0</source>
        <translation>Data0</translation>
    </message>
    <message>
        <source>Данные1</source>
        <translation>Data1</translation>
    </message>
    <message>
        <source>Данные2</source>
        <translation>Data2</translation>
    </message>
    <message>
        <source>Данные3</source>
        <translation>Data3</translation>
    </message>
    <message>
        <source>Данные</source>
        <translation>Data</translation>
    </message>
    <message>
        <source>Знак. посл. зап.</source>
        <translation>Decimals</translation>
    </message>
    <message>
        <source>UINT</source>
        <translation>UINT</translation>
    </message>
    <message>
        <source>FLOAT</source>
        <translation>FLOAT</translation>
    </message>
    <message>
        <source>Отправить</source>
        <translation>Send</translation>
    </message>
    <message>
        <source>Циклически</source>
        <translation>Repeat</translation>
    </message>
    <message>
        <source>Интервал</source>
        <translation>Interval</translation>
    </message>
    <message>
        <source>мс</source>
        <translation>ms</translation>
    </message>
    <message>
        <source>Стоп</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Параметры</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Расшир. режим</source>
        <translation>Extended</translation>
    </message>
    <message>
        <source>Порт</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>Скор.</source>
        <translation>Rate</translation>
    </message>
    <message>
        <source>4800</source>
        <translation>4800</translation>
    </message>
    <message>
        <source>9600</source>
        <translation>9600</translation>
    </message>
    <message>
        <source>19200</source>
        <translation>19200</translation>
    </message>
    <message>
        <source>38400</source>
        <translation>38400</translation>
    </message>
    <message>
        <source>57600</source>
        <translation>57600</translation>
    </message>
    <message>
        <source>115200</source>
        <translation>115200</translation>
    </message>
    <message>
        <source>Задер.</source>
        <translation>Delay</translation>
    </message>
    <message>
        <source>Принятые данные 1</source>
        <translation>Received data 1</translation>
    </message>
    <message>
        <source>Доп. информация</source>
        <translation>More information</translation>
    </message>
    <message>
        <source>Закрыть</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Принятые данные 2</source>
        <translation>Received data 2</translation>
    </message>
    <message>
        <source>Принятые данные 3</source>
        <translation>Received data 3</translation>
    </message>
    <message>
        <source>Принятые данные 4</source>
        <translation>Received data 4</translation>
    </message>
    <message>
        <source>Принятые данные 5</source>
        <translation>Received data 5</translation>
    </message>
    <message>
        <source>Экранная клавиатура</source>
        <translation>On-screen keyboard</translation>
    </message>
    <message>
        <source>Диспетчер задач</source>
        <translation>Task manager</translation>
    </message>
    <message>
        <source>Калибровка экрана</source>
        <translation>Screen calibration</translation>
    </message>
    <message>
        <source>Проверка диска D:</source>
        <translation>Check disk D:</translation>
    </message>
</context>
<context>
    <name>RecordsLanguage</name>
    <message>
        <source>язык записей: %1 (был: %2)</source>
        <translation>records language: %1 (was: %2)</translation>
    </message>
</context>
<context>
    <name>Reports</name>
    <message>
        <source>Дата
начала</source>
        <translation>Start
date</translation>
    </message>
    <message>
        <source>Время
начала</source>
        <translation>Start
time</translation>
    </message>
    <message>
        <source>Дата
завершения</source>
        <translation>End
date</translation>
    </message>
    <message>
        <source>Время
завершения</source>
        <translation>End
time</translation>
    </message>
    <message>
        <source>Итого, кг</source>
        <translation>Total, kg</translation>
    </message>
    <message>
        <source>Дата
</source>
        <translation>Date
</translation>
    </message>
    <message>
        <source>Время
</source>
        <translation>Time
</translation>
    </message>
    <message>
        <source>Вес, кг
</source>
        <translation>Weight, kg
</translation>
    </message>
    <message>
        <source>Дата</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>Время</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>Событие</source>
        <translation>Event</translation>
    </message>
    <message>
        <source>внимание</source>
        <translation>attention</translation>
    </message>
    <message>
        <source>экспорт (CSV)</source>
        <translation>export (CSV)</translation>
    </message>
    <message>
        <source> экспорт (CSV) </source>
        <translation> export (CSV) </translation>
    </message>
    <message>
        <source>отчёт сохранён</source>
        <translation>report saved</translation>
    </message>
    <message>
        <source>Ошибка записи файла отчёта: </source>
        <translation>Report file could not be written: </translation>
    </message>
    <message>
        <source>&lt;br&gt;файлы в папке: </source>
        <translation>&lt;br&gt;files in folder: </translation>
    </message>
    <message>
        <source>Носитель защищён от записи, отчёт не сохранён: </source>
        <translation>The medium is write-protected, report not saved: </translation>
    </message>
    <message>
        <source>Не удалось создать папку для отчёта: </source>
        <translation>Report folder could not be created: </translation>
    </message>
    <message>
        <source>куда сохранить отчёт?</source>
        <translation>where to save the report?</translation>
    </message>
    <message>
        <source>папка станции</source>
        <translation>station folder</translation>
    </message>
    <message>
        <source>отмена</source>
        <translation>cancel</translation>
    </message>
    <message>
        <source>извлечь</source>
        <translation>eject</translation>
    </message>
    <message>
        <source>Прежде чем вынуть флешку, нажмите «извлечь».</source>
        <translation>Tap &quot;eject&quot; before you pull the USB stick out.</translation>
    </message>
    <message>
        <source>флешку можно вынуть</source>
        <translation>the USB stick can be pulled out now</translation>
    </message>
    <message>
        <source>Флешку не удалось извлечь: </source>
        <translation>The USB stick could not be ejected: </translation>
    </message>
    <message>
        <source>Файлы не записаны на флешку до конца: </source>
        <translation>The files are not completely written to the USB stick: </translation>
    </message>
    <message>
        <source>&lt;br&gt;в выбранном диапазоне нет строк: файлы не записаны</source>
        <translation>&lt;br&gt;the chosen range has no rows: no files written</translation>
    </message>
    <message>
        <source>&lt;br&gt;записаны файлы:</source>
        <translation>&lt;br&gt;files written:</translation>
    </message>
    <message>
        <source>%1 (текущий)</source>
        <translation>%1 (running)</translation>
    </message>
    <message>
        <source>вся линия</source>
        <translation>whole line</translation>
    </message>
</context>
<context>
    <name>ReportsUI</name>
    <message>
        <source>отчёты</source>
        <translation>reports</translation>
    </message>
    <message>
        <source>дата</source>
        <translation>date</translation>
    </message>
    <message>
        <source>с</source>
        <translation>from</translation>
    </message>
    <message>
        <source>по</source>
        <translation>to</translation>
    </message>
    <message>
        <source>обновить</source>
        <translation>refresh</translation>
    </message>
    <message>
        <source>экспорт (CSV)</source>
        <translation>export (CSV)</translation>
    </message>
    <message>
        <source>закрыть</source>
        <translation>close</translation>
    </message>
    <message>
        <source>отчётные периоды</source>
        <translation>reporting periods</translation>
    </message>
    <message>
        <source>вес</source>
        <translation>weight</translation>
    </message>
    <message>
        <source>события</source>
        <translation>events</translation>
    </message>
</context>
<context>
    <name>SerialSchedule</name>
    <message>
        <source>Установлено предельное время ожидания ответного сообщения (чтение из COM порта) %1 мс</source>
        <translation>Reply time-out (COM port read) set to %1 ms</translation>
    </message>
    <message>
        <source>Установлено предельное время передачи сообщения (запись в COM порт) %1 мс</source>
        <translation>Write time-out (COM port) set to %1 ms</translation>
    </message>
    <message>
        <source>Установлена скорость %1 бит/с</source>
        <translation>Rate set to %1 bit/s</translation>
    </message>
</context>
<context>
    <name>ServicePrograms</name>
    <message>
        <source>экранная клавиатура</source>
        <translation>on-screen keyboard</translation>
    </message>
    <message>
        <source>диспетчер задач</source>
        <translation>task manager</translation>
    </message>
    <message>
        <source>калибровка экрана</source>
        <translation>screen calibration</translation>
    </message>
    <message>
        <source>проверка диска (только чтение)</source>
        <translation>disk check (read only)</translation>
    </message>
    <message>
        <source>fsck -n &lt;устройство корневой файловой системы&gt;</source>
        <translation>fsck -n &lt;root file system device&gt;</translation>
    </message>
    <message>
        <source>проверка диска D:</source>
        <translation>disk check D:</translation>
    </message>
</context>
<context>
    <name>ShiftChartPage</name>
    <message>
        <source>масса дозы, кг</source>
        <translation>dose weight, kg</translation>
    </message>
    <message>
        <source>в допуске</source>
        <translation>in tolerance</translation>
    </message>
    <message>
        <source>дозы</source>
        <translation>doses</translation>
    </message>
    <message>
        <source>вне допуска</source>
        <translation>out of tolerance</translation>
    </message>
    <message>
        <source>производительность по часам, кг/ч</source>
        <translation>throughput per hour, kg/h</translation>
    </message>
    <message>
        <source>график смены</source>
        <translation>shift chart</translation>
    </message>
    <message>
        <source>главное меню</source>
        <translation>main screen</translation>
    </message>
    <message>
        <source>нет открытого отчётного периода</source>
        <translation>no open reporting period</translation>
    </message>
    <message>
        <source>смена с %1</source>
        <translation>shift since %1</translation>
    </message>
    <message>
        <source>смена</source>
        <translation>shift</translation>
    </message>
    <message>
        <source>доз: %1</source>
        <translation>doses: %1</translation>
    </message>
    <message>
        <source>всего: %1 кг</source>
        <translation>total: %1 kg</translation>
    </message>
    <message>
        <source>задание, погрешность + и −</source>
        <translation>set value, tolerance + and −</translation>
    </message>
</context>
<context>
    <name>SiteFileWatcher</name>
    <message>
        <source>(пусто)</source>
        <translation>(empty)</translation>
    </message>
    <message>
        <source>%1: (изменено)</source>
        <translation>%1: (changed)</translation>
    </message>
    <message>
        <source>%1: (задано)</source>
        <translation>%1: (set)</translation>
    </message>
    <message>
        <source>%1: (удалено)</source>
        <translation>%1: (removed)</translation>
    </message>
    <message>
        <source>%1: %2 -&gt; %3</source>
        <translation>%1: %2 -&gt; %3</translation>
    </message>
    <message>
        <source>(нет)</source>
        <translation>(none)</translation>
    </message>
    <message>
        <source>файл настроек %1 удалён вне станции</source>
        <translation>settings file %1 deleted outside the station</translation>
    </message>
    <message>
        <source>файл настроек %1 создан вне станции (размер: %2 байт)</source>
        <translation>settings file %1 created outside the station (size: %2 bytes)</translation>
    </message>
    <message>
        <source>файл настроек %1 создан вне станции (ключей нет)</source>
        <translation>settings file %1 created outside the station (no keys)</translation>
    </message>
    <message>
        <source>файл настроек %1 создан вне станции: %2</source>
        <translation>settings file %1 created outside the station: %2</translation>
    </message>
    <message>
        <source>файл настроек %1 изменён вне станции (размер: %2 -&gt; %3 байт)</source>
        <translation>settings file %1 changed outside the station (size: %2 -&gt; %3 bytes)</translation>
    </message>
    <message>
        <source>файл настроек %1 изменён вне станции (ключи и значения прежние)</source>
        <translation>settings file %1 changed outside the station (keys and values unchanged)</translation>
    </message>
    <message>
        <source>файл настроек %1 изменён вне станции: %2</source>
        <translation>settings file %1 changed outside the station: %2</translation>
    </message>
    <message>
        <source>контроль файлов настроек: прежние отпечатки не читаются, записаны заново</source>
        <translation>settings file check: the previous fingerprints are unreadable, recorded anew</translation>
    </message>
    <message>
        <source>контроль файлов настроек: отпечатки файлов записаны впервые</source>
        <translation>settings file check: file fingerprints recorded for the first time</translation>
    </message>
</context>
<context>
    <name>UiLanguage</name>
    <message>
        <source>файл настроек %1 не читается, язык: русский</source>
        <translation>settings file %1 unreadable, language: Russian</translation>
    </message>
    <message>
        <source>недопустимый язык &quot;%1&quot; в %2 (ожидается ru или en), язык: русский</source>
        <translation>bad language &quot;%1&quot; in %2 (ru or en expected), language: Russian</translation>
    </message>
    <message>
        <source>язык не сохранён: файл %1 не записан</source>
        <translation>language not saved: file %1 could not be written</translation>
    </message>
</context>
<context>
    <name>VELK21Device</name>
    <message>
        <source>Связь установлена</source>
        <translation>connected</translation>
    </message>
    <message>
        <source>Нет связи</source>
        <translation>No connection</translation>
    </message>
    <message>
        <source>Ошибка номер %1</source>
        <translation>Error number %1</translation>
    </message>
</context>
<context>
    <name>VELK21Packet</name>
    <message>
        <source>Ошибка: неверный размер пакета</source>
        <translation>Error: wrong packet size</translation>
    </message>
    <message>
        <source>Ошибка: биты 8 и 7 пакета подтверждения не взведены</source>
        <translation>Error: bits 8 and 7 of the reply packet not set</translation>
    </message>
    <message>
        <source>Ошибка: старший бит не занулен</source>
        <translation>Error: high bit not cleared</translation>
    </message>
    <message>
        <source>Ошибка: неверная контрольная сумма</source>
        <translation>Error: wrong checksum</translation>
    </message>
    <message>
        <source>значение %1 вне допустимого диапазона: от %2 до %3</source>
        <translation>value %1 out of range: %2 to %3</translation>
    </message>
</context>
<context>
    <name>WeightHistory</name>
    <message>
        <source>Ошибка записи в базу данных истории веса (таблица Task): </source>
        <translation>Weight history database write failed (table Task): </translation>
    </message>
    <message>
        <source>Нет связи с контроллером! Для того, чтобы начать новый отчётный период необходимо запросить значение несбрасываемого счетчика веса!</source>
        <translation>No connection to the controller! A new reporting period needs a reading of the non-resettable weight counter!</translation>
    </message>
    <message>
        <source>начать новый отчётный период?</source>
        <translation>start a new reporting period?</translation>
    </message>
    <message>
        <source>Ошибка запроса данных о незавершённом отчётном периоде в базе данных истории веса (таблица Batch): </source>
        <translation>Weight history database: reading the open reporting period failed (table Batch): </translation>
    </message>
    <message>
        <source>Ошибка обновления записи о завершении отчётного периода в базе данных истории веса (таблица Batch): </source>
        <translation>Weight history database: closing the reporting period failed (table Batch): </translation>
    </message>
    <message>
        <source>Ошибка добавления записи о начале нового отчётного периода в базу данных истории веса (таблица Batch): </source>
        <translation>Weight history database: opening a new reporting period failed (table Batch): </translation>
    </message>
    <message>
        <source>%1: начат новый отчётный период</source>
        <translation>%1: new reporting period started</translation>
    </message>
    <message>
        <source>Ошибка инициализации базы данных истории веса</source>
        <translation>Weight history database could not be opened</translation>
    </message>
    <message>
        <source>: файл открыт только для чтения, вес не записывается (%1)</source>
        <translation>: file is read-only, weight is not recorded (%1)</translation>
    </message>
    <message>
        <source>%1: разрыв несбрасываемого счетчика веса (%2 -&gt; %3), учёт продолжен от нового значения</source>
        <translation>%1: jump in the non-resettable weight counter (%2 -&gt; %3), counting goes on from the new value</translation>
    </message>
    <message>
        <source>Новый отчётный период не начат ни для одного дозатора (%1): %2</source>
        <translation>No new reporting period was started for any doser (%1): %2</translation>
    </message>
    <message>
        <source>%1 не может начать новый отчётный период, поэтому он не начат ни для одного дозатора линии. %2</source>
        <translation>%1 cannot start a new reporting period, so none was started for any doser of the line. %2</translation>
    </message>
    <message>
        <source>начать новый отчётный период для всех дозаторов линии?</source>
        <translation>start a new reporting period for every doser of the line?</translation>
    </message>
</context>
</TS>
