#!/usr/bin/env python3
"""Generates ui/controllerpanel.ui, the Designer form of the B358 controller panel.

The form is written from the tables below (one row per widget) so that object
names, commands, captions, keyboard captions, option lists and help texts stay
in one readable place. The committed .ui file is what the build uses; run this
script again after changing a table:

    python3 scripts/forms/gen_b358uiclass.py > ui/controllerpanel.ui
"""
import sys
from xml.sax.saxutils import escape

# Headers of the promoted touch widgets.
CUSTOM_WIDGETS = [
    ("CommandLineEdit", "QLineEdit", "widgets/commandlineedit.h"),
    ("CommandComboBox", "QComboBox", "widgets/commandcombobox.h"),
    ("CommandPushButton", "QPushButton", "widgets/commandpushbutton.h"),
    ("HelpButton", "QPushButton", "widgets/helpbutton.h"),
]

PANEL_W, PANEL_H = 751, 545
ROW_H = 52           # height of a page button row
TAB_Y = ROW_H + 6    # the page area starts under the page buttons
PAGE_W = PANEL_W - 6  # usable page width inside the tab widget frame
FIELD_H = 44
HELP_SZ = 48         # help button size
COMBO_H = 44

# --------------------------------------------------------------------------
# XML helpers


class W:
    """One widget of the form."""

    def __init__(self, cls, name, rect=None, props=None, children=None, attrs=None, items=None):
        self.cls, self.name, self.rect = cls, name, rect
        self.props = props or []
        self.children = children or []
        self.attrs = attrs or []
        self.items = items or []

    def xml(self, ind):
        p = " " * ind
        out = [f'{p}<widget class="{self.cls}" name="{self.name}">']
        for a in self.attrs:
            out.append(f"{p} {a}")
        if self.rect is not None:
            x, y, w, h = self.rect
            out.append(
                f"{p} <property name=\"geometry\"><rect><x>{x}</x><y>{y}</y>"
                f"<width>{w}</width><height>{h}</height></rect></property>")
        for pr in self.props:
            out.append(f"{p} {pr}")
        for it in self.items:
            out.append(f"{p} <item><property name=\"text\"><string>{escape(it)}</string></property></item>")
        for c in self.children:
            out.append(c.xml(ind + 1))
        out.append(f"{p}</widget>")
        return "\n".join(out)


def s(text):
    return f"<string>{escape(text)}</string>"


def prop(name, value, stdset=True):
    std = "" if stdset else ' stdset="0"'
    return f'<property name="{name}"{std}>{value}</property>'


def text(t):
    return prop("text", s(t))


def runtime_text():
    """An empty text filled at run time; kept out of the form's translation."""
    return prop("text", '<string notr="true"></string>')


def font(size=None, bold=None):
    inner = ""
    if size is not None:
        inner += f"<pointsize>{size}</pointsize>"
    if bold is not None:
        inner += f"<bold>{'true' if bold else 'false'}</bold>"
    return prop("font", f"<font>{inner}</font>")


def align(a):
    return prop("alignment", f"<set>{a}</set>")


RIGHT = "Qt::AlignRight|Qt::AlignVCenter"
LEFT = "Qt::AlignLeft|Qt::AlignVCenter"
CENTER = "Qt::AlignCenter"
NOFOCUS = prop("focusPolicy", "<enum>Qt::NoFocus</enum>")
WRAP = prop("wordWrap", "<bool>true</bool>")

_unit_count = 0


def label(name, rect, t, a=LEFT, extra=None):
    props = [text(t), align(a)] + (extra or [])
    return W("QLabel", name, rect, props)


def wlabel(x, y, h=FIELD_H, w=40):
    """A unit label: shows the weight unit reported by the controller."""
    global _unit_count
    _unit_count += 1
    name = "weight_label" if _unit_count == 1 else f"weight_label_{_unit_count}"
    return W("QLabel", name, (x, y, w, h),
             [text("г"), align(LEFT), prop("accessibleName", '<string notr="true">weight_label</string>')])


def command_props(code, param, stdset=True):
    return [prop("CommandCode", f"<UInt>{code}</UInt>", stdset),
            prop("CommandCodeParam", f"<UInt>{param}</UInt>", stdset)]


