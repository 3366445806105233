#include "ui/reports.h"

#include "platform/homepaths.h"
#include "storage/reportquery.h"
#include "storage/sqlitedatabase.h"
#include "ui/reporttablemodel.h"
#include "ui_reports.h"

#include <QApplication>
#include <QDebug>
#include <QEventLoop>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QStyleFactory>
#include <QThread>
#include <QVBoxLayout>

#include <sqlite3.h>

namespace
{

const QStringList batchHeaders = {
    QStringLiteral("Дата\nначала"),     QStringLiteral("Время\nначала"),
    QStringLiteral("Дата\nзавершения"), QStringLiteral("Время\nзавершения"),
    QStringLiteral("Итого, кг"),        QStringLiteral("id")};
const QStringList taskHeaders = {QStringLiteral("Дата\n"), QStringLiteral("Время\n"),
                                 QStringLiteral("Вес, кг\n")};
const QStringList logHeaders = {QStringLiteral("Дата"), QStringLiteral("Время"),
                                QStringLiteral("Событие")};
constexpr int batchIdColumn = 5;

// Makes the last row current and brings it into view, as after every fill.
void showLastRow(QTableView* view, ReportTableModel* model)
{
    view->resizeColumnsToContents();
    const int rows = model->rowCount();
    if (rows == 0)
        return;
    const QModelIndex last = model->index(rows - 1, 0);
    view->setCurrentIndex(last);
    view->scrollTo(last);
}

} // namespace

Reports::Reports(SqliteDatabase* historyDb, SqliteDatabase* eventDb, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::ReportsUI>())
{
    m_ui->setupUi(this);
    setModal(true);
    setContextMenuPolicy(Qt::NoContextMenu);
    setFixedSize(1024, 600);

    m_history = openReader(historyDb);
    m_events = openReader(eventDb);

    m_batchModel = new ReportTableModel(batchHeaders, this);
    m_taskModel = new ReportTableModel(taskHeaders, this);
    m_logModel = new ReportTableModel(logHeaders, this);
    m_ui->batchTable->setModel(m_batchModel);
    m_ui->taskTable->setModel(m_taskModel);
    m_ui->logTable->setModel(m_logModel);
    m_ui->batchTable->setColumnHidden(batchIdColumn, true);
    for (QTableView* view : {m_ui->batchTable, m_ui->taskTable, m_ui->logTable}) {
        // Headers have two lines; rows keep one fixed height, so a view over a
        // million rows never measures them.
        view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        view->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
        // Columns take their contents' width; the last one takes what is left.
        view->horizontalHeader()->setStretchLastSection(true);
    }

    // Progress window of an export: a busy bar without text.
    m_progress =
        new QDialog(this, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint);
    m_progress->setModal(true);
    auto* layout = new QVBoxLayout(m_progress);
    m_progressLabel = new QLabel(m_progress);
    m_progressBar = new QProgressBar(m_progress);
    m_progressBar->setTextVisible(false);
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
        fusion->setParent(m_progressBar);
        m_progressBar->setStyle(fusion);
    }
    layout->addWidget(m_progressLabel);
    layout->addWidget(m_progressBar);
    m_progress->hide();

    m_warningBox = new QMessageBox(this);
    m_warningBox->setWindowTitle(QStringLiteral("внимание"));
    m_warningBox->setIcon(QMessageBox::Warning);
    m_warningBox->setTextFormat(Qt::RichText);
    m_warningBox->setFont(QApplication::font());
    m_warningBox->addButton(QStringLiteral("Ok"), QMessageBox::AcceptRole);

    m_exportDir = HomePaths::exportDir();
    HomePaths::ensureDir(m_exportDir);

    connect(m_ui->batchTable, &QTableView::clicked, this,
            [this](const QModelIndex& index) { newBatchSelected(index.row(), index.column()); });
    connect(m_ui->fromComboBox, &QComboBox::activated, this, &Reports::selectedNewDateRange);
    connect(m_ui->toComboBox, &QComboBox::activated, this, &Reports::selectedNewDateRange);
    connect(m_ui->updateDataButton, &QPushButton::clicked, this, &Reports::updateData);
    connect(m_ui->exportDataButton, &QPushButton::clicked, this, &Reports::exportDataToCsv);
}

