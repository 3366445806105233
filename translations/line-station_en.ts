<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ru">
<context>
    <name>AccessButton</name>
    <message>
        <source>наладчик</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>технолог</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>оператор</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ошибка авторизации</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AccessLevelsDialog</name>
    <message>
        <source>уровень доступа</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>B358</name>
    <message>
        <source>Дозатор</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>г</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>кг</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>т</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Нет связи</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ошибка данных EEPROM калибровки или конфигурации</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ошибка данных EEPROM параметров работы или рецепта</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Нет питания в силовых цепях</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ошибка в номере компонента</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Нестабильны показания датчика веса</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ошибка набора (погрешность выше предельно допустимой)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ошибка разгрузки (вес отличен от 0 свыше допуска)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Нет подачи продукта (в течение тайм-аута)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ГПУ не пустое (при попытке набора вес отличен от 0)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Тайм-аут концевика открытия шиберной задвижки</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Тайм-аут концевика закрытия шиберной задвижки</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Уменьшение веса при наборе дозы</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Не зафиксирована тара (при фиксации по команде)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Мало продукта</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Низкое давление</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Выход управляющего сигнала за диапазон 0-100%</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Большой перерасход (жидкости)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Низкая производительность (проходные весы)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Нет готовности от контроллера штучного дозатора</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Контроллер PIXOL штучного дозатора не отвечает (нет готовности)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ошибка работы с АЦП</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>готов к работе</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>фиксация тары, вкл/выкл дистанцеров</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>измерение веса перед дозированием</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>измерение веса после дозирования</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>набор дозы</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>открытие шиберной заслонки набора</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>закрытие шиберной заслонки набора</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>разгрузка дозы</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>открытие шиберной заслонки разгрузки</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>закрытие шиберной заслонки разгрузки</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>работа остановлена</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>пауза, нет разрешения работы</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ожидание времени периода</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>конвейер включен</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>подгрузка продукта</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>дозирование продукта (жидкость)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>доливка продукта (жидкость)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>работа по-среднему (жидкость)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>открытие шибера</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>закрытие шибера</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>разгрузка бункера</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>вес</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>набрано при последнем дозировании</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>доз за смену</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>вес за смену</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>доз всего</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>вес всего</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>производительность, доз/мин</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>версия ПО</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>сбросить ошибку</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ошибка связи с подуровнем</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>вес дозы НЕТТО,</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>погрешность набора +,</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>погрешность набора -,</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>набрать вес</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>разгрузить ГПУ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>выполнить цикл</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>стоп</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>производительность</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>сарт проходных весов, ДНД</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>обнулить вес</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>тестовый режим</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TRIAC1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TRIAC2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TRIAC3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TRIAC4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TRIAC5</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>алгоритм дозирования</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>режим работы шторки</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>последовательность работ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>режим разгрузки</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>контроль нуля</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>контроль продукта</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>режим проходных весов</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>контроль производительности проходных весов</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>сигнал готовности</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>скорость набора дозы</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>знаков после запятой, вес</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>знаков после запятой, &quot;ИТОГ&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>единица измерения веса</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>единица измерения веса, &quot;ИТОГ&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>НПВ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>цена деления,</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>эталонный вес,</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>код АЦП</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ноль</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>эталон</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>критерий достоверности,</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>частота среза фильтра</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>порог обнаружения объекта</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>время разгрузки, с.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>побудитель набора ВКЛ, с.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>побудитель набора ВЫКЛ, с.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>побудитель разгрузки ВКЛ, с.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>побудитель разгрузки ВЫКЛ, с.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>длительность грубого набора, с.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>длительность тех. операции 1, с.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>длительность тех. операции 2, с.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>период разгрузки проходных весов, с.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>период автотары</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>минимально допустимый вес (для разбраковщика)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>максимально допустимый вес (для разбраковщика)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>скорость движения ленты конвейера, %</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>задержка перед удалением брака, сек</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>длительность удаления брака, сек</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>длительность измерения конвейера взвешивающего</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>шторка закрывается на последних хххх г.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>выкл. грубый набор на последних хххх г.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>скорость подачи для штучного дозатора 0 - 255</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>разгрузить всё</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>параметры дозирования</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>конфигурация</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>параметры работы</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>калибровка</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>сервис</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>параметры шторки</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>проходные весы</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>параметры побудителя</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>грубый набор</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>технологическая операция</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>работа</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>останов</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ГПУ пустое, готов к набору дозы</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ГПУ с продуктом, разгрузка обязательна</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>B358UiClass</name>
    <message>
        <source>B358</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>параметры