def edit(name, rect, code, param, description, readonly=False):
    props = command_props(code, param) + [prop("Description", s(description))]
    if readonly:
        props += [prop("KeyboardType", "<enum>Keyboard::None</enum>"),
                  prop("ReadOnlyMode", "<bool>true</bool>")]
    return W("CommandLineEdit", name, rect, props)


def combo(name, rect, code, param, options):
    return W("CommandComboBox", name, rect, command_props(code, param) + [NOFOCUS], items=options)


def cmdbutton(name, rect, code, param, t):
    return W("CommandPushButton", name, rect, command_props(code, param) + [text(t), NOFOCUS])


def button(name, rect, t):
    return W("QPushButton", name, rect, [text(t), NOFOCUS])


def helpbutton(name, rect):
    return W("HelpButton", name, rect, [
        NOFOCUS,
        prop("icon", "<iconset><normaloff>:/misc/info.png</normaloff>:/misc/info.png</iconset>"),
        prop("iconSize", "<size><width>32</width><height>32</height></size>"),
        prop("flat", "<bool>true</bool>"),
        prop("helpText", s(HELP[name][1])),
    ])


def group(name, rect, title, children):
    return W("QGroupBox", name, rect, [prop("title", s(title))], children)


def header(name):
    return W("QLabel", name, (0, 0, PAGE_W, 32),
             [runtime_text(), align(CENTER), font(bold=True)])


def combo_group(name, rect, title, cname, code, options, hname):
    """A group box holding one option box and its help button."""
    x, y, w, h = rect
    cw = w - 20 - HELP_SZ - 6
    cy = 30 + (h - 30 - COMBO_H) // 2 - 2
    children = [combo(cname, (10, cy, cw, COMBO_H), code, 0, options)]
    if hname:
        children.append(helpbutton(hname, (w - HELP_SZ - 8, cy - 2, HELP_SZ, HELP_SZ)))
    return group(name, rect, title, children)


def page(name, title, children):
    return W("QWidget", name, None, children=children,
             attrs=[f"<attribute name=\"title\">{s(title)}</attribute>"])


def field_row(y, cap_name, caption, fname, code, description, cap_w=300, x=5, field_w=140,
              unit=False, readonly=False, wrap=False, cap_align=RIGHT, h=FIELD_H):
    """Caption (right aligned), optional unit label, then the field."""
    ws = []
    extra = [WRAP] if wrap else []
    ws.append(label(cap_name, (x, y, cap_w, h), caption, cap_align, extra))
    fx = x + cap_w + 6
    if unit:
        ws.append(wlabel(fx, y, h))
        fx += 44
    ws.append(edit(fname, (fx, y, field_w, h), code, 0, description, readonly))
    return ws


# --------------------------------------------------------------------------
# Help texts of the help buttons (HTML, shown in the help window)

