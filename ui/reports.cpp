#include "ui/reports.h"

#include "platform/homepaths.h"
#include "platform/removablemedia.h"
#include "storage/reportquery.h"
#include "storage/sqlitedatabase.h"
#include "ui/reportcsv.h"
#include "ui/reporttablemodel.h"
#include "ui_reports.h"
#include "widgets/touchdialogs.h"

#include <QApplication>
#include <QDebug>
#include <QEventLoop>
#include <QHeaderView>
#include <QLabel>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QStringListModel>
#include <QStyleFactory>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

Q_LOGGING_CATEGORY(lcReports, "line.reports")

namespace
{

// Column headers (also the CSV headers), in the language active when asked.
QStringList batchHeaders()
{
    return {Reports::tr("Дата\nначала"),     Reports::tr("Время\nначала"),
            Reports::tr("Дата\nзавершения"), Reports::tr("Время\nзавершения"),
            Reports::tr("Итого, кг"),        QStringLiteral("id")};
}
QStringList taskHeaders()
{
    return {Reports::tr("Дата\n"), Reports::tr("Время\n"), Reports::tr("Вес, кг\n")};
}
QStringList logHeaders()
{
    return {Reports::tr("Дата"), Reports::tr("Время"), Reports::tr("Событие")};
}
constexpr int batchIdColumn = 5;
constexpr int totalColumn = 4; // "Итого, кг"

// How often the progress bar shows the rows written.
constexpr int progressIntervalMs = 100;
// Rows of the event table the view is told about at a time (see
// ReportTableModel::setWindowRows); the window moves when the view reaches
// one of its ends.
constexpr int logWindowRows = 20000;
// Room added to a column's measured width, pixels.
constexpr int columnPadding = 8;
// Scroll bars of the tables, wide enough for a finger.
constexpr int touchScrollBarSize = 40;
// Size of the destination buttons: big enough for a finger.
constexpr int touchButtonWidth = 220;
constexpr int touchButtonHeight = 56;

// Fits the columns to the header texts and the rows on screen, with a little
// room beside the style's margins so that no header or cell is cut; the last
// shown column takes what is left (and is not widened). growOnly: a column
// is only widened (rows read late never narrow what the operator sees).
void fitColumns(QTableView* view, bool growOnly)
{
    QHeaderView* header = view->horizontalHeader();
    int last = header->count() - 1;
    while (last >= 0 && header->isSectionHidden(last))
        --last;
    if (!growOnly)
        view->resizeColumnsToContents(); // measures the rows on screen
    for (int c = 0; c < last; ++c) {
        if (header->isSectionHidden(c))
            continue;
        if (!growOnly) {
            header->resizeSection(c, header->sectionSize(c) + columnPadding);
            continue;
        }
        // (QTableView's measure of the rows on screen, public in its base)
        const int rowsWidth = static_cast<QAbstractItemView*>(view)->sizeHintForColumn(c);
        const int wanted = std::max(rowsWidth, header->sectionSizeHint(c)) + columnPadding;
        if (wanted > header->sectionSize(c))
            header->resizeSection(c, wanted);
    }
}

// Makes the last row current and brings it into view, as after every fill.
void showLastRow(QTableView* view, ReportTableModel* model)
{
    const int rows = model->rowCount();
    if (rows > 0) {
        const QModelIndex last = model->index(rows - 1, 0);
        view->setCurrentIndex(last);
        view->scrollTo(last);
    }
    fitColumns(view, false);
}

// The finger-sized scroll bars of the tables: grey arrow buttons at the
// ends, a grey handle on white.
QString touchScrollBars()
{
    return QStringLiteral(
               "QScrollBar:vertical { border: 1px solid grey; background: white; width: %1px; "
               "margin: %2px 0px %2px 0px; } "
               "QScrollBar:horizontal { border: 1px solid grey; background: white; height: %1px; "
               "margin: 0px %2px 0px %2px; } "
               "QScrollBar::handle { background: #b4b4b4; border: 1px solid grey; "
               "border-radius: 3px; } "
               "QScrollBar::handle:vertical { min-height: %1px; } "
               "QScrollBar::handle:horizontal { min-width: %1px; } "
               "QScrollBar::add-line, QScrollBar::sub-line { border: none; background: grey; "
               "subcontrol-origin: margin; } "
               "QScrollBar::add-line:vertical { height: %1px; subcontrol-position: bottom; } "
               "QScrollBar::sub-line:vertical { height: %1px; subcontrol-position: top; } "
               "QScrollBar::add-line:horizontal { width: %1px; subcontrol-position: right; } "
               "QScrollBar::sub-line:horizontal { width: %1px; subcontrol-position: left; } "
               "QScrollBar::up-arrow, QScrollBar::down-arrow, QScrollBar::left-arrow, "
               "QScrollBar::right-arrow { border: 2px solid #198C19; width: 5px; height: 5px; "
               "background: white; } "
               "QScrollBar::add-page, QScrollBar::sub-page { background: none; }")
        .arg(touchScrollBarSize)
        .arg(touchScrollBarSize + 1);
}

struct ExportJob {
    QString name;
    QStringList headers;
    bool history = false; // from the history database, else the event database
    ReportQuery::Range range;
    qint64 low = 1; // the range's id bounds when the window measured it
    qint64 high = 0;
    int columns = 0; // written columns: the first ones of the range
    int decimalComma = -1;
    // Rows between the bounds when the table holds the whole range, else -1
    // (then counted on the worker, only as far as the choice below needs).
    qint64 rows = -1;
    // Cells written instead of the stored ones: column shownColumn of the
    // rows of the ids in shown (the open periods' running totals); none when
    // shownColumn < 0.
    std::map<qint64, QByteArray> shown;
    int shownColumn = -1;

