#!/usr/bin/env python3
"""Writes ui/protocoltestwindow.ui (the protocol test window's layout).

The form has five reply boxes with the same fields; generating it keeps them
identical. Run from the repository root: python3 scripts/forms/gen_protocoltestwindow.py
"""
from xml.sax.saxutils import escape

import sys
EDIT = sys.argv[1] if len(sys.argv) > 1 else "CommandLineEdit"  # request fields: full-size keyboard


def rect(x, y, w, h):
    return f'<property name="geometry"><rect><x>{x}</x><y>{y}</y><width>{w}</width><height>{h}</height></rect></property>'


def prop_str(name, value):
    return f'<property name="{name}"><string>{escape(value)}</string></property>'


def tip(t):
    return prop_str("toolTip", t) if t else ""


def widget(cls, name, props=""):
    return f'<widget class="{cls}" name="{name}">{props}</widget>'


def item(row, col, w, rowspan=1, colspan=1):
    span = ""
    if rowspan != 1 or colspan != 1:
        span = f' rowspan="{rowspan}" colspan="{colspan}"'
    return f'<item row="{row}" column="{col}"{span}>{w}</item>'


def label(name, text, t=""):
    return widget("QLabel", name, prop_str("text", text) + tip(t) +
                  '<property name="alignment"><set>Qt::AlignCenter</set></property>')


def check(name, text, t="", checked=False, enabled=True):
    p = prop_str("text", text) + tip(t)
    if checked:
        p += '<property name="checked"><bool>true</bool></property>'
    if not enabled:
        p += '<property name="enabled"><bool>false</bool></property>'
    return widget("QCheckBox", name, p)


def edit(name, t="", readonly=False, embedded=True, keyboard="Keyboard::FullsizeKeyboard"):
    p = tip(t) + '<property name="alignment"><set>Qt::AlignCenter</set></property>'
    if readonly:
        p += '<property name="readOnly"><bool>true</bool></property>'
        p += '<property name="focusPolicy"><enum>Qt::NoFocus</enum></property>'
        return widget("QLineEdit", name, p)
    if embedded and EDIT != "QLineEdit":
        p += f'<property name="KeyboardType"><enum>{keyboard}</enum></property>'
        p += prop_str("Description", t)
        return widget(EDIT, name, p)
    return widget("QLineEdit", name, p)


def grid(items, margins=4, spacing=2):
    return (f'<layout class="QGridLayout" name="grid_{grid.n}">'
            f'<property name="leftMargin"><number>{margins}</number></property>'
            f'<property name="topMargin"><number>{margins}</number></property>'
            f'<property name="rightMargin"><number>{margins}</number></property>'
            f'<property name="bottomMargin"><number>{margins}</number></property>'
            f'<property name="horizontalSpacing"><number>{spacing}</number></property>'
            f'<property name="verticalSpacing"><number>{spacing}</number></property>'
            + "".join(items) + '</layout>')


grid.n = 0


def nextgrid(items, **kw):
    grid.n += 1
    return grid(items, **kw)


def group(name, title, geom, items, extra=""):
    return widget("QGroupBox", name, rect(*geom) + prop_str("title", title) + extra + nextgrid(items))


FLAGS = [  # name, text, tooltip
    ("cs", "C/S", "0 - команда\n1 - подтверждение"),
    ("subLData", "SubL", "0 - подтверждение от устройства текущего уровня\n1 - подтверждение от устройства другого уровня"),
    ("ic", "IC", "0 - обыкновенный запрос\n1 - запрос на управление интерфейсом"),
    ("sd", "SD", "0 - стандартный пакет подтверждения\n1 - служебный пакет подтверждения на запрос с битом MD=1"),
    ("lg", "LG", "0 - блок данных фиксированной длины\n1 - расширенный блок данных"),
    ("wts", "WTS", "0 - запрос данных\n1 - запись данных (MASTER TO SLAVE)"),
]
FIELDS = [  # name, label, tooltip
    ("ao", "Адр. отпр.", "Адрес отправителя"),
    ("ntxt", "Фаза/Ош.", "Код ошибки и/или фаза работ"),
    ("code", "Код ком.", "Код команды"),
    ("index", "Параметр", "Параметр команды"),
    ("status", "Статус", "Побитовые готовности, ошибки"),
]
DATA = [(f"data{i}", f"Данные{i}", "") for i in range(4)]


def flags_row(suffix, enabled):
    hb = f'<layout class="QHBoxLayout" name="flags{suffix or "_1"}"><property name="spacing"><number>2</number></property>'
    for n, t, tt in FLAGS:
        hb += f'<item>{check(n + suffix, t, tt, enabled=enabled)}</item>'
    hb += f'<item><spacer name="flagSpacer{suffix or "_1"}"><property name="orientation"><enum>Qt::Horizontal</enum></property></spacer></item>'
    return hb + '</layout>'