HELP = {  # button: (the widget it explains, HTML text)
    'helpButton': ('command3600',
        '<b>Набор заданного веса</b><br>Заданное оператором количество продукта набирается в контейнер или сменную тару. Обнуление тары производится автоматически согласно параметрам работы.<br><b>По убыванию веса на ГПУ</b><br>Дозирование производится по убыванию веса продукта, заранее загруженного в бункер или контейнер. Когда масса оставшегося продукта уменьшится на указанную величину, дозирование закончится.<br><b>Дозирование клапаном для ДНД</b><br>При дозировании клапаном указывается расход жидкости в единицу времени. Контроллер определяет коэффициент заполнения управляющего сигнала для текущего задания.<br><b>Проходные весы</b><br>Автоматическое циклическое дозирование продукта с указанной периодичностью, или величиной дозы, или согласно заданной производительности в единицу времени.'),
    'helpButton_3': ('command3100',
        '<center><b>Тип привода, подключенного к выходу TRIAC1</b></center><br> <b>Вибропитатель</b><br>Для управления амплитудой вибрации и скоростью подачи продукта на обмотку электромагнита подается только часть одной полуволны из сети 220V с частотой 50Hz.<br><b>Шнек с частотным преобразователем</b><br>Ключ на 24V и аналоговый выходной сигнал 0-10V управляют работой частотного преобразователя, к которому подключен шнековый питатель.<br><b>Шнек</b><br>Включение питателя производится с помощью контактора. Допускается использование 2-х шнеков для грубой и точной подачи.<br><b>Клапан</b><br>Используется для дозирования жидкостей. Коэффициент заполнения управляющего сигнала определяет среднюю скорость подачи или расход в единицу времени.<br><b>Шибер</b><br>В процессе работы контролируются концевые выключатели "Шибер открыт" и "шибер закрыт". '),
    'helpButton_6': ('command3400',
        '<b>Назначение ключа TRIAC4: </b><br><b>Побудитель набора</b><br>Включается в процессе набора дозы согласно временным интервалам, указанным оператором.<br><b>Побудитель разгрузки</b><br>Включается в процессе разгрузки дозы согласно временным интервалам, указанным оператором.<br><b>Шторка</b><br>Может быть использована для переключения с "грубой" на "точную" подачу или закрывать питатель для предотвращения самопроизвольного падения продукта.<br><b>Конец разгрузки</b><br>Разгрузка с использованием шиберной заслонки, управляемой электродвигателем, может использовать 2 управляющих сигнала на открытие и реверсное включение на закрытие и 2 концевых выключателя.'),
    'helpButton_5': ('command3300',
        '<b>Назначение ключа TRIAC3:</b><br><b>Набор грубо</b><br>Используется в системах с двумя питателями  набора дозы: "грубо" и "точно".<br><b>Конец набора</b><br>Набор с использованием шиберной заслонки, управляемой электродвигателем, может использовать 2 управляющих сигнала на открытие и реверсное включение на закрытие и 2 концевых выключателя.<br><b>Верхний каскад вибропитателя</b><br>Используется в 2-х каскадных дозаторах для трудно дозируемого продукта.<br><b>Вибротранспортер</b><br>В процессе работы может требоваться виброуплотнение с регулируемой амплитудой и отвод набранных доз из зоны разгрузки.'),
    'helpButton_4': ('command3500',
        '<b>Назначение ключа TRIAC5:</b><br><b>Побудитель набора</b><br>Включается в процессе набора дозы согласно временным интервалам, указанным оператором.<br><b>Побудитель разгрузки</b><br>Включается в процессе разгрузки дозы согласно временным интервалам, указанным оператором.<br><b>Автоподгрузка продукта</b><br>При дозировании "по убыванию" перед началом работ должно быть достаточное количество продукта на ГПУ. При необходимости контроллер автоматически добавит в контейнер его тредуемое количество.<br><b>Сигнал готовности</b><br>Используется для синхронизации работы со смежным оборудованием, индикации ошибок и индикации выполнения работ.<br><b>Технологическая операция №2</b><br>Одновременно с разгрузкой дозы может быть запущена другая технологическая операция согласно временным соотношениям, указанным оператором.'),
    'helpButton_2': ('command3200',
        '<b>Назначение ключа TRIAC2: </b><br><b>Разгрузка</b><br>Сигнал на открытие створок контейнера для сброса набранной дозы. Или сигнал включения шнека принудительной разгрузки.<br><b>Начать разгрузку</b><br>Разгрузка с использованием шиберной заслонки, управляемой электродвигателем, может использовать 2 управляющих сигнала на открытие и реверсное включение на закрытие и 2 концевых выключателя.<br><b>Фиксация тары</b><br>При дозировании в сменную тару, например, мешок, может потребоваться сигнал для фиксации тары перед началом дозирования и освобождение тары по окончанию всех работ.<br><b>Дистанцеры/автоподгрузка</b><br>Во избежание повреждения тензометрических датчиков во время уплотнения продукта могут быть использованы дистанцеры.При дозировании "по убыванию" перед началом работ должно быть достаточное количество продукта на ГПУ. При необходимости контроллер автоматически добавит в контейнер его тредуемое количество.'),
    'helpButton_7': ('command3800',
        '<b>Последовательность работ:</b><br><b>Сначала разгрузка -> затем набор</b><br>Когда вес дозы не меняется от цикла к циклу, для ускорения работы целесообразно набирать следующую дозу сразу после разгрузки.<br><b>Сначала набор -> затем разгрузка</b><br>Если каждый раз масса дозы меняется (заранее не известна) или недопустимо держать продукт на ГПУ, следует выбирать последовательность фаз: сначала набор, затем разгрузка.'),
    'helpButton_12': ('command3900',
        '<b>Режим разгрузки:</b><br><b>По времени</b><br>Если продукт быстро покидает ГПУ, то скорость работы можно повысить, отменив контроль веса при разгрузке.<br><b>Контроль веса в ГПУ</b><br>При принудительной разгрузке набранной дозы или долгом времени разгрузки можно оптимизировать скорость работы, включив контроль веса при разгрузке.'),
    'helpButton_9': ('command3A00',
        '<b>Периодичность контроля нуля и обнуление тары:<br>Каждый цикл<br>Через 10 циклов<br>Через 50 циклов</b><br>Параметр используется для повышения производительности работы дозатора в тех случаях, когда вес грузоприемного устройства не меняется от цикла к циклу.'),
    'helpButton_14': ('command3B00',
        '<b>Контроль подачи продукта при дозировании:<br>Подаётся быстро<br>Медленная подача<br>Нет контроля</b><br> Изменяет тайм-аут набора дозы или полностью его отменяет. '),
    'helpButton_8': ('command3E00',
        '<b>Сигнал готовности:</b><br>Включен, когда задание выполнено.<br>Импульс, когда задание выполнено.<br> Выключен при остановке по ошибке.<br>Включен, когда ведутся работы.<br>Включен, когда погрешность набора.<br>Включен – задание выполнено, импульсы при ошибке в работе. '),
    'helpButton_26': ('command2F00',
        '<b>Операция "Тара".</b><br>Текущий вес грузоприемного устройства (вместе с тарой) будет считаться равным нулю.'),
    'helpButton_23': ('command3700',
        '<b>Режим работы шторки:</b><br><b>Отключена</b><br>Всегда поднята.<br><b>Крупнокусковой продукт</b><br>Закрывает часть лотка при окончании дозирования, когда осталось подать 1-2 куска.<br><b>Полностью закрывает тракт подачи</b><br>Используется для предотвращения самопроизвольного падения продукта по окончанию дозирования.'),
    'helpButton_25': ('command3C00',
        '<b>Режим работы проходных весов:</b><br><b>Режим измерения</b><br>Как только вес продукта достигнет заданной величины, он разгружается и начинается новый цикл работы.<br><b>Постоянный период</b><br>Разгрузка дозы производится через заданный интервал времени. Режим может быть использован для нормирования скорости прохождения продукта.<br><b>Вес в минуту</b><br>Количество продукта в единицу времени и массу одной дозы задает оператор. Контроллер автоматически определяет интервал разгрузки с учетом фактически полученной производительности.'),
    'helpButton_24': ('command3D00',
        'Контроль производительности'),
}