    qint64 span() const { return low <= high ? high - low + 1 : 0; }
};

// Whether the job's rows fill most ids between its bounds: then they are
// read along the table, else through the filter column's index.
bool denseJob(sqlite3* db, const ExportJob& job)
{
    const qint64 quarter = (job.span() + 3) / 4;
    qint64 rows = job.rows;
    if (rows < 0 &&
        ReportQuery::count(db, job.range, job.low, job.high, &rows, nullptr, quarter) != 0)
        return true; // the reading below reports the database's error
    return rows >= quarter;
}

// Streams one table from its own connection into its temporary file: the
// file, finished but not yet in place, or none when the range has no rows
// (*error empty) or on failure (*error set). `done` receives the position
// of the row written, in ids from the start of the whole export (base).
std::unique_ptr<ReportCsv::FileWriter> writeJob(sqlite3* db, const ExportJob& job,
                                                const QString& path, qint64 base,
                                                std::atomic<qint64>& done, QString* error)
{
    error->clear();
    ReportQuery::Reader reader;
    if (!reader.open(db, job.range, denseJob(db, job), error))
        return nullptr;
    // Opened at the first row: a range left without rows writes no file.
    std::unique_ptr<ReportCsv::FileWriter> writer;
    bool ok = true;
    const int rc = reader.stream(
        job.low - 1, job.high, [&](qint64 id, const char* const* cells, const int* sizes) {
            if (!writer) {
                writer = std::make_unique<ReportCsv::FileWriter>(path, job.decimalComma);
                if (!writer->open(job.headers))
                    return ok = false;
            }
            const auto shown = job.shown.find(id);
            if (shown != job.shown.end() && job.shownColumn >= 0 && job.shownColumn < job.columns) {
                std::vector<const char*> shownCells(cells, cells + job.columns);
                std::vector<int> shownSizes(sizes, sizes + job.columns);
                shownCells[size_t(job.shownColumn)] = shown->second.constData();
                shownSizes[size_t(job.shownColumn)] = int(shown->second.size());
                ok = writer->addRow(shownCells.data(), shownSizes.data(), job.columns);
            } else {
                ok = writer->addRow(cells, sizes, job.columns);
            }
            done.store(base + id - job.low + 1, std::memory_order_relaxed);
            return ok;
        });
    if (!ok) {
        *error = writer->errorString();
        return nullptr; // the partial file is dropped
    }
    if (rc != 0) {
        *error = ReportQuery::lastError(db);
        return nullptr;
    }
    if (writer && !writer->finish()) {
        *error = writer->errorString();
        return nullptr;
    }
    return writer;
}

// Puts the finished files of an export in place one after the other, in the
// order they were handed over, on a thread of its own: the disk syncs the
// earlier files while the worker writes the later ones.
// Thread: created, fed and finished by the export worker; its own thread
// only commits. Owns the files handed over until they are in place.
class Committer
{
public:
    Committer() : m_thread([this] { run(); }) {}
    ~Committer() { finish(); }
    Committer(const Committer&) = delete;
    Committer& operator=(const Committer&) = delete;

