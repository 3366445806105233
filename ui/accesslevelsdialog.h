#pragma once
// AccessLevelsDialog: the list of levels whose password may be changed.
//
// Shows "наладчик" and "технолог" (never the operator, who has no password).
// The edit button hides the list and asks for the editor of the selected
// level; the selected level starts as the level current at creation and
// follows the clicked row. The list reloads on every show.
//
// Thread affinity: GUI thread only.
// Ownership: owns its form; the session is shared, not owned. Created
// without parent by AccessButton::useUserDatabase and deleted with the button.
#include "storage/accesslevel.h"

#include <QDialog>

class QTableWidgetItem;
class AccessSession;
namespace Ui
{
class ManageUserSimpleUI;
}

class AccessLevelsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit AccessLevelsDialog(AccessSession* session, QWidget* parent = nullptr);
    ~AccessLevelsDialog() override;

    void UpdateData();

    AccessLevelTypes selectedLevel() const { return m_selected; }
    Ui::ManageUserSimpleUI* form() const { return ui; }

signals:
    void manageUserDialogClosed();
    void editUserButtonClicked(AccessLevelTypes level);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private slots:
    void EditUser();
    void UserTableClicked(QTableWidgetItem* item);

private:
    Ui::ManageUserSimpleUI* ui;
    AccessSession* m_session;
    AccessLevelTypes m_selected;
};
