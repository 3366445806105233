/*
 * Lists the store's non-operator levels in a one-column table, each row carrying its level number
 * under Qt::UserRole. A click on a row copies that level into m_selected. The edit button hides
 * the dialog and emits the level; the close button hides it and emits manageUserDialogClosed. The
 * table is rebuilt from the store on every show, and on a language change while visible.
 */
#include "ui/accesslevelsdialog.h"

#include "access/accesssession.h"
#include "storage/accessstore.h"
#include "ui/accessbutton.h"
#include "ui/accessdialogs.h"

#include "ui_accesslevelsdialog.h"

#include <QDebug>
#include <QHeaderView>
#include <QTableWidgetItem>

AccessLevelsDialog::AccessLevelsDialog(AccessSession* session, QWidget* parent)
    : QDialog(parent), ui(new Ui::ManageUserSimpleUI), m_session(session),
      m_selected(session ? session->level() : AccessLevel::ACCESS_OPERATOR)
{
    AccessDialogs::initResources();
    ui->setupUi(this);
    // setupDialog fixes the size through the form's layout, so setupUi has to run first.
    AccessDialogs::setupDialog(this);
    connect(ui->closeButton, &QPushButton::clicked, this, [this] {
        hide();
        emit manageUserDialogClosed();
    });
    connect(ui->editButton, &QPushButton::clicked, this, &AccessLevelsDialog::EditUser);
    connect(ui->userTable, &QTableWidget::itemClicked, this, &AccessLevelsDialog::UserTableClicked);
}

AccessLevelsDialog::~AccessLevelsDialog()
{
    delete ui;
}

void AccessLevelsDialog::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        // retranslateUi puts the form's own title back, so the blank title is set again.
        setWindowTitle(QStringLiteral(" "));
        if (isVisible())
            UpdateData();
    }
    QDialog::changeEvent(event);
}

void AccessLevelsDialog::showEvent(QShowEvent* event)
{
    UpdateData();
    QDialog::showEvent(event);
}

void AccessLevelsDialog::UpdateData()
{
    QTableWidget* table = ui->userTable;
    // clear() also removes the header items, so the header label is set anew on each reload; with
    // no session or store the table ends up empty apart from its header.
    table->clear();
    table->setColumnCount(1);
    table->setRowCount(0);
    table->setHorizontalHeaderLabels({tr("уровень доступа")});
    // One column: it fills the table's width on the panel.
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table->verticalHeader()->hide();
    table->resizeColumnsToContents();
    if (!m_session || !m_session->store())
        return;
    // The operator has no password to change and is left out.
    QStringList levels;
    for (AccessLevelTypes level : m_session->store()->levels())
        if (level != AccessLevel::ACCESS_OPERATOR)
            levels.append(QString::number(int(level)));
    table->setRowCount(int(levels.size()));
    for (int r = 0; r < levels.size(); ++r) {
        auto* item = new QTableWidgetItem(AccessSession::levelName(levels.at(r).toInt()));
        item->setData(Qt::UserRole, levels.at(r));
        table->setItem(r, 0, item);
    }
    table->resizeColumnsToContents();
    table->horizontalHeader()->resizeSections(QHeaderView::Stretch);
}

void AccessLevelsDialog::UserTableClicked(QTableWidgetItem* item)
{
    if (!item)
        return;
    // The level is read from the row's first cell, so a click on any cell of that row selects it.
    const QTableWidgetItem* first = ui->userTable->item(item->row(), 0);
    if (first)
        m_selected = AccessLevelTypes(first->data(Qt::UserRole).toString().toInt());
}

void AccessLevelsDialog::EditUser()
{
    hide();
    // m_selected is not reset on show, so without a new click the editor opens for the last
    // selected level.
    emit editUserButtonClicked(m_selected);
}