    void add(const QString& name, std::unique_ptr<ReportCsv::FileWriter> file)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_queue.emplace_back(name, std::move(file));
        }
        m_wake.notify_one();
    }
    // Waits until every file handed over is in place (or failed); the
    // files that failed, each with the reason.
    QStringList finish()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_closing = true;
        }
        m_wake.notify_one();
        if (m_thread.joinable())
            m_thread.join();
        return m_failed;
    }
    // The files put in place (after finish()).
    QStringList written() const { return m_written; }

private:
    void run()
    {
        for (;;) {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return m_closing || !m_queue.empty(); });
            if (m_queue.empty())
                return;
            auto [name, file] = std::move(m_queue.front());
            m_queue.pop_front();
            lock.unlock();
            if (!file->commit())
                m_failed << name + QStringLiteral(" (") + file->errorString() + QLatin1Char(')');
            else
                m_written << name;
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::pair<QString, std::unique_ptr<ReportCsv::FileWriter>>> m_queue;
    bool m_closing = false;
    QStringList m_failed; // only the committing thread writes these two before the join
    QStringList m_written;
    std::thread m_thread; // last: started once the members above exist
};

} // namespace

void Reports::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange && m_warningBox) {
        m_ui->retranslateUi(this);
        m_batchModel->setHeaders(batchHeaders());
        m_taskModel->setHeaders(taskHeaders());
        m_logModel->setHeaders(logHeaders());
        m_warningBox->setWindowTitle(tr("внимание"));
        m_infoBox->setWindowTitle(tr("экспорт (CSV)"));
        for (const OpenPeriodShown& open : std::as_const(m_openPeriods))
            m_batchModel->setShownText(open.row, totalColumn, runningTotalText(open.total));
        m_progress->setWindowTitle(tr("экспорт (CSV)"));
        fillDoserChoice();
    }
    QDialog::changeEvent(event);
}

