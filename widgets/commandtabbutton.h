#pragma once
// Button that shows one page (tabNumber) of a tab widget when released. The
// owner of the form hands the tab widget over with setTabWidget(); a form
// that only names it (tabWidgetObjectName) gets it looked up by name, first
// in the button's own window and then among all widgets of the application,
// and cached once found; a name that matches nothing is looked up again on
// the next release.
//
// Promotable in forms: header "widgets/commandtabbutton.h", constructor
// CommandTabButton(QWidget* parent). Properties: tabWidgetObjectName,
// tabNumber.
//
// Thread affinity: GUI thread only. Ownership: owned by its form; the tab
// widget is not owned (a QPointer, so a deleted tab widget is looked up anew).
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>

class CommandTabButton : public QPushButton
{
    Q_OBJECT
    Q_PROPERTY(QString tabWidgetObjectName READ tabWidgetObjectName WRITE setTabWidgetObjectName
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(uint tabNumber READ tabNumber WRITE setTabNumber
                   DESIGNABLE true SCRIPTABLE true STORED true)
public:
    explicit CommandTabButton(QWidget* parent = nullptr);

    QString tabWidgetObjectName() const { return objectNameText; }
    // Stores the name and looks the tab widget up at once.
    void setTabWidgetObjectName(const QString& name);
    uint tabNumber() const { return number; }
    void setTabNumber(uint n) { number = n; }
    QTabWidget* tabWidget() const { return tabs; }
    // Binds the button to this tab widget (no lookup by name any more).
    void setTabWidget(QTabWidget* tabWidget);

public slots:
    void TabShow();

private:
    QTabWidget* findTabWidget() const;

    QPointer<QTabWidget> tabs;
    QString objectNameText;
    uint number = 0;
};
