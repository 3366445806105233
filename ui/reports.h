#pragma once
// The reports window: the weight history (reporting periods and their doses)
// and the event log, browsed by a range of logged days and exported as CSV.
//
// The main window creates it once, when both the history and the event
// database opened, and shows it from reportsShow(). The window only reads:
// it keeps its own read-only SQLite connection to each database file, so it
// can never change them, and streams query results into compact row stores
// shown through model/view tables (a year of history stays responsive).
//
// Thread affinity: GUI thread. An export writes its files on a short-lived
// worker thread while the modal progress window is up; the GUI thread waits
// for it in a QEventLoop. Ownership: the database objects belong to the main
// window (not owned here); the form, models, progress window and message box
// are children of the dialog.
#include "ui/reportcsv.h"

#include <QDialog>

#include <functional>
#include <memory>

class QLabel;
class QMessageBox;
class QProgressBar;
class QShowEvent;
class ReportTableModel;
class SqliteDatabase;
struct sqlite3;

namespace Ui
{
class ReportsUI;
}

class Reports : public QDialog
{
    Q_OBJECT
public:
    Reports(SqliteDatabase* historyDb, SqliteDatabase* eventDb, QWidget* parent = nullptr);
    ~Reports() override;

    // The messages that end an export.
    static QString savedText() { return QStringLiteral("отчёт сохранён"); }
    static QString failedText() { return QStringLiteral("Ошибка записи файла отчёта: "); }

    // Replaces the modal message box (tests): called with the text instead.
    void setMessageHook(std::function<void(const QString&)> hook)
    {
        m_messageHook = std::move(hook);
    }

    QString exportDirectory() const { return m_exportDir; }
    Ui::ReportsUI* form() const { return m_ui.get(); }
    ReportTableModel* batchModel() const { return m_batchModel; }
    ReportTableModel* taskModel() const { return m_taskModel; }
    ReportTableModel* logModel() const { return m_logModel; }

    // The days of the current range, from the lower combo index to the higher.
    QStringList currentDays() const;

private slots:
    void newBatchSelected(int row, int column);
    void selectedNewDateRange();
    void updateData();
    void exportDataToCsv();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // wholeDayList: the range is the whole day list, read just before.
    void fillBatchTable(bool wholeDayList = false);
    void fillTaskAndLogTables(quint64 batchId, bool wholeDayList = false);
    void showMessage(const QString& text);
    static sqlite3* openReader(SqliteDatabase* db);

    std::unique_ptr<Ui::ReportsUI> m_ui;
    sqlite3* m_history = nullptr;
    sqlite3* m_events = nullptr;
    ReportTableModel* m_batchModel = nullptr;
    ReportTableModel* m_taskModel = nullptr;
    ReportTableModel* m_logModel = nullptr;
    QDialog* m_progress = nullptr;
    QLabel* m_progressLabel = nullptr;
    QProgressBar* m_progressBar = nullptr;
    QMessageBox* m_warningBox = nullptr;
    QString m_exportDir;
    std::function<void(const QString&)> m_messageHook;
};