Reports::Reports(SqliteDatabase* historyDb, SqliteDatabase* eventDb, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::ReportsUI>())
{
    m_ui->setupUi(this);
    setModal(true);
    setContextMenuPolicy(Qt::NoContextMenu);
    setFixedSize(1024, 600);

    if (historyDb && historyDb->isOpen()) {
        m_historyPath = historyDb->path();
        m_history = ReportQuery::openReader(m_historyPath);
        if (!m_history)
            qCDebug(lcReports).noquote() << "\n Reports: cannot open" << m_historyPath;
    }
    if (eventDb && eventDb->isOpen()) {
        m_eventsPath = eventDb->path();
        m_events = ReportQuery::openReader(m_eventsPath);
        if (!m_events)
            qCDebug(lcReports).noquote() << "\n Reports: cannot open" << m_eventsPath;
    }

    m_batchModel = new ReportTableModel(batchHeaders(), this);
    m_taskModel = new ReportTableModel(taskHeaders(), this);
    m_logModel = new ReportTableModel(logHeaders(), this);
    m_ui->batchTable->setModel(m_batchModel);
    m_ui->taskTable->setModel(m_taskModel);
    m_ui->logTable->setModel(m_logModel);
    m_logModel->setWindowRows(logWindowRows);
    // Rows whose first read failed (the file was locked) and were read later:
    // the columns measured without them get the room their texts need.
    for (QTableView* view : {m_ui->batchTable, m_ui->taskTable, m_ui->logTable})
        connect(static_cast<ReportTableModel*>(view->model()), &ReportTableModel::rowsRead, view,
                [view] { fitColumns(view, true); });
    // Both day lists show one model: filled with the whole list at once, and
    // read by the combo boxes only for the rows they draw.
    m_dayModel = new QStringListModel(this);
    m_ui->fromComboBox->setModel(m_dayModel);
    m_ui->toComboBox->setModel(m_dayModel);
    m_ui->batchTable->setColumnHidden(batchIdColumn, true);
    for (QTableView* view : {m_ui->batchTable, m_ui->taskTable, m_ui->logTable}) {
        // Headers have two lines; rows keep one fixed height, so a view over a
        // million rows never measures them.
        view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        // Column widths come from the rows on screen only (not a thousand
        // rows around them, each read from the database).
        view->verticalHeader()->setResizeContentsPrecision(0);
        view->horizontalHeader()->setResizeContentsPrecision(0);
        view->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
        // Columns take their contents' width; the last one takes what is left.
        view->horizontalHeader()->setStretchLastSection(true);
        // The headers in the rows' size, bold (as the style draws them), so
        // that the widths measured fit their texts.
        QFont headerFont = view->font();
        headerFont.setBold(true);
        view->horizontalHeader()->setFont(headerFont);
        view->verticalHeader()->setFont(view->font());
        view->setStyleSheet(touchScrollBars());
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
    TouchDialogs::prepare(m_progress);
    m_progress->hide();

    m_warningBox =
        TouchDialogs::makeMessageBox(this, QMessageBox::Warning, tr("внимание"),
                                     QStringLiteral("OK"), QMessageBox::AcceptRole);
    m_warningBox->setTextFormat(Qt::RichText);
    m_infoBox = TouchDialogs::makeMessageBox(this, QMessageBox::Information, tr("экспорт (CSV)"),
                                             QStringLiteral("OK"), QMessageBox::AcceptRole);
    m_infoBox->setTextFormat(Qt::RichText);

    m_exportDir = HomePaths::exportDir();
    HomePaths::ensureDir(m_exportDir);

    connect(m_ui->batchTable, &QTableView::clicked, this,
            [this](const QModelIndex& index) { newBatchSelected(index.row(), index.column()); });
    connect(m_ui->fromComboBox, &QComboBox::activated, this, &Reports::selectedNewDateRange);
    connect(m_ui->toComboBox, &QComboBox::activated, this, &Reports::selectedNewDateRange);
    connect(m_ui->updateDataButton, &QPushButton::clicked, this, &Reports::updateData);
    connect(m_ui->exportDataButton, &QPushButton::clicked, this, &Reports::exportDataToCsv);
    connect(m_ui->closeButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ui->logTable->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &Reports::slideLogWindow);
    connect(m_ui->doserComboBox, &QComboBox::activated, this, &Reports::chooseDoser);
    m_volumeProvider = &ExportVolumes::mounted;
    m_volumeActions = {&RemovableMedia::syncVolume, &RemovableMedia::eject, nullptr};
}

Reports::~Reports()
{
    // The table models (children, destroyed after this body) still hold
    // prepared statements on both connections: sqlite3_close would refuse
    // with SQLITE_BUSY and leave them open for good; the _v2 close ends each
    // connection once its last statement is finalized.
    ReportQuery::closeReader(m_history);
    ReportQuery::closeReader(m_events);
}

void Reports::setDosers(const QStringList& doserIds, std::function<QString(int)> doserName)
{
    m_doserIds = doserIds;
    m_doserName = std::move(doserName);
    if (!m_doserIds.contains(m_doserId))
        m_doserId.clear();
    const bool choice = m_doserIds.size() > 1;
    if (choice != m_ui->doserComboBox->isVisibleTo(this)) {
        // The choice sits in the headline of the tables, which make room.
        const int shift =
            m_ui->doserComboBox->geometry().bottom() + 2 - m_ui->batchTable->geometry().top();
        for (QTableView* view : {m_ui->batchTable, m_ui->taskTable}) {
            QRect g = view->geometry();
            g.setTop(g.top() + (choice ? shift : -m_doserChoiceShift));
            view->setGeometry(g);
        }
        m_doserChoiceShift = choice ? shift : 0;
        m_ui->doserComboBox->setVisible(choice);
    }
    fillDoserChoice();
    if (isVisible())
        fillBatchTable();
}

void Reports::fillDoserChoice()
{
    QComboBox* box = m_ui->doserComboBox;
    box->clear();
    if (m_doserIds.size() <= 1)
        return;
    box->addItem(wholeLineText());
    for (int k = 0; k < m_doserIds.size(); ++k)
        box->addItem(m_doserName ? m_doserName(k) : m_doserIds.at(k));
    box->setCurrentIndex(int(m_doserIds.indexOf(m_doserId)) + 1);
}

void Reports::chooseDoser(int index)
{
    m_doserId = index >= 1 ? m_doserIds.value(index - 1) : QString();
    fillBatchTable();
}

QStringList Reports::currentDays() const
{
    int a = m_ui->fromComboBox->currentIndex();
    int b = m_ui->toComboBox->currentIndex();
    if (a > b)
        std::swap(a, b);
    if (a < 0 || a >= m_days.size())
        return QStringList();
    return m_days.mid(a, b - a + 1);
}

void Reports::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        updateData();
}