# --------------------------------------------------------------------------
# Page 0: dosing parameters and hand mode


def page_main():
    ws = [header("doserNameInDoserSet_11")]
    # left: dose weight, tolerance, current weight, feed speed
    cw = 215
    y0, dy = 40, 54
    ws += [label("label_2000", (5, y0, cw, FIELD_H), "масса дозы,", RIGHT),
           wlabel(cw + 10, y0),
           edit("command2000", (cw + 54, y0, 150, FIELD_H), 32, 0, "Масса дозы")]
    y = y0 + dy
    ws += [label("label_2100", (5, y, cw, FIELD_H), "погрешность набора,", RIGHT),
           wlabel(cw + 10, y),
           label("label_plus", (cw + 54, y, 18, FIELD_H), "+", CENTER),
           edit("command2100", (cw + 74, y, 100, FIELD_H), 33, 0, 'Погрешность набора "+"'),
           label("label_minus", (cw + 180, y, 18, FIELD_H), "-", CENTER),
           edit("command2200", (cw + 200, y, 100, FIELD_H), 34, 0, 'Погрешность набора "-"')]
    y += dy
    ws += [label("label_0000", (5, y, cw, FIELD_H), "текущий вес,", RIGHT),
           wlabel(cw + 10, y),
           edit("command0000", (cw + 54, y, 150, FIELD_H), 0, 0, "текущий вес", readonly=True)]
    y += dy
    ws += [label("command6200Label", (5, y, cw + 44, FIELD_H), "скорость подачи", RIGHT),
           edit("command6200", (cw + 54, y, 150, FIELD_H), 98, 0, "Скорость подачи (0 - 255)")]
    # right: software version and measured productivity
    rx = 500
    ws += [label("label_0101", (rx, y0, 40, FIELD_H), "v. ", RIGHT),
           edit("command0101", (rx + 42, y0, 140, FIELD_H), 1, 1, "Версия ПО.", readonly=True),
           edit("command0008", (rx + 42, y0 + dy, 110, FIELD_H), 0, 8, "доз/мин", readonly=True),
           label("label_0008", (rx + 158, y0 + dy, 82, FIELD_H), "доз/мин", LEFT)]
    # hand mode: six buttons, the frame lies over them while the doser works
    gy = y0 + 4 * dy
    bw, bh, gap = 232, 56, 8
    bx = [10, 10 + bw + gap, 10 + 2 * (bw + gap)]
    by = [30, 30 + bh + gap]
    hand = [
        button("fillDoseButton", (bx[0], by[0], bw, bh), "набрать"),
        button("b358UploadDose", (bx[1], by[0], bw, bh), "разгрузить"),
        button("b358UploadBunker", (bx[2], by[0], bw, bh), "разгрузить бункер"),
        button("b358DoCycle", (bx[0], by[1], bw, bh), "выполнить цикл"),
        button("b358StopButton", (bx[1], by[1], bw, bh), "стоп"),
        button("b358ErrorReset", (bx[2], by[1], bw, bh), "сброс ошибки"),
        W("QFrame", "handControlFrame", (bx[0] - 4, by[0] - 4, 3 * bw + 2 * gap + 8, 2 * bh + gap + 8), [
            prop("frameShape", "<enum>QFrame::StyledPanel</enum>"),
            prop("frameShadow", "<enum>QFrame::Raised</enum>"),
            prop("styleSheet", '<string notr="true">QFrame#handControlFrame { background-color: rgba(120, 120, 120, 110); '
                 'border: 2px solid rgb(25, 140, 25); border-radius: 4px; }</string>'),
        ]),
    ]
    gh = by[1] + bh + 10
    ws.append(group("b358HandMode", (5, gy, PAGE_W - 10, gh),
                    "ручное управление (функции доступны при простое)", hand))
    ly = gy + gh + 6
    ws += [W("QLabel", "isworkingLabel", (10, ly, 150, 40), [runtime_text(), align(LEFT), font(bold=True)]),
           W("QLabel", "gpuStateLabel", (165, ly, PAGE_W - 175, 40), [runtime_text(), align(LEFT)])]
    return page("main", "параметры дозирования", ws)