def request_data_group():
    items = [item(0, 0, flags_row("", True), colspan=5)]
    for c, (n, l, t) in enumerate(FIELDS):
        items.append(item(1, c, label(f"{n}Label", l, t)))
        items.append(item(2, c, edit(n, t)))
    for c, (n, l, t) in enumerate(DATA):
        items.append(item(3, c, label(f"{n}Label", l, t)))
        items.append(item(4, c, edit(n, l)))
    items.append(item(3, 4, label("dataSumLabel", "Данные")))
    items.append(item(4, 4, edit("dataSum", "Данные", keyboard="Keyboard::NumericKeyboard")))
    items.append(item(5, 0, check("floatDigitsEnable", "", checked=True)))
    items.append(item(5, 1, label("floatDigitsLabel", "Знак. посл. зап."), colspan=2))
    items.append(item(5, 3, widget("QSpinBox", "floatDigitsSpinBox",
                                   '<property name="maximum"><number>3</number></property>'
                                   '<property name="alignment"><set>Qt::AlignCenter</set></property>')))
    items.append(item(6, 0, label("uintLabel", "UINT")))
    items.append(item(6, 1, edit("data4_13", readonly=True)))
    items.append(item(6, 2, label("floatLabel", "FLOAT")))
    items.append(item(6, 3, edit("data4_12", readonly=True), colspan=2))
    return items


def reply_group(name, title, suffix, geom):
    # 15 narrow columns: the five header fields take 3 each; the data bytes
    # take 2 each, UINT 4 and FLOAT 3, so the read-back numbers fit.
    items = [item(0, 0, flags_row(suffix, False), colspan=15)]
    for c, (n, l, t) in enumerate(FIELDS):
        items.append(item(1, 3 * c, label(f"{n}Label{suffix}", l, t), colspan=3))
        items.append(item(2, 3 * c, edit(n + suffix, t, readonly=True), colspan=3))
    for c, (n, l, t) in enumerate(DATA):
        items.append(item(3, 2 * c, label(f"{n}Label{suffix}", l, t), colspan=2))
        items.append(item(4, 2 * c, edit(n + suffix, l, readonly=True), colspan=2))
    items.append(item(3, 8, label(f"uintLabel{suffix}", "UINT"), colspan=4))
    items.append(item(4, 8, edit("data4_13" + suffix, readonly=True), colspan=4))
    items.append(item(3, 12, label(f"floatLabel{suffix}", "FLOAT"), colspan=3))
    items.append(item(4, 12, edit("data4_12" + suffix, readonly=True), colspan=3))
    stretch = '<property name="styleSheet"><string>QLabel { font-size: 7pt; }</string></property>'
    return group(name, title, geom, items, stretch)


def button(name, text, geom, enabled=True):
    p = rect(*geom) + prop_str("text", text) + '<property name="autoDefault"><bool>false</bool></property>'
    if not enabled:
        p += '<property name="enabled"><bool>false</bool></property>'
    return widget("QPushButton", name, p)


W = 329
body = []
addr_items = [item(0, 0, check("subLAddress", "SubL", "0 - пакет передачи данных между устройствами текущего уровня\n1 - ретрансляция данных"), colspan=2),
              item(0, 2, check("md", "MD", "0 - подтверждение начинать без слежебного пакета\n1- подтверждение начинать со слежебного пакета"), colspan=2),
              item(0, 4, check("time", "Time", "0 - подтверждения слать без задержки\n1 - отвечать через интервал времени t", checked=True), colspan=2)]
for i, text in enumerate(["Адреc1", "Адрес2", "Адрес3", "Адрес4"]):
    items_label = label(f"addresLabel_{i + 1}", text)
    addr_items.append(item(1, 2 * i, items_label))
    addr_items.append(item(1, 2 * i + 1, edit(f"addresLineEdit_{i + 1}", text)))
body.append(group("addressGroupBox", "Блок адресов", (3, 2, W, 68), addr_items))
body.append(group("dataGroupBox", "Блок данных", (3, 72, W, 186), request_data_group()))