void Reports::updateData()
{
    m_days.clear();
    if (m_events) {
        QString error;
        if (ReportQuery::dayList(m_events, &m_days, &error) != 0) {
            qCDebug(lcReports).noquote() << QString::fromLatin1(ReportQuery::dayListError) + error;
            m_days.clear();
        }
    }
    m_dayModel->setStringList(m_days);
    if (m_events) {
        m_ui->fromComboBox->setCurrentIndex(m_days.isEmpty() ? -1 : 0);
        m_ui->toComboBox->setCurrentIndex(int(m_days.size()) - 1);
    }
    fillBatchTable();
}

void Reports::selectedNewDateRange()
{
    fillBatchTable();
}

void Reports::fillBatchTable()
{
    m_batchModel->clear();
    m_openPeriods.clear();
    quint64 batchId = 0;
    if (m_history) {
        QString error;
        if (m_batchModel->setRange(m_history, ReportQuery::batchRange(currentDays(), m_doserId),
                                   &error) != 0)
            qCDebug(lcReports).noquote() << QString::fromLatin1(ReportQuery::batchError) + error;
        m_ui->batchTable->setColumnHidden(batchIdColumn, true);
        showLastRow(m_ui->batchTable, m_batchModel);
        const int n = m_batchModel->rowCount();
        if (n > 0)
            batchId = m_batchModel->storedText(n - 1, batchIdColumn).toULongLong();
        // The open periods are the latest rows: one for a doser, one per
        // doser for the whole line (a new period opens them all at once).
        const int dosers = m_doserId.isEmpty() ? std::max(1, int(m_doserIds.size())) : 1;
        for (int row = std::max(0, n - dosers); row < n; ++row)
            showOpenPeriodTotal(row, m_batchModel->storedText(row, batchIdColumn).toULongLong());
    }
    fillTaskAndLogTables(batchId);
}

// The period still open (the latest, without an end) has no stored total
// yet: its running total, the doses logged so far, is shown instead.
void Reports::showOpenPeriodTotal(int row, quint64 batchId)
{
    if (!m_batchModel->storedText(row, 2).isEmpty() ||
        !m_batchModel->storedText(row, totalColumn).isEmpty())
        return;
    double total = 0;
    int digits = 0;
    QString error;
    if (ReportQuery::openPeriodTotal(m_history, batchId, &total, &digits, &error) != 0) {
        qCDebug(lcReports).noquote() << QString::fromLatin1(ReportQuery::batchError) + error;
        return;
    }
    const QString text = QString::number(total, 'f', std::clamp(digits, 0, 3));
    m_openPeriods.append({batchId, row, text});
    m_batchModel->setShownText(row, totalColumn, runningTotalText(text));
    m_ui->batchTable->resizeColumnToContents(totalColumn);
}