Reports::~Reports()
{
    sqlite3_close(m_history);
    sqlite3_close(m_events);
}

sqlite3* Reports::openReader(SqliteDatabase* db)
{
    if (!db || !db->isOpen())
        return nullptr;
    sqlite3* handle = nullptr;
    const QByteArray path = db->path().toUtf8();
    if (sqlite3_open_v2(path.constData(), &handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        qDebug().noquote() << "\n Reports: cannot open" << db->path()
                           << "for reading:" << (handle ? sqlite3_errmsg(handle) : "");
        sqlite3_close(handle);
        return nullptr;
    }
    // The station writes the same file from the same thread, one complete
    // transaction at a time; a short busy wait covers an outside reader.
    sqlite3_busy_timeout(handle, 200);
    // Read the file through a memory map: a year of events is scanned without
    // copying every page through the small page cache.
    sqlite3_exec(handle, "PRAGMA mmap_size=268435456;", nullptr, nullptr, nullptr);
    return handle;
}

QStringList Reports::currentDays() const
{
    int a = m_ui->fromComboBox->currentIndex();
    int b = m_ui->toComboBox->currentIndex();
    if (a > b)
        std::swap(a, b);
    QStringList days;
    if (a < 0)
        return days;
    for (int i = a; i <= b && i < m_ui->fromComboBox->count(); ++i)
        days << m_ui->fromComboBox->itemText(i);
    return days;
}

void Reports::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        updateData();
}

void Reports::updateData()
{
    m_ui->fromComboBox->clear();
    m_ui->toComboBox->clear();
    bool wholeDayList = false;
    if (m_events) {
        ReportRowStore days(1);
        QString error;
        if (ReportQuery::run(m_events, QString::fromLatin1(ReportQuery::dayListSql), {}, days,
                             &error) != 0) {
            qDebug().noquote() << QString::fromLatin1(ReportQuery::dayListError) + error;
        } else {
            QStringList items;
            items.reserve(days.rowCount());
            for (qsizetype r = 0; r < days.rowCount(); ++r)
                items << days.cell(r, 0);
            m_ui->fromComboBox->addItems(items);
            m_ui->toComboBox->addItems(items);
            m_ui->fromComboBox->setCurrentIndex(items.isEmpty() ? -1 : 0);
            m_ui->toComboBox->setCurrentIndex(int(items.size()) - 1);
            wholeDayList = !items.isEmpty();
        }
    }
    fillBatchTable(wholeDayList);
}

void Reports::selectedNewDateRange()
{
    fillBatchTable();
}

void Reports::fillBatchTable(bool wholeDayList)
{
    m_batchModel->clear();
    quint64 batchId = 0;
    if (m_history) {
        const QStringList days = currentDays();
        auto rows = std::make_shared<ReportRowStore>(int(batchHeaders.size()));
        QString error;
        const QString sql = QString::fromLatin1(ReportQuery::batchSql)
                                .arg(ReportQuery::inPlaceholders(int(days.size())));
        if (ReportQuery::run(m_history, sql, days, *rows, &error) != 0) {
            qDebug().noquote() << QString::fromLatin1(ReportQuery::batchError) + error;
            rows = nullptr;
        }
        m_batchModel->setRows(rows);
        m_ui->batchTable->setColumnHidden(batchIdColumn, true);
        showLastRow(m_ui->batchTable, m_batchModel);
        const int n = m_batchModel->rowCount();
        if (n > 0)
            batchId = m_batchModel->storedText(n - 1, batchIdColumn).toULongLong();
    }
    fillTaskAndLogTables(batchId, wholeDayList);
}

void Reports::newBatchSelected(int row, int /*column*/)
{
    fillTaskAndLogTables(m_batchModel->storedText(row, batchIdColumn).toULongLong());
}

