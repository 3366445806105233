#pragma once
// The reports window: the weight history (reporting periods and their doses)
// and the event log, browsed by a range of logged days and exported as CSV.
//
// The main window creates it once, when both the history and the event
// database opened, and shows it from reportsShow(). The window only reads:
// it keeps its own read-only SQLite connection to each database file
// (ReportQuery::openReader), so it can never change them; as the files are
// in WAL mode, its reads never hold up the station's writes. Its tables read only the rows on screen (see
// ReportTableModel), so opening, changing the range and selecting a period
// cost the same after ten years as after a week.
//
// Export: when a removable volume is mounted, the operator chooses between
// the station's export folder and a folder named after the station on the
// volume. The files are streamed from the database on a worker thread with
// its own read-only connections while the modal progress window shows how
// far they got; the GUI thread waits in a QEventLoop.
//
// Thread affinity: GUI thread (the export worker only reads its own
// connections and writes its files). Ownership: the database objects belong
// to the main window (not owned here); the form, models (the day list's too), progress window and
// message boxes are children of the dialog; the two read connections are
// owned here.
#include "ui/exportvolumes.h"

#include <QDialog>
#include <QDir>
#include <QMessageBox>

#include <functional>
#include <memory>

class QLabel;
class QMessageBox;
class QProgressBar;
class QShowEvent;
class QStringListModel;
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
    static QString savedText() { return tr("отчёт сохранён"); }
    static QString failedText() { return tr("Ошибка записи файла отчёта: "); }
    // The line under "отчёт сохранён" that says where the files are.
    static QString whereText(const QString& folder)
    {
        return tr("<br>файлы в папке: ") + QDir::toNativeSeparators(folder).toHtmlEscaped();
    }
    // The lines under it that name the files written; with none written,
    // the line that says so.
    static QString filesText(const QStringList& names)
    {
        if (names.isEmpty())
            return tr("<br>в выбранном диапазоне нет строк: файлы не записаны");
        QStringList escaped;
        for (const QString& name : names)
            escaped << name.toHtmlEscaped();
        return tr("<br>записаны файлы:") + QStringLiteral("<br>") +
               escaped.join(QStringLiteral("<br>"));
    }
    // The open period's total in its table: the running total so far.
    static QString runningTotalText(const QString& total) { return tr("%1 (текущий)").arg(total); }
    static QString readOnlyText() { return tr("Носитель защищён от записи, отчёт не сохранён: "); }
    static QString noFolderText() { return tr("Не удалось создать папку для отчёта: "); }
    // The destination question: the first choice is the station's folder,
    // then one per removable volume.
    static QString destinationQuestion() { return tr("куда сохранить отчёт?"); }
    static QString stationChoiceText() { return tr("папка станции"); }
    static QString cancelText() { return tr("отмена"); }

    // Replaces the modal message box (tests): called with the text instead.
    void setMessageHook(std::function<void(const QString&)> hook)
    {
        m_messageHook = std::move(hook);
    }

    // Replaces the removable-volume lookup (tests present a folder as a stick).
    void setVolumeProvider(std::function<QList<ExportVolume>()> provider)
    {
        m_volumeProvider = std::move(provider);
    }
    // Replaces the destination question (tests): called with the choice texts,
    // returns the index chosen or -1 for cancel.
    void setDestinationHook(std::function<int(const QStringList&)> hook)
    {
        m_destinationHook = std::move(hook);
    }

    // After an export to a stick: the volume is synced, then "извлечь" is
    // offered; only after the unmount is the stick said to be free to pull.
    static QString ejectButtonText() { return tr("извлечь"); }
    static QString ejectAdviceText() { return tr("Прежде чем вынуть флешку, нажмите «извлечь»."); }
    static QString ejectedText() { return tr("флешку можно вынуть"); }
    static QString ejectFailedText() { return tr("Флешку не удалось извлечь: "); }
    static QString syncFailedText() { return tr("Файлы не записаны на флешку до конца: "); }
    // What is done with a stick after the export: sync (after the last file)
    // and eject (on request), both called on a worker thread, and the
    // question that offers it (true: eject). Tests replace them; askEject
    // unset shows the question box, or with a message hook only the message.
    struct VolumeActions {
        std::function<bool(const QString& path, QString* error)> sync;
        std::function<bool(const QString& mountPoint, QString* error)> eject;
        std::function<bool(const QString& text)> askEject;
    };
    void setVolumeActions(VolumeActions actions) { m_volumeActions = std::move(actions); }

    // The dosers of the line, by doser_id in doser order, and their names
    // in the language of the moment. With more than one doser the window
    // offers the choice of the whole line or one doser; the period table
    // and its CSV then hold that doser's periods only (the event table is
    // the line's), and the files of a doser's export carry its name.
    void setDosers(const QStringList& doserIds, std::function<QString(int)> doserName);
    // "вся линия": the choice of every doser's periods.
    static QString wholeLineText() { return tr("вся линия"); }
    // The doser chosen (its doser_id), or empty for the whole line.
    QString chosenDoser() const { return m_doserId; }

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
    void changeEvent(QEvent* event) override;

private:
    void fillBatchTable();
    void fillTaskAndLogTables(quint64 batchId);
    // A message box: the warning one, or the information one after a
    // successful step.
    void showMessage(const QString& text, QMessageBox::Icon icon = QMessageBox::Warning);
    void showOpenPeriodTotal(int row, quint64 batchId);
    // Where the files go: the export folder or a stick's station folder;
    // empty when the operator cancelled or the stick cannot take them (the
    // message was shown).
    QString chooseDestination();
    bool askEject(const QString& text);
    void ejectVolume(const QString& mountPoint);
    bool runOnWorker(const std::function<bool()>& work);
    int askDestination(const QStringList& choices);
    void slideLogWindow(int value);
    void fillDoserChoice();
    void chooseDoser(int index);

    std::unique_ptr<Ui::ReportsUI> m_ui;
    sqlite3* m_history = nullptr;
    sqlite3* m_events = nullptr;
    QString m_historyPath;
    QString m_eventsPath;
    QStringList m_days;                     // the day list, in combo order
    QStringListModel* m_dayModel = nullptr; // what both combo boxes show: m_days
    ReportTableModel* m_batchModel = nullptr;
    ReportTableModel* m_taskModel = nullptr;
    ReportTableModel* m_logModel = nullptr;
    QDialog* m_progress = nullptr;
    QLabel* m_progressLabel = nullptr;
    QProgressBar* m_progressBar = nullptr;
    QMessageBox* m_warningBox = nullptr;
    QMessageBox* m_infoBox = nullptr;
    // The open periods shown and their running totals as written.
    struct OpenPeriodShown {
        quint64 id = 0;
        int row = -1;
        QString total;
    };
    QList<OpenPeriodShown> m_openPeriods;
    QString m_exportDir;
    std::function<void(const QString&)> m_messageHook;
    std::function<QList<ExportVolume>()> m_volumeProvider;
    std::function<int(const QStringList&)> m_destinationHook;
    VolumeActions m_volumeActions;
    QString m_chosenVolume; // mount point of the stick of the current export
    QStringList m_doserIds; // the line's dosers, in doser order
    std::function<QString(int)> m_doserName; // "дозатор k" of doser k (from 0)
    QString m_doserId;                       // the doser chosen; empty: the whole line
    int m_doserChoiceShift = 0;              // how far the tables moved down for the choice
};