void Reports::newBatchSelected(int row, int /*column*/)
{
    fillTaskAndLogTables(m_batchModel->storedText(row, batchIdColumn).toULongLong());
}

void Reports::fillTaskAndLogTables(quint64 batchId)
{
    m_taskModel->clear();
    m_logModel->clear();
    if (m_history) {
        QString error;
        if (m_taskModel->setRange(m_history, ReportQuery::taskRange(batchId), &error) != 0)
            qCDebug(lcReports).noquote() << QString::fromLatin1(ReportQuery::taskError) + error;
        showLastRow(m_ui->taskTable, m_taskModel);
    }
    if (m_events) {
        int a = m_ui->fromComboBox->currentIndex();
        int b = m_ui->toComboBox->currentIndex();
        if (a > b)
            std::swap(a, b);
        QString error;
        if (m_logModel->setRange(m_events, ReportQuery::logRange(m_days, a, b), &error) != 0)
            qCDebug(lcReports).noquote() << QString::fromLatin1(ReportQuery::logError) + error;
        showLastRow(m_ui->logTable, m_logModel);
    }
}

// The event view reached an end of its window: move the window by half, and
// keep the rows on screen where they are.
void Reports::slideLogWindow(int value)
{
    QScrollBar* bar = m_ui->logTable->verticalScrollBar();
    const bool back = value == bar->minimum();
    if (!back && value != bar->maximum())
        return;
    const int top = std::max(0, m_ui->logTable->rowAt(0));
    const int moved = m_logModel->slide(back);
    if (moved == 0)
        return;
    const int row = back ? top + moved : top - moved;
    if (row >= 0 && row < m_logModel->rowCount())
        m_ui->logTable->scrollTo(m_logModel->index(row, 0), QAbstractItemView::PositionAtTop);
}

int Reports::askDestination(const QStringList& choices)
{
    if (m_destinationHook)
        return m_destinationHook(choices);
    QMessageBox box(this);
    box.setWindowTitle(tr("экспорт (CSV)"));
    box.setIcon(QMessageBox::Question);
    box.setText(destinationQuestion());
    QList<QAbstractButton*> buttons;
    for (const QString& text : choices) {
        QPushButton* b = box.addButton(text, QMessageBox::AcceptRole);
        b->setMinimumSize(touchButtonWidth, touchButtonHeight);
        buttons << b;
    }
    QPushButton* cancel = box.addButton(cancelText(), QMessageBox::RejectRole);
    cancel->setMinimumSize(touchButtonWidth / 2, touchButtonHeight);
    box.setEscapeButton(cancel);
    TouchDialogs::prepare(&box);
    box.exec();
    return int(buttons.indexOf(box.clickedButton()));
}

QString Reports::chooseDestination()
{
    m_chosenVolume.clear();
    const QList<ExportVolume> volumes =
        m_volumeProvider ? m_volumeProvider() : QList<ExportVolume>();
    if (volumes.isEmpty())
        return m_exportDir;
    QStringList choices{stationChoiceText()};
    for (const ExportVolume& v : volumes)
        choices << QStringLiteral("USB: ") + (v.name.isEmpty() ? v.rootPath : v.name);
    const int chosen = askDestination(choices);
    if (chosen <= 0 || chosen > volumes.size())
        return chosen == 0 ? m_exportDir : QString();
    const ExportVolume& v = volumes.at(chosen - 1);
    const QString folder =
        QDir(v.rootPath).filePath(ExportVolumes::stationFolderName()) + QLatin1Char('/');
    if (v.readOnly) {
        showMessage(readOnlyText() + QDir::toNativeSeparators(v.rootPath).toHtmlEscaped());
        return QString();
    }
    if (!HomePaths::ensureDir(folder)) {
        showMessage(noFolderText() + QDir::toNativeSeparators(folder).toHtmlEscaped());
        return QString();
    }
    m_chosenVolume = v.rootPath;
    return folder;
}