body.append(button("sendCommandButton", "Отправить", (3, 266, 92, 44)))
repeat = [item(0, 0, label("intervalLabel", "Интервал")),
          item(0, 1, widget("QSpinBox", "intervalSpinBox",
                            prop_str("suffix", "мс") +
                            '<property name="maximum"><number>65535</number></property>'
                            '<property name="value"><number>80</number></property>'
                            '<property name="alignment"><set>Qt::AlignCenter</set></property>')),
          item(0, 2, widget("QPushButton", "stopPushButton", prop_str("text", "Стоп") +
                            '<property name="enabled"><bool>false</bool></property>'
                            '<property name="autoDefault"><bool>false</bool></property>'))]
body.append(group("repeatSendGroupBox", "Циклически", (98, 260, 234, 52), repeat,
                  '<property name="checkable"><bool>true</bool></property>'
                  '<property name="checked"><bool>false</bool></property>'))
params = [item(0, 0, check("expandCheckBox", "Расшир. режим"), colspan=2),
          item(0, 2, label("portLabel", "Порт")),
          item(0, 3, widget("QComboBox", "comPortNameComboBox")),
          item(1, 0, label("rateLabel", "Скор.")),
          item(1, 1, widget("QComboBox", "comPortRatecomboBox",
                            '<property name="currentIndex"><number>5</number></property>' +
                            "".join(f'<item><property name="text"><string>{r}</string></property></item>'
                                    for r in ["4800", "9600", "19200", "38400", "57600", "115200"]))),
          item(1, 2, label("waitLabel", "Задер.")),
          item(1, 3, widget("QSpinBox", "comPortWaitSpinBox",
                            '<property name="minimum"><number>1</number></property>'
                            '<property name="maximum"><number>65535</number></property>'
                            '<property name="value"><number>70</number></property>'
                            '<property name="alignment"><set>Qt::AlignCenter</set></property>'))]
body.append(group("groupBox_3", "Параметры", (3, 314, W, 66), params))
body.append(reply_group("receivedData1groupBox", "Принятые данные 1", "_2", (3, 382, W, 120)))
body.append(widget("QLabel", "goodSignalLabel", rect(300, 384, 18, 18) +
                   '<property name="pixmap"><pixmap resource="../resources/testtool.qrc">:/misc/green_circle_2.png</pixmap></property>'
                   '<property name="scaledContents"><bool>true</bool></property>'))
body.append(widget("QLabel", "badSignalLabel", rect(300, 384, 18, 18) +
                   '<property name="pixmap"><pixmap resource="../resources/testtool.qrc">:/misc/red_circle_2.png</pixmap></property>'
                   '<property name="scaledContents"><bool>true</bool></property>'))
log = [item(0, 0, widget("QTextEdit", "errorTextEdit",
                         '<property name="readOnly"><bool>true</bool></property>'
                         '<property name="focusPolicy"><enum>Qt::NoFocus</enum></property>'))]
body.append(group("groupBox_4", "Доп. информация", (3, 504, 244, 69), log))
body.append(button("closePushButton", "Закрыть", (251, 512, 81, 58)))

# Expanded part: reply boxes 2 to 5.
titles = [("receivedData2groupBox", "Принятые данные 2", "_3"),
          ("receivedData2groupBox_2", "Принятые данные 3", "_4"),
          ("receivedData2groupBox_3", "Принятые данные 4", "_5"),
          ("receivedData2groupBox_4", "Принятые данные 5", "_6")]
for i, (n, t, s) in enumerate(titles):
    body.append(reply_group(n, t, s, (337, 2 + i * 122, 305, 120)))
# Service programs, two by two under the reply boxes.
body.append(button("scrKbrd", "Экранная клавиатура", (337, 492, 151, 38)))
body.append(button("taskMgr", "Диспетчер задач", (491, 492, 151, 38)))
body.append(button("screenCalibr", "Калибровка экрана", (337, 534, 151, 38)))
body.append(button("chkdsk", "Проверка диска D:", (491, 534, 151, 38)))
CUSTOM = "" if EDIT == "QLineEdit" else (
    " <customwidgets>\n  <customwidget><class>CommandLineEdit</class><extends>QLineEdit</extends>"
    "<header>widgets/commandlineedit.h</header></customwidget>\n </customwidgets>\n")
ui = f'''<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <class>ProtocolTestWindowClass</class>
 <widget class="QDialog" name="ProtocolTestWindowClass">
  {rect(0, 0, 335, 575)}
  <property name="font"><font><pointsize>8</pointsize></font></property>
  <property name="contextMenuPolicy"><enum>Qt::NoContextMenu</enum></property>
  {prop_str("windowTitle", "velk21testgui")}
  <property name="modal"><bool>true</bool></property>
  {"".join(body)}
 </widget>
{CUSTOM} <resources><include location="../resources/testtool.qrc"/></resources>
 <connections/>
</ui>
'''
open("ui/protocoltestwindow.ui", "w").write(ui)