дозирования</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>параметры
работы</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>калибровка</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>конфигурация</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>разное</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>параметры дозирования</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>вес дозы НЕТТО,</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>г</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Вес дозы НЕТТО</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>погрешность набора,</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>+</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Погрешность набора &quot;+&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>-</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Погрешность набора &quot;-&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>текущий вес,</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>текущий вес</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>скорость подачи</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Скорость подачи (0 - 255)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>v. </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Версия ПО.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>доз/мин</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ручное управление (функции доступны при простое)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>набрать</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>разгрузить</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>разгрузить бункер</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>выполнить цикл</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>стоп</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>сброс ошибки</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>способ дозирования</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>набор заданного веса</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>по убыванию веса на ГПУ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>дозирование клапаном для ДНД</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>проходные весы</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;b&gt;Набор заданного веса&lt;/b&gt;&lt;br&gt;Заданное оператором количество продукта набирается в контейнер или сменную тару. Обнуление тары производится автоматически согласно параметрам работы.&lt;br&gt;&lt;b&gt;По убыванию веса на ГПУ&lt;/b&gt;&lt;br&gt;Дозирование производится по убыванию веса продукта, заранее загруженного в бункер или контейнер. Когда масса оставшегося продукта уменьшится на указанную величину, дозирование закончится.&lt;br&gt;&lt;b&gt;Дозирование клапаном для ДНД&lt;/b&gt;&lt;br&gt;При дозировании клапаном указывается расход жидкости в единицу времени. Контроллер определяет коэффициент заполнения управляющего сигнала для текущего задания.&lt;br&gt;&lt;b&gt;Проходные весы&lt;/b&gt;&lt;br&gt;Автоматической циклическое дозирование продукта с указанной периодичностью, или величиной дозы, или согласно заданной производительности в единицу времени.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>тип привода TRIAC1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>вибропитатель</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>шнек с частотным преобразователем</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>шнек</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>клапан</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>шибер</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;center&gt;&lt;b&gt;Тип привода, подключенного к выходу TRIAC1&lt;/b&gt;&lt;/center&gt;&lt;br&gt; &lt;b&gt;Вибропитатель&lt;/b&gt;&lt;br&gt;Для управления амплитудой вибрации и скоростью подачи продукта на обмотку электромагнита подается только часть одной полуволны из сети 220V с частотой 50Hz.&lt;br&gt;&lt;b&gt;Шнек с частотным преобразователем&lt;/b&gt;&lt;br&gt;Ключ на 24V и аналоговый выходной сигнал 0-10V управляют работой частотного преобразователя, к которому подключен шнековый питатель.&lt;br&gt;&lt;b&gt;Шнек&lt;/b&gt;&lt;br&gt;Включение питателя производится с помощью контактора. Допускается использование 2-х шнеков для грубой и точной подачи.&lt;br&gt;&lt;b&gt;Клапан&lt;/b&gt;&lt;br&gt;Используется для дозирования жидкостей. Коэффициент заполнения управляющего сигнала определяет среднюю скорость подачи или расход в единицу времени.&lt;br&gt;&lt;b&gt;Шибер&lt;/b&gt;&lt;br&gt;В процессе работы контролируются концевые выключатели &quot;Шибер открыт&quot; и &quot;шибер закрыт&quot;. </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ключ TRIAC4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>побудитель набора</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>побудитель разгрузки</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>шторка</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>конец разгрузки</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>тех. операция № 1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;b&gt;Назначение ключа TRIAC4: &lt;/b&gt;&lt;br&gt;&lt;b&gt;Побудитель набора&lt;/b&gt;&lt;br&gt;Включается в процессе набора дозы согласно временным интервалам, указанным оператором.&lt;br&gt;&lt;b&gt;Побудитель разгрузки&lt;/b&gt;&lt;br&gt;Включается в процессе разгрузки дозы согласно временным интервалам, указанным оператором.&lt;br&gt;&lt;b&gt;Шторка&lt;/b&gt;&lt;br&gt;Может быть использована для переключения с &quot;грубой&quot; на &quot;точную&quot; подачу или закрывать питатель для предотвращения самопроизвольного падения продукта.&lt;br&gt;&lt;b&gt;Конец разгрузки&lt;/b&gt;&lt;br&gt;Разгрузка с использованием шиберной заслонки, управляемой электродвигателем, может использовать 2 управляющих сигнала на открытие и реверсное включение на закрытие и 2 концевых выключателя.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ключ TRIAC3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>набор грубо</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>конец набора</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>верхний каскад вибропитателя</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>---</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>вибротранспортер</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;b&gt;Назначение ключа TRIAC3:&lt;/b&gt;&lt;br&gt;&lt;b&gt;Набор грубо&lt;/b&gt;&lt;br&gt;Используется в системах с двумя питателями  набора дозы: &quot;грубо&quot; и &quot;точно&quot;.&lt;br&gt;&lt;b&gt;Конец набора&lt;/b&gt;&lt;br&gt;Набор с использованием шиберной заслонки, управляемой электродвигателем, может использовать 2 управляющих сигнала на открытие и реверсное включение на закрытие и 2 концевых выключателя.&lt;br&gt;&lt;b&gt;Верхний каскад вибропитателя&lt;/b&gt;&lt;br&gt;Используется в 2-х каскадных дозаторах для трудно дозируемого продукта.&lt;br&gt;&lt;b&gt;Вибротранспортер&lt;/b&gt;&lt;br&gt;В процессе работы может требоваться виброуплотнение с регулируемой амплитудой и отвод набранных доз из зоны разгрузки.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ключ TRIAC5</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>автоподгрузка продукта</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>сигнал готовности</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>тех. операция № 2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;b&gt;Назначение ключа TRIAC5:&lt;/b&gt;&lt;br&gt;&lt;b&gt;Побудитель набора&lt;/b&gt;&lt;br&gt;Включается в процессе набора дозы согласно временным интервалам, указанным оператором.&lt;br&gt;&lt;b&gt;Побудитель разгрузки&lt;/b&gt;&lt;br&gt;Включается в процессе разгрузки дозы согласно временным интервалам, указанным оператором.&lt;br&gt;&lt;b&gt;Автоподгрузка продукта&lt;/b&gt;&lt;br&gt;При дозировании &quot;по убыванию&quot; перед началом работ должно быть достаточное количество продукта на ГПУ. При необходимости контроллер автоматически добавит в контейнер его тредуемое количество.&lt;br&gt;&lt;b&gt;Сигнал готовности&lt;/b&gt;&lt;br&gt;Используется для синхронизации работы со смежным оборудованием, индикации ошибок и индикации выполнения работ.&lt;br&gt;&lt;b&gt;Технологическая операция №2&lt;/b&gt;&lt;br&gt;Одновременно с разгрузкой дозы может быть запущена другая технологическая операция согласно временным соотношениям, указанным оператором.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ключ TRIAC2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>разгрузка</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>начать разгрузку</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>фиксация тары</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>дистанцеры/автоподгрузка</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;b&gt;Назначение ключа TRIAC2: &lt;/b&gt;&lt;br&gt;&lt;b&gt;Разгрузка&lt;/b&gt;&lt;br&gt;Сигнал на открытие створок контейнера для сброса набранной дозы. Или сигнал включения шнека принудительной разгрузки.&lt;br&gt;&lt;b&gt;Начать разгрузку&lt;/b&gt;&lt;br&gt;Разгрузка с использованием шиберной заслонки, управляемой электродвигателем, может использовать 2 управляющих сигнала на открытие и реверсное включение на закрытие и 2 концевых выключателя.&lt;br&gt;&lt;b&gt;Фиксация тары&lt;/b&gt;&lt;br&gt;При дозировании в сменную тару, например, мешок, может потребоваться сигнал для фиксации тары перед началом дозирования и освобождение тары по окончанию всех работ.&lt;br&gt;&lt;b&gt;Дистанцеры/автоподгрузка&lt;/b&gt;&lt;br&gt;Во избежание повреждения тензометрических датчиков во время уплотнения продукта могут быть использованы дистанцеры.При дозировании &quot;по убыванию&quot; перед началом работ должно быть достаточное количество продукта на ГПУ. При необходимости контроллер автоматически добавит в контейнер его тредуемое количество.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>параметры работы</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>последовательность работ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>разгрузка -&gt; набор</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>набор -&gt; разгрузка</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;b&gt;Последовательность работ:&lt;/b&gt;&lt;br&gt;&lt;b&gt;Сначала разгрузка -&gt; затем набор&lt;/b&gt;&lt;br&gt;Когда вес дозы не меняется от цикла к циклу, для ускорения работы целесообразно набирать следующую дозу сразу после разгрузки.&lt;br&gt;&lt;b&gt;Сначала набор -&gt; затем разгрузка&lt;/b&gt;&lt;br&gt;Если каждый раз масса дозы меняется (заранее не известна) или недопустимо держать продукт на ГПУ, следует выбирать последовательность фаз: сначала набор, затем разгрузка.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>режим разгрузки</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>по времени</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>контроль веса в ГПУ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;b&gt;Режим разгрузки:&lt;/b&gt;&lt;br&gt;&lt;b&gt;По времени&lt;/b&gt;&lt;br&gt;Если продукт быстро покидает ГПУ, то скорость работы можно повысить, отменив контроль веса при разгрузке.&lt;br&gt;&lt;b&gt;Контроль веса в ГПУ&lt;/b&gt;&lt;br&gt;При принудительной разгрузке набранной дозы или долгом времени разгрузки можно оптимизировать скорость работы, включив контроль веса при разгрузке.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>контроль подачи</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>подается быстро</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>медленная подача</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>нет контроля</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;b&gt;Контроль подачи продукта при дозировании:&lt;br&gt;Подаётся быстро&lt;br&gt;Медленная подача&lt;br&gt;Нет контроля&lt;/b&gt;&lt;br&gt; Изменяет тайм-аут набора дозы или полностью его отменяет. </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>контроль нуля</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>каждый цикл</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>через 10 циклов</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>через 50 циклов</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;b&gt;Периодичность контроля нуля и обнуление тары:&lt;br&gt;Каждый цикл&lt;br&gt;Через 10 циклов&lt;br&gt;Через 50 циклов&lt;/b&gt;&lt;br&gt;Параметр используется для повышения производительности работы дозатора в тех случаях, когда вес грузоприемного устройства не меняется от цикла к циклу.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>автотара, сек</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Номинальный период автотары, сек.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>выполнено - вкл.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>выполнено - импульс</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>останов по ошибке - вкл.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>работы ведутся - вкл.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>погрешность набора - вкл.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>выполнено - вкл., ошибка - импульсы</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;b&gt;Сигнал готовности:&lt;/b&gt;&lt;br&gt;Включен, когда задание выполнено.&lt;br&gt;Импульс, когда задание выполнено.&lt;br&gt; Выключен при остановке по ошибке.&lt;br&gt;Включен, когда ведутся работы.&lt;br&gt;Включен, когда погрешность набора.&lt;br&gt;Включен – задание выполнено, импульсы при ошибке в работе. </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>темп набора (1 - 16)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;b&gt;Темп набора дозы вибропитателем (1 - 16)&lt;/b&gt;&lt;br&gt;1 – очень медленно, но максимально точно. 16 – быстрая фасовка с высокой скоростью подачи продукта. Но точность набора – минимальная. </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>время разгрузки, сек.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Время разгрузки, сек.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>побудитель</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>грубый набор</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>технологическая
операция</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>НПВ,</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Наибольший предел взвешивания.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>цена деления,</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Цена деления шкалы веса (дискретность).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>эталонный вес,</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Калибровочный (этолонный) вес.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>знаков после запятой</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>0</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>частота среза фильтра, Гц</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>25 Гц</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>12,5 Гц</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>6,5 Гц</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>3 Гц</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Авто</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>код АЦП</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>вес</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ноль</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>эталон</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>операция &quot;Тара&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;b&gt;Операция &quot;Тара&quot;.&lt;/b&gt;&lt;br&gt;Текущий вес грузоприемного устройства (вместе с тарой) будет считаться равным нулю.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>сервис</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>параметры шторки</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>режим работы</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>отключена</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>крупнокусковой продукт</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>полностью закрывает тракт подачи</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;b&gt;Режим работы шторки:&lt;/b&gt;&lt;br&gt;&lt;b&gt;Отключена&lt;/b&gt;&lt;br&gt;Всегда поднята.&lt;br&gt;&lt;b&gt;Крупнокусковой продукт&lt;/b&gt;&lt;br&gt;Закрывает часть лотка при окончании дозирования, когда осталось подать 1-2 куска.&lt;br&gt;&lt;b&gt;Полностью закрывает тракт подачи&lt;/b&gt;&lt;br&gt;Используется для предотвращения самопроизвольного падения продукта по окончанию дозирования.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>шторка закрывается на последних хххх г.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Шторка закрывается на последних хххх г.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>режим измерения</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>постоянный период</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>вес в минуту</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;b&gt;Режим работы проходных весов:&lt;/b&gt;&lt;br&gt;&lt;b&gt;Режим измерения&lt;/b&gt;&lt;br&gt;Как только вес продукта достигнет заданной величины, он разгружается и начинается новый цикл работы.&lt;br&gt;&lt;b&gt;Постоянный период&lt;/b&gt;&lt;br&gt;Разгрузка дозы производится через заданный интервал времени. Режим может быть использован для нормирования скорости прохождения продукта.&lt;br&gt;&lt;b&gt;Вес в минуту&lt;/b&gt;&lt;br&gt;Количество продукта в единицу времени и вес одной порции задает оператор. Контроллер автоматически определяют интервал разгрузки с учетом фактически полученной производительностью.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>контроль производительности</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>запаздывание на 4 цикла - останов</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>запаздывание на 2 цикла - останов</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Контроль производительности</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>период разгрузки проходных весов, сек.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Период разгрузки проходных весов, сек.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>заданная производительность (вес в минуту),</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;b&gt;Заданная производительность (вес в минуту).&lt;/b&gt;&lt;br&gt;Контроллер будет выполнять циклы дозирования таким образом и с такой частотой повтора, что бы в результате работы получилась указанная в параметре производительность.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>параметры побудителя</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>включен хх.хх сек.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Побудитель набора вкл. хх.хх сек.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>выключен хх.хх сек.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Побудитель набора выкл. хх.хх сек.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Побудитель разгрузки вкл. хх.хх сек.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Побудитель разгрузки выкл. хх.хх сек.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>выключить грубый набор на последних хххх г.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Выключить грубый набор на последних хххх г.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>длительность грубого набора, хх.хх сек.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Длительность грубого набора, хх.хх сек.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>технологическая операция</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>длительность технологической операции 1, хх.хх сек.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Длительность технологической операции 1, хх.хх сек.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>длительность технологической операции 2, хх.хх сек.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Длительность технологической операции 2, хх.хх сек.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>критерий достоверности,</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Критерий достоверности веса (шумы в единицах веса).</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CommandPushButton</name>
    <message>
        <source>продолжить</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>отмена</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ControllerPanel</name>
    <message>
        <source>сообщение</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DoserTexts</name>
    <message>
        <source>г</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>кг</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>т</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>набор веса</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>разгрузка веса</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>расход в минуту</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>проходные весы</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>режим измерения</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>постоянный период</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>заданная производительность</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>без ошибки подачи</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>запаздывание на 4 цикла - останов</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>запаздывание на 2 цикла - останов</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: установлена масса дозы %2 %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: установлена точность %2 %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: установлена производительность %2 %3/мин</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: установлен период разгрузки %2 сек</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: установлено время разгрузки дозы %2 сек</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: установлен темп набора дозы %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: установлен режим работы проходных весов - %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: установлен контроль производительности - %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: установлен режим работы - проходные весы</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>выполнить останов/сброс ошибки?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ошибка в работе</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>опрос параметров: %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>EditUserSimpleUI</name>
    <message>
        <source>уровень доступа:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>пароль:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>подтверждение пароля:</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>EventLog</name>
    <message>
        <source>Ошибка инициализации базы данных событий</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ошибка записи в базу данных событий (таблица Log): </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: работа</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: останов</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: %2 (код = 0x%3)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: сброс кода ошибки (код = 0x%2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>обновление информации об ошибках</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 вошел в систему</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>выход из приложения</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Keyboard</name>
    <message>
        <source>`~`~`   ёЁЁёё1!1!1   1!1!12@2@2   2&quot;2&quot;23#3#3   3№3№34$4$4   4;4;45%5%5   5%5%56^6^6   6:6:677777   7?7?78*8*8   8*8*89(9(9   9(9(90)0)0   0)0)0-_-_-   -_-_-=+=+=   =+=+=\|\|\   \/\/\</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>qQQqq   йЙЙййwWWww   цЦЦццeEEee   уУУууrRRrr   кККккtTTtt   еЕЕееyYYyy   нННннuUUuu   гГГггiIIii   шШШшшoOOoo   щЩЩщщpPPpp   зЗЗзз[{[{[   хХХхх]}]}]   ъЪЪъъ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>aAAaa   фФФффsSSss   ыЫЫыыdDDdd   вВВввfFFff   аААааgGGgg   пППппhHHhh   рРРррjJJjj   оООооkKKkk   лЛЛллlLLll   дДДдд;:;:;   жЖЖжж&apos;&quot;&apos;&quot;&apos;   эЭЭээ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>zZZzz   яЯЯяяxXXxx   чЧЧччcCCcc   сССссvVVvv   мММммbBBbb   иИИииnNNnn   тТТттmMMmm   ььЬЬь,&lt;,&lt;,   бББбб.&gt;.&gt;.   юЮЮюю/?/?/   .,.,.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>EN/RU</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LinkStatus</name>
    <message>
        <source>Ошибка: порт не открыт</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ошибка: невозможно установиьт скорость %1 бит/с</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ошибка: невозможно отослать команду, режим SLAVE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ошибка: послано %1 байт (корректно %2 байт)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ошибка: таймаут записи в порт %1 мс</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ошибка: невозможно установиьт предельное время передачи сообщения (запись в COM порт) %1 мс</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ошибка: невозможно установиьт предельное время ожидания ответного сообщения (чтение из COM порта) %1 мс</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ошибка: невозможно открыть порт %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LoginDialog</name>
    <message>
        <source>ошибка проверки пароля: вход невозможен</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ошибка ввода пароля</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LoginUserSimpleUI</name>
    <message>
        <source>уровень доступа:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>пароль: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>пароль</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>дозатор %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ошибка инициализации COM порта</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>сообщение</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Перевод не загружен, язык интерфейса не изменён</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>выбран язык интерфейса: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>да</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>отмена</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ошибка инициализации базы данных пользователей</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MainWindowForm</name>
    <message>
        <source>Линия</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>порция,</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Масса дозы</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>точность,</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Точность</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>итого,</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>27</source>
        <comment>B358_UPLOADED_WEIGHT_IN_BATCH</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Вес за смену</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>вес НЕТТО,</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>за 1 минуту,</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>∑ за всё время,</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Суммарный вес всего (не сбрасывается)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>производительность,</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>/мин</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>период разгрузки,</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>сек</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Производительность</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Период разгрузки</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>26</source>
        <comment>B358_START_NEW_BATCH</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>начать новый
отчётный период</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>пуск</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>стоп</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>параметры
дозатора</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>работа</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ошибка</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>информация об ошибках</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>отчёты</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>главное меню</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>параметры дозатора</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>способ дозирования</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>текущий:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>установить способ дозирования - &quot;проходные весы&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>режим работы проходных весов</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>режим измерения</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>постоянный период</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>заданная производительность</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>контроль производительности</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>без ошибки подачи</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>запаздывание на 4 цикла - останов</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>запаздывание на 2 цикла - останов</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>время разгрузки дозы, сек</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Время разгрузки дозы, сек</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>оператор</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>расширенные
параметры дозатора</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>сервис</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>язык интерфейса</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PasswordDialog</name>
    <message>
        <source>пароли не совподают</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>пароль не может быть пустым</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PlantConfig</name>
    <message>
        <source>MQTT: ошибка в plant.ini: %1; передача данных на сервер завода выключена</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>файл не в кодировке UTF-8</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>строка %1 не вида ключ=значение</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>неизвестный ключ %1 в строке %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>неверный адрес брокера host=%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>неверное значение tls=%1 (нужно true или false)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>неверный порт port=%1 (нужно число от 1 до 65535)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>не задано имя станции station</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>недопустимое имя станции station=%1 (не пустое, до %2 знаков, без &apos;/&apos;, &apos;+&apos;, &apos;#&apos; и управляющих символов)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cafile задан без tls=true</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>файл сертификата cafile=%1 не найден или не читается</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>пароль задан без имени пользователя username</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>недопустимое имя пользователя username</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>файл с паролем доступен не только владельцу; нужны права 0600 (chmod 600 plant.ini)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>файл не читается: %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PlantPublisher</name>
    <message>
        <source>MQTT: файл %1 не читается (%2); данные будут переданы заново</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MQTT: не удаётся записать файл %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MQTT: связь с брокером потеряна</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MQTT: связь с брокером восстановлена</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MQTT: связь с брокером установлена</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MQTT: нет связи с брокером</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PortKeeper</name>
    <message>
        <source>%1: потеряна связь с COM портом</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: связь с COM портом восстановлена</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ProtocolTestWindow</name>
    <message>
        <source>%1 завершена (код %2)%3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Предупреждение: COM порты в системе отсутствуют либо заняты другими приложениями. Закройте все приложения которые могут использовать COM порты (либо перезагрузите компьютер) и перезапустите данную программу</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>значение %1 не пересчитано в данные</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Команда не отправлена: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Предупреждение: невозможно отослать команду, ресурс занят.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ошибка: программа &quot;%1&quot; не установлена (искали: %2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Предупреждение: %1 уже выполняется</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ошибка: невозможно запустить %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Запущена %1: %2 %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ошибка: невозможно запустить %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Запущена программа %1 (%2)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ProtocolTestWindowClass</name>
    <message>
        <source>velk21testgui</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Блок адресов</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SubL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>0 - пакет передачи данных между устройствами текущего уровня
1 - ретрансляция данных</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MD</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>0 - подтверждение начинать без слежебного пакета
1- подтверждение начинать со слежебного пакета</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>0 - подтверждения слать без задержки
1 - отвечать через интервал времени t</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Адреc1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Адрес2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Адрес3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Адрес4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Блок данных</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>C/S</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>0 - команда
1 - подтверждение</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>0 - подтверждение от устройства текущего уровня
1 - подтверждение от устройства другого уровня</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IC</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>0 - обыкновенный запрос
1 - запрос на управление интерфейсом</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SD</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>0 - стандартный пакет подтверждения
1 - служебный пакет подтверждения на запрос с битом MD=1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>LG</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>0 - блок данных фиксированной длины
1 - расширенный блок данных</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>WTS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>0 - запрос данных
1 - запись данных (MASTER TO SLAVE)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Адр. отпр.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Адрес отправителя</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Фаза/Ош.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Код ошибки и/или фаза работ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Код ком.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Код команды</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Параметр</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Параметр команды</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Статус</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Побитовые готовности, ошибки</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Данные0</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Данные1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Данные2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Данные3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Данные</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Знак. посл. зап.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>UINT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>FLOAT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Отправить</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Циклически</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Интервал</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>мс</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Стоп</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Параметры</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Расшир. режим</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Порт</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Скор.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>4800</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>9600</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>19200</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>38400</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>57600</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>115200</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Задер.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Принятые данные 1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QLabel { font-size: 7pt; }</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Доп. информация</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Закрыть</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Принятые данные 2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Принятые данные 3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Принятые данные 4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Принятые данные 5</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Экранная клавиатура</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Диспетчер задач</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Калибровка экрана</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Проверка диска D:</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Reports</name>
    <message>
        <source>Дата
начала</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Время
начала</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Дата
завершения</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Время
завершения</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Итого, кг</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Дата
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Время
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Вес, кг
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Дата</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Время</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Событие</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>внимание</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>экспорт (CSV)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> экспорт (CSV) </source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ReportsUI</name>
    <message>
        <source>отчёты</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>дата</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>с</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>по</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>обновить</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>экспорт (CSV)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>закрыть</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>отчётные периоды</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>вес</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>события</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SerialSchedule</name>
    <message>
        <source>Установлено предельное время ожидания ответного сообщения (чтение из COM порта) %1 мс</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Установлено предельное время передачи сообщения (запись в COM порт) %1 мс</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Установлена скорость %1 бит/с</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ServicePrograms</name>
    <message>
        <source>экранная клавиатура</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>диспетчер задач</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>калибровка экрана</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>проверка диска (только чтение)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>fsck -n &lt;устройство корневой файловой системы&gt;</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UiLanguage</name>
    <message>
        <source>файл настроек %1 не читается, язык: русский</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>недопустимый язык &quot;%1&quot; в %2 (ожидается ru или en), язык: русский</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>язык не сохранён: файл %1 не записан</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VELK21Device</name>
    <message>
        <source>Связь установлена</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Нет связи</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ошибка номер %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VELK21Packet</name>
    <message>
        <source>Ошибка: неверный размер пакета</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ошибка: биты 8 и 7 пакета подтверждения не взведены</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ошибка: старший бит не занулен</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ошибка: неверная контрольная сумма</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>значение %1 вне допустимого диапазона: от %2 до %3</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WeightHistory</name>
    <message>
        <source>Ошибка записи в базу данных истории веса (таблица Task): </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Нет связи с контроллером! Для того, чтобы начать новый отчётный период необходимо запросить значение несбрасываемого счетчика веса!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>начать новый отчётный период?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ошибка запроса данных о незавершённом отчётном периоде в базе данных истории веса (таблица Batch): </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ошибка обновления записи о завершении отчётного периода в базе данных истории веса (таблица Batch): </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ошибка добавления записи о начале нового отчётного периода в базу данных истории веса (таблица Batch): </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: начат новый отчётный период</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ошибка инициализации базы данных истории веса</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>: файл открыт только для чтения, вес не записывается (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: разрыв несбрасываемого счетчика веса (%2 -&gt; %3), учёт продолжен от нового значения</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