void Reports::exportDataToCsv()
{
    if (m_progress->isVisible())
        return; // an export is already running (nested event loop)
    const QString dir = chooseDestination();
    if (dir.isEmpty())
        return;
    if (dir == m_exportDir && !HomePaths::ensureDir(m_exportDir)) {
        showMessage(noFolderText() + QDir::toNativeSeparators(m_exportDir).toHtmlEscaped());
        return;
    }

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

    // The rows shown are the rows written: the same ranges and bounds.
    QList<ExportJob> jobs;
    auto job = [](const QString& name, const QStringList& headers, bool history,
                  const ReportTableModel* model, int columns, int decimalComma) {
        ExportJob j{name,           headers,           history,
                    model->range(), model->rangeLow(), model->rangeHigh(),
                    columns,        decimalComma};
        if (model->rowCount() == 0)
            j.high = j.low - 1; // nothing shown, nothing written
        else if (model->isWhole())
            j.rows = model->rowCount();
        return j;
    };
    // An earlier export of the same range stays: the names get a number.
    QStringList names{
        ReportCsv::batchFileName(firstDay, lastDay),
        ReportCsv::taskFileName(batchCell(0), batchCell(1), batchCell(2), batchCell(3)),
        ReportCsv::logFileName(firstDay, lastDay)};
    // A doser's export: its periods and the doses of one of them carry its
    // name; the whole line's keep the names they always had.
    if (!m_doserId.isEmpty()) {
        const int k = int(m_doserIds.indexOf(m_doserId));
        const QString doser = m_doserName ? m_doserName(k) : m_doserId;
        names[0] = ReportCsv::withDoser(names.at(0), doser);
        names[1] = ReportCsv::withDoser(names.at(1), doser);
    }
    const int number = ReportCsv::freeNumber(dir, names);
    for (QString& name : names)
        name = ReportCsv::numberedName(name, number);
    jobs.append(job(names.at(0), batchHeaders().mid(0, 5), true, m_batchModel, 5, totalColumn));
    jobs.last().shownColumn = totalColumn;
    for (const OpenPeriodShown& open : std::as_const(m_openPeriods))
        jobs.last().shown[qint64(open.id)] = open.total.toUtf8();
    jobs.append(job(names.at(1), taskHeaders(), true, m_taskModel, 3, 2));
    jobs.append(job(names.at(2), logHeaders(), false, m_logModel, 3, -1));

    m_progressBar->setRange(0, 0);
    m_progressLabel->setText(tr(" экспорт (CSV) "));
    m_progress->setWindowTitle(tr("экспорт (CSV)"));
    m_progress->show();

    // Progress in ids: the rows of each range lie between its bounds.
    qint64 total = 0;
    for (const ExportJob& j : jobs)
        total += j.span();
    std::atomic<qint64> done{0};
    QStringList failed;
    QStringList written;
    const QString historyPath = m_historyPath;
    const QString eventsPath = m_eventsPath;
    QThread* worker = QThread::create([&jobs, &dir, &failed, &written, &done, historyPath,
                                       eventsPath] {
        // Each connection serves only this thread: no locking per call.
        sqlite3* history =
            historyPath.isEmpty() ? nullptr : ReportQuery::openReader(historyPath, true);
        sqlite3* events =
            eventsPath.isEmpty() ? nullptr : ReportQuery::openReader(eventsPath, true);
        Committer committer;
        qint64 base = 0;
        for (const ExportJob& job : jobs) {
            if (job.span() == 0)
                continue;
            sqlite3* db = job.history ? history : events;
            QString error;
            std::unique_ptr<ReportCsv::FileWriter> file;
            if (db)
                file = writeJob(db, job, dir + job.name, base, done, &error);
            else
                error = QStringLiteral("cannot open ") + (job.history ? historyPath : eventsPath);
            if (file)
                committer.add(job.name, std::move(file));
            else if (!error.isEmpty())
                failed << job.name + QStringLiteral(" (") + error + QLatin1Char(')');
            base += job.span();
            done.store(base, std::memory_order_relaxed);
        }
        failed << committer.finish();
        written = committer.written();
        ReportQuery::closeReader(history);
        ReportQuery::closeReader(events);
    });
    // How far the export got; the bar stays busy until the first tick.
    QTimer progressTimer;
    progressTimer.setInterval(progressIntervalMs);
    connect(&progressTimer, &QTimer::timeout, this, [this, &done, total] {
        if (total == 0)
            return;
        const qint64 scale = total / 1000000 + 1;
        m_progressBar->setRange(0, int(total / scale));
        m_progressBar->setValue(int(done.load(std::memory_order_relaxed) / scale));
    });
    QEventLoop loop;
    connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    progressTimer.start();
    // The queued finished() reaches the loop even when the worker is already done.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker->wait();
    delete worker;
    progressTimer.stop();
    // The files are in place: the rest of what the stick needs (folder
    // entries, allocation table) goes to it before it is offered for pulling.
    if (!m_chosenVolume.isEmpty() && m_volumeActions.sync) {
        QString error;
        const auto sync = m_volumeActions.sync;
        if (!runOnWorker([&] { return sync(dir, &error); }))
            failed << syncFailedText() + error;
    }

    m_progress->hide();
    const QString saved = savedText() + whereText(dir) + filesText(written);
    if (failed.isEmpty() && !m_chosenVolume.isEmpty()) {
        if (askEject(saved))
            ejectVolume(m_chosenVolume);
    } else if (failed.isEmpty()) {
        showMessage(saved, QMessageBox::Information);
    } else {
        qCWarning(lcReports).noquote() << "cannot write" << failed.join(QStringLiteral(", "));
        QStringList names;
        for (const QString& name : failed)
            names << name.toHtmlEscaped();
        showMessage(failedText() + names.join(QStringLiteral("<br>")));
    }
}