void Reports::fillTaskAndLogTables(quint64 batchId, bool wholeDayList)
{
    m_taskModel->clear();
    m_logModel->clear();
    if (m_history) {
        auto rows = std::make_shared<ReportRowStore>(int(taskHeaders.size()));
        QString error;
        if (ReportQuery::run(m_history, QString::fromLatin1(ReportQuery::taskSql),
                             {QString::number(batchId)}, *rows, &error) != 0) {
            qDebug().noquote() << QString::fromLatin1(ReportQuery::taskError) + error;
            rows = nullptr;
        }
        m_taskModel->setRows(rows);
        showLastRow(m_ui->taskTable, m_taskModel);
    }
    if (m_events) {
        const QStringList days = currentDays();
        auto rows = std::make_shared<ReportRowStore>(int(logHeaders.size()));
        QString error;
        int rc = 0;
        if (wholeDayList) {
            rc = ReportQuery::run(m_events, QString::fromLatin1(ReportQuery::logAllDaysSql), {},
                                  *rows, &error);
        } else {
            const QString sql = QString::fromLatin1(ReportQuery::logSql)
                                    .arg(ReportQuery::inPlaceholders(int(days.size())));
            rc = ReportQuery::run(m_events, sql, days, *rows, &error);
        }
        if (rc != 0) {
            qDebug().noquote() << QString::fromLatin1(ReportQuery::logError) + error;
            rows = nullptr;
        }
        m_logModel->setRows(rows);
        showLastRow(m_ui->logTable, m_logModel);
    }
}

void Reports::exportDataToCsv()
{
    if (m_progress->isVisible())
        return; // an export is already running (nested event loop)

    m_progressBar->setRange(0, 0);
    m_progressLabel->setText(QStringLiteral(" экспорт (CSV) "));
    m_progress->setWindowTitle(QStringLiteral("экспорт (CSV)"));
    m_progress->show();

    // File names: the range's days, lower combo index first; the period's
    // begin and end from the current row of the period table.
    int a = m_ui->fromComboBox->currentIndex();
    int b = m_ui->toComboBox->currentIndex();
    if (a > b)
        std::swap(a, b);
    const QString firstDay = m_ui->fromComboBox->itemText(a);
    const QString lastDay = m_ui->fromComboBox->itemText(b);
    const int batchRow = m_ui->batchTable->currentIndex().row();
    auto batchCell = [this, batchRow](int column) {
        return batchRow < 0 ? QString() : m_batchModel->storedText(batchRow, column).simplified();
    };

    struct Job {
        QString name;
        ReportCsv::Table table;
    };
    QList<Job> jobs;
    jobs.append({ReportCsv::batchFileName(firstDay, lastDay),
                 {batchHeaders.mid(0, 5), m_batchModel->rows(), {0, 1, 2, 3, 4}, 4}});
    jobs.append({ReportCsv::taskFileName(batchCell(0), batchCell(1), batchCell(2), batchCell(3)),
                 {taskHeaders, m_taskModel->rows(), {0, 1, 2}, 2}});
    jobs.append({ReportCsv::logFileName(firstDay, lastDay),
                 {logHeaders, m_logModel->rows(), {0, 1, 2}, -1}});

    HomePaths::ensureDir(m_exportDir);
    const QString dir = m_exportDir;
    QStringList failed;
    QThread* worker = QThread::create([jobs, dir, &failed] {
        for (const Job& job : jobs) {
            if (ReportCsv::write(dir + job.name, job.table) == ReportCsv::WriteResult::Failed)
                failed << job.name;
        }
    });
    QEventLoop loop;
    connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    // The queued finished() reaches the loop even when the worker is already done.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker->wait();
    delete worker;

    m_progress->hide();
    if (failed.isEmpty()) {
        showMessage(savedText());
    } else {
        qDebug().noquote() << "\n Reports: cannot write" << failed.join(QStringLiteral(", "));
        QStringList names;
        for (const QString& name : failed)
            names << name.toHtmlEscaped();
        showMessage(failedText() + names.join(QStringLiteral("<br>")));
    }
}

void Reports::showMessage(const QString& text)
{
    if (m_messageHook) {
        m_messageHook(text);
        return;
    }
    m_warningBox->setText(text);
    m_warningBox->exec();
}