# --------------------------------------------------------------------------
# Page 1: configuration of the outputs and dosing method

def page_conf():
    gw, gh = 366, 110
    xs = [5, 5 + gw + 8]
    ys = [40, 40 + gh + 10, 40 + 2 * (gh + 10)]
    rows = [
        ("groupBox_3600", "способ дозирования", "command3600", 54,
         ["набор заданного веса", "по убыванию веса на ГПУ", "дозирование клапаном для ДНД", "проходные весы"],
         "helpButton"),
        ("groupBox_3100", "тип привода TRIAC1", "command3100", 49,
         ["вибропитатель", "шнек с частотным преобразователем", "шнек", "клапан", "шибер"], "helpButton_3"),
        ("groupBox_3400", "ключ TRIAC4", "command3400", 52,
         ["побудитель набора", "побудитель разгрузки", "шторка", "конец разгрузки", "тех. операция № 1"],
         "helpButton_6"),
        ("groupBox_3300", "ключ TRIAC3", "command3300", 51,
         ["набор грубо", "конец набора", "верхний каскад вибропитателя", "---", "---", "вибротранспортер"],
         "helpButton_5"),
        ("groupBox_3500", "ключ TRIAC5", "command3500", 53,
         ["побудитель набора", "побудитель разгрузки", "автоподгрузка продукта", "сигнал готовности",
          "тех. операция № 2"], "helpButton_4"),
        ("groupBox_3200", "ключ TRIAC2", "command3200", 50,
         ["разгрузка", "начать разгрузку", "фиксация тары", "дистанцеры/автоподгрузка"], "helpButton_2"),
    ]
    ws = [header("doserNameInDoserSet_4")]
    for i, (gname, title, cname, code, options, hname) in enumerate(rows):
        ws.append(combo_group(gname, (xs[i % 2], ys[i // 2], gw, gh), title, cname, code, options, hname))
    return page("b358_conf", "конфигурация", ws)


# --------------------------------------------------------------------------
# Page 2: working parameters and the buttons of the sub-pages

def page_work():
    gw, gh = 366, 96
    lx, rx = 5, 5 + gw + 8
    ws = [header("doserNameInDoserSet_3")]
    y0 = 36
    ws.append(combo_group("workLineGroupBox", (lx, y0, gw, gh), "последовательность работ", "command3800", 56,
                          ["разгрузка -> набор", "набор -> разгрузка"], "helpButton_7"))
    ws.append(combo_group("groupBox_3900", (lx, y0 + gh + 6, gw, gh), "режим разгрузки", "command3900", 57,
                          ["по времени", "контроль веса в ГПУ"], "helpButton_12"))
    ws.append(combo_group("groupBox_3B00", (lx, y0 + 2 * (gh + 6), gw, gh), "контроль подачи", "command3B00", 59,
                          ["подается быстро", "медленная подача", "нет контроля"], "helpButton_14"))
    # zero check with the automatic tare period in the same group
    zh = gh + 50
    cw = gw - 20 - HELP_SZ - 6
    zero = group("groupBox_3A00", (rx, y0, gw, zh), "контроль нуля", [
        combo("command3A00", (10, 28, cw, COMBO_H), 58, 0, ["каждый цикл", "через 10 циклов", "через 50 циклов"]),
        helpbutton("helpButton_9", (gw - HELP_SZ - 8, 26, HELP_SZ, HELP_SZ)),
        label("label_5900", (10, 28 + COMBO_H + 6, 190, FIELD_H), "автотара, сек", RIGHT),
        edit("command5900", (206, 28 + COMBO_H + 6, 120, FIELD_H), 89, 0, "Номинальный период автотары, сек."),
    ])
    ws.append(zero)
    ws.append(combo_group("groupBox_3E00", (rx, y0 + zh + 6, gw, gh), "сигнал готовности", "command3E00", 62,
                          ["выполнено - вкл.", "выполнено - импульс", "останов по ошибке - вкл.",
                           "работы ведутся - вкл.", "погрешность набора - вкл.",
                           "выполнено - вкл., ошибка - импульсы"], "helpButton_8"))
    fy = y0 + 3 * (gh + 6)
    ws += [label("label_3F00", (lx, fy, 220, FIELD_H), "темп набора (1 - 16)", RIGHT),
           edit("command3F00", (lx + 226, fy, 120, FIELD_H), 63, 0,
                "<b>Темп набора дозы вибропитателем (1 - 16)</b><br>1 – очень медленно, но максимально точно. "
                "16 – быстрая фасовка с высокой скоростью подачи продукта. Но точность набора – минимальная. "),
           label("label_5000", (rx, fy, 220, FIELD_H), "время разгрузки, сек.", RIGHT),
           edit("command5000", (rx + 226, fy, 120, FIELD_H), 80, 0, "Время разгрузки, сек.")]
    by = fy + FIELD_H + 8
    bw, gap = 145, 4
    names = [("b358BlindConfiguration", "шторка"),
             ("b358ThroughWeightConfiguration", "проходные весы"),
             ("b358AttivatoreConfiguration", "побудитель"),
             ("b358RoughDownloadConfiguration", "грубый набор"),
             ("b358TechOperationConfiguration", "технологическая\nоперация")]
    for i, (n, t) in enumerate(names):
        ws.append(W("QPushButton", n, (lx + i * (bw + gap), by, bw, 56), [text(t), NOFOCUS, font(size=11)]))
    return page("b358_work_conf", "параметры работы", ws)


# --------------------------------------------------------------------------
# Page 3: calibration

def page_adc():
    ws = [header("doserNameInDoserSet_2")]
    y0, dy = 42, 54
    cw = 250
    ws += field_row(y0, "label_4200", "НПВ,", "command4200", 66, "Наибольший предел взвешивания.",
                    cap_w=cw, unit=True)
    ws += field_row(y0 + dy, "label_4300", "цена деления,", "command4300", 67,
                    "Цена деления шкалы веса (дискретность).", cap_w=cw, unit=True)
    ws += field_row(y0 + 2 * dy, "label_4400", "эталонный вес,", "command4400", 68,
                    "Калибровочный (этолонный) вес.", cap_w=cw, unit=True)
    fx = 5 + cw + 6 + 44
    ws += [label("label_4000", (5, y0 + 3 * dy, cw + 44, COMBO_H), "знаков после запятой", RIGHT),
           combo("command4000", (fx, y0 + 3 * dy, 140, COMBO_H), 64, 0, ["0", "1", "2", "3"]),
           label("label_4C00", (5, y0 + 4 * dy, cw + 44, COMBO_H), "частота среза фильтра, Гц", RIGHT),
           combo("command4C00", (fx, y0 + 4 * dy, 140, COMBO_H), 76, 0,
                 ["25 Гц", "12,5 Гц", "6,5 Гц", "3 Гц", "Авто"])]
    rx, rw = 470, PAGE_W - 470 - 5
    ws += [group("groupBox_4700", (rx, 36, rw, 86), "код АЦП", [
               edit("command4700", (10, 30, rw - 20, FIELD_H), 71, 0, "код АЦП", readonly=True)]),
           group("groupBox_0000", (rx, 128, rw, 86), "вес", [
               edit("command0000_1", (10, 30, rw - 66, FIELD_H), 0, 0, "вес", readonly=True),
               wlabel(rw - 50, 30)])]
    bw = (rw - 8) // 2
    ws += [cmdbutton("command4900", (rx, 226, bw, 56), 73, 0, "ноль"),
           cmdbutton("command4A00", (rx + bw + 8, 226, bw, 56), 74, 0, "эталон"),
           cmdbutton("command2F00", (rx, 290, rw - HELP_SZ - 8, 56), 47, 0, 'операция "Тара"'),
           helpbutton("helpButton_26", (rx + rw - HELP_SZ, 294, HELP_SZ, HELP_SZ))]
    return page("adc", "калибровка", ws)


def page_service():
    return page("b358_hand_mode", "сервис", [header("doserNameInDoserSet_10")])


def page_blind():
    ws = [header("doserNameInDoserSet_5")]
    ws.append(combo_group("groupBox_3700", (5, 40, PAGE_W - 10, 100), "режим работы", "command3700", 55,
                          ["отключена", "крупнокусковой продукт", "полностью закрывает тракт подачи"],
                          "helpButton_23"))
    ws += field_row(160, "label_6000", "шторка закрывается на последних хххх г.", "command6000", 96,
                    "Шторка закрывается на последних хххх г.", cap_w=500, field_w=150)
    return page("tab", "параметры шторки", ws)


def page_through():
    ws = [header("doserNameInDoserSet_6")]
    ws.append(combo_group("groupBox_3C00", (5, 40, PAGE_W - 10, 100), "режим работы", "command3C00", 60,
                          ["режим измерения", "постоянный период", "вес в минуту"], "helpButton_25"))
    ws.append(combo_group("groupBox_3D00", (5, 148, PAGE_W - 10, 100), "контроль производительности",
                          "command3D00", 61,
                          ["нет контроля", "запаздывание на 4 цикла - останов",
                           "запаздывание на 2 цикла - останов"], "helpButton_24"))
    ws += field_row(266, "label_5800", "период разгрузки проходных весов, сек.", "command5800", 88,
                    "Период разгрузки проходных весов, сек.", cap_w=544, field_w=150)
    ws += field_row(320, "label_2C00", "заданная производительность (вес в минуту),", "command2C00", 44,
                    "<b>Заданная производительность (вес в минуту).</b><br>Контроллер будет выполнять циклы "
                    "дозирования таким образом и с такой частотой повтора, что бы в результате работы "
                    "получилась указанная в параметре производительность.",
                    cap_w=500, field_w=150, unit=True)
    return page("b358_through_conf", "проходные весы", ws)


def page_attivatore():
    ws = [header("doserNameInDoserSet_7")]
    gw = PAGE_W - 10

    def agit(gname, title, y, n1, c1, d1, n2, c2, d2, l1, l2):
        return group(gname, (5, y, gw, 140), title, [
            label(l1, (10, 32, 360, FIELD_H), "включен хх.хх сек.", RIGHT),
            edit(n1, (376, 32, 150, FIELD_H), c1, 0, d1),
            label(l2, (10, 84, 360, FIELD_H), "выключен хх.хх сек.", RIGHT),
            edit(n2, (376, 84, 150, FIELD_H), c2, 0, d2)])

    ws.append(agit("downloadAttivatoreGroupBox", "побудитель набора", 40,
                   "command5100", 81, "Побудитель набора вкл. хх.хх сек.",
                   "command5200", 82, "Побудитель набора выкл. хх.хх сек.", "label_5100", "label_5200"))
    ws.append(agit("uploadAttivatoreGroupBox", "побудитель разгрузки", 190,
                   "command5300", 83, "Побудитель разгрузки вкл. хх.хх сек.",
                   "command5400", 84, "Побудитель разгрузки выкл. хх.хх сек.", "label_5300", "label_5400"))
    return page("b358_attivatore_conf", "параметры побудителя", ws)


def page_rough():
    ws = [header("doserNameInDoserSet_8")]
    ws += field_row(50, "label_6100", "выключить грубый набор на последних хххх г.", "command6100", 97,
                    "Выключить грубый набор на последних хххх г.", cap_w=520, field_w=150)
    ws += field_row(104, "label_5500", "длительность грубого набора, хх.хх сек.", "command5500", 85,
                    "Длительность грубого набора, хх.хх сек.", cap_w=520, field_w=150)
    return page("b358_rough_conf", "грубый набор", ws)


def page_tech():
    ws = [header("doserNameInDoserSet_9")]
    ws += field_row(50, "label_38", "длительность технологической операции 1, хх.хх сек.", "command5600", 86,
                    "Длительность технологической операции 1, хх.хх сек.", cap_w=560, field_w=150, h=56,
                    wrap=True)
    ws += field_row(116, "label_37", "длительность технологической операции 2, хх.хх сек.", "command5700", 87,
                    "Длительность технологической операции 2, хх.хх сек.", cap_w=560, field_w=150, h=56,
                    wrap=True)
    return page("b358_tech_oper", "технологическая операция", ws)


# --------------------------------------------------------------------------

def form():
    top = []
    # page buttons: four visible, the service button hidden past the right edge
    bw, gap = 183, 6
    row = [("b358Main", "параметры\nдозирования"), ("b358WorkParam", "параметры\nработы"),
           ("b358Calibration", "калибровка"), ("b358WorkConfiguration", "конфигурация"),
           ("b358Service", "разное")]
    for i, (n, t) in enumerate(row):
        x = i * (bw + gap) if i < 4 else PANEL_W + 10
        top.append(W("QPushButton", n, (x, 0, bw, ROW_H), [text(t), NOFOCUS]))
    pages = [page_main(), page_conf(), page_work(), page_adc(), page_service(), page_blind(), page_through(),
             page_attivatore(), page_rough(), page_tech()]
    top.append(W("QTabWidget", "tabWidget", (0, TAB_Y, PANEL_W, PANEL_H - TAB_Y),
                 [prop("currentIndex", "<number>0</number>"), NOFOCUS], pages))
    # the stability criterion lies below the panel's visible height
    top += [label("label_25", (5, 590, 250, 30), "критерий достоверности,", RIGHT),
            wlabel(261, 590, 30),
            edit("command4B00", (305, 590, 140, 30), 75, 0,
                 "Критерий достоверности веса (шумы в единицах веса).")]
    root = W("QWidget", "B358UiClass", (0, 0, PANEL_W, PANEL_H), [prop("windowTitle", s("B358"))], top)
    out = ['<?xml version="1.0" encoding="UTF-8"?>', '<ui version="4.0">', " <class>B358UiClass</class>",
           root.xml(1), " <customwidgets>"]
    for cls, ext, hdr in CUSTOM_WIDGETS:
        out.append(f"  <customwidget><class>{cls}</class><extends>{ext}</extends><header>{hdr}</header>"
                   "</customwidget>")
    out += [" </customwidgets>", " <resources/>", " <connections/>", "</ui>", ""]
    return "\n".join(out)


if __name__ == "__main__":
    sys.stdout.write(form())