bool Reports::askEject(const QString& text)
{
    if (m_volumeActions.askEject)
        return m_volumeActions.askEject(text);
    if (m_messageHook) {
        m_messageHook(text);
        return false;
    }
    QMessageBox box(this);
    box.setWindowTitle(tr("экспорт (CSV)"));
    box.setIcon(QMessageBox::Information);
    box.setText(text);
    box.setInformativeText(ejectAdviceText());
    QPushButton* eject = box.addButton(ejectButtonText(), QMessageBox::AcceptRole);
    eject->setMinimumSize(touchButtonWidth, touchButtonHeight);
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::RejectRole);
    ok->setMinimumSize(touchButtonWidth / 2, touchButtonHeight);
    box.setEscapeButton(ok);
    TouchDialogs::prepare(&box);
    box.exec();
    return box.clickedButton() == eject;
}

// Runs work on a thread of its own; the window stays drawn (and takes no
// input) until it returns.
bool Reports::runOnWorker(const std::function<bool()>& work)
{
    bool result = false;
    QThread* worker = QThread::create([&result, &work] { result = work(); });
    QEventLoop loop;
    connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker->wait();
    delete worker;
    return result;
}

// The unmount waits for the stick.
void Reports::ejectVolume(const QString& mountPoint)
{
    if (!m_volumeActions.eject)
        return;
    QString error;
    const auto eject = m_volumeActions.eject;
    m_progressLabel->setText(QLatin1Char(' ') + ejectButtonText() + QLatin1Char(' '));
    m_progressBar->setRange(0, 0);
    m_progress->show();
    const bool ok = runOnWorker([&] { return eject(mountPoint, &error); });
    m_progress->hide();
    if (ok) {
        showMessage(ejectedText(), QMessageBox::Information);
    } else {
        qCWarning(lcReports).noquote() << "cannot eject" << mountPoint << ":" << error;
        showMessage(ejectFailedText() + error.toHtmlEscaped());
    }
}

void Reports::showMessage(const QString& text, QMessageBox::Icon icon)
{
    if (m_messageHook) {
        m_messageHook(text);
        return;
    }
    QMessageBox* box = icon == QMessageBox::Information ? m_infoBox : m_warningBox;
    box->setText(text);
    box->exec();
}
