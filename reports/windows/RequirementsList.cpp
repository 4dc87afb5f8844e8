#include "reports/windows/RequirementsList.h"

#include "data/Field.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QProgressDialog>
#include <algorithm>
#include <numeric>
#include <optional>

namespace corvane {

namespace {

// The Programs fields of the first five columns; the sixth is the key.
const char* const ColumnFields[] = {"P_PART_NUMBER", "P_OPERATION", "P_FIXTURE", "P_FILE_NAME",
                                    "P_NUM_PARTS"};

// What the columns hold, for screen readers and tool tips (the headers carry no text).
const char* const ColumnNames[] = {"Part number",  "Operation",       "Fixture",
                                   "NC file name", "Number of parts", "Tool list ID"};

// Widths of the first four columns; the last two keep the header's default.
constexpr int ColumnWidths[] = {100, 60, 80, 80};

std::optional<double> numberOf(const QString& text)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

// How many characters at the start of `s` are digits (or, with `digits` false, are not).
qsizetype runLength(QStringView s, bool digits)
{
    qsizetype n = 0;
    while (n < s.size() && s[n].isDigit() == digits)
        ++n;
    return n;
}

// Texts in their natural order: runs of digits compare as numbers, the rest without regard to
// letter case, so "op 9" comes before "op 10" and "a-10" after "A-9".
int naturalCompare(QStringView a, QStringView b)
{
    while (!a.isEmpty() && !b.isEmpty()) {
        const bool digits = a.front().isDigit() && b.front().isDigit();
        QStringView x = a.first(runLength(a, digits));
        QStringView y = b.first(runLength(b, digits));
        a = a.sliced(x.size());
        b = b.sliced(y.size());
        int c = 0;
        if (digits) {
            // Without leading zeros, the longer run is the larger number.
            while (x.size() > 1 && x.front() == u'0')
                x = x.sliced(1);
            while (y.size() > 1 && y.front() == u'0')
                y = y.sliced(1);
            c = x.size() != y.size() ? (x.size() < y.size() ? -1 : 1) : x.compare(y);
        } else {
            c = x.compare(y, Qt::CaseInsensitive);
        }
        if (c != 0) return c;
    }
    return int(!a.isEmpty()) - int(!b.isEmpty());
}

class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

// ---- the model ----

RequirementsListModel::RequirementsListModel(ProgramListView& programs, QObject* parent)
    : QAbstractTableModel(parent), m_programs(programs)
{
}

void RequirementsListModel::fill()
{
    beginResetModel();
    const int count = m_programs.recordCount();
    m_ids.resize(count);
    for (int i = 0; i < count; ++i)
        m_ids[i] = m_programs.keyAt(i);
    m_order.resize(count);
    std::iota(m_order.begin(), m_order.end(), 0);
    m_ticked.fill(false, count);
    m_texts.clear();
    m_texts.resize(count);
    m_sortColumn = -1;
    m_sortOrder = Qt::AscendingOrder;
    endResetModel();
}

const QStringList& RequirementsListModel::rowTexts(int position) const
{
    QStringList& texts = m_texts[position];
    if (texts.isEmpty()) {
        texts.reserve(ColumnCount);
        for (const char* name : ColumnFields) {
            const int field = m_programs.fieldIndex(QLatin1String(name));
            const QVariant v = field < 0 ? QVariant() : m_programs.displayValue(position, field);
            texts.append(convert::toText(v, field < 0 ? schema::Kind::Text
                                                      : m_programs.fieldInfo(field).kind)
                             .trimmed());
        }
        texts.append(QString::number(m_ids[position]));
    }
    return texts;
}

bool RequirementsListModel::readAll(const Progress& progress) const
{
    QVector<int> unread;
    for (int i = 0; i < m_texts.size(); ++i)
        if (m_texts[i].isEmpty()) unread.append(i);
    constexpr int Step = 500;
    for (int n = 0; n < unread.size(); ++n) {
        if (progress && n % Step == 0 && !progress(n, int(unread.size()))) return false;
        rowTexts(unread[n]);
    }
    if (progress && !unread.isEmpty()) progress(int(unread.size()), int(unread.size()));
    return true;
}

int RequirementsListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_order.size());
}

int RequirementsListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString RequirementsListModel::text(int row, int column) const
{
    if (row < 0 || row >= m_order.size() || column < 0 || column >= ColumnCount) return {};
    return rowTexts(m_order[row]).at(column);
}

qint64 RequirementsListModel::listId(int row) const
{
    return m_ids.at(m_order.at(row));
}

bool RequirementsListModel::isTicked(int row) const
{
    return m_ticked.at(m_order.at(row));
}

void RequirementsListModel::setTicked(int row, bool ticked)
{
    bool& tick = m_ticked[m_order.at(row)];
    if (tick == ticked) return;
    tick = ticked;
    const QModelIndex cell = index(row, PartNumber);
    emit dataChanged(cell, cell, {Qt::CheckStateRole});
}

QList<int> RequirementsListModel::tickedRows() const
{
    QList<int> rows;
    for (int row = 0; row < m_order.size(); ++row)
        if (m_ticked[m_order[row]]) rows.append(row);
    return rows;
}

QVariant RequirementsListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_order.size()) return {};
    switch (role) {
    case Qt::DisplayRole:
        return text(index.row(), index.column());
    case Qt::CheckStateRole:
        if (index.column() == PartNumber)
            return isTicked(index.row()) ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole:
        if (index.column() >= NumParts) return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

bool RequirementsListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::CheckStateRole || index.column() != PartNumber)
        return false;
    setTicked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags RequirementsListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == PartNumber) f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant RequirementsListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount) return {};
    switch (role) {
    case Qt::DisplayRole:
        return QString();
    case Qt::AccessibleTextRole:
    case Qt::ToolTipRole:
        return QString::fromLatin1(ColumnNames[section]);
    case Qt::TextAlignmentRole:
        return int(section >= NumParts ? Qt::AlignRight | Qt::AlignVCenter
                                       : Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

void RequirementsListModel::sortBy(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= ColumnCount) return;
    WaitCursor wait;
    readAll();
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    QVector<int> positionsBefore;
    positionsBefore.reserve(before.size());
    for (const QModelIndex& i : before)
        positionsBefore.append(m_order.at(i.row()));

    const bool numeric = column == NumParts || column == ListId;
    if (numeric) {
        QVector<std::optional<double>> keys(m_texts.size());
        for (int p = 0; p < m_texts.size(); ++p)
            keys[p] = column == ListId ? std::optional<double>(double(m_ids[p]))
                                       : numberOf(m_texts[p].at(column));
        std::stable_sort(m_order.begin(), m_order.end(), [&](int a, int b) {
            return order == Qt::AscendingOrder ? keys[a] < keys[b] : keys[b] < keys[a];
        });
    } else {
        std::stable_sort(m_order.begin(), m_order.end(), [&](int a, int b) {
            const int c = naturalCompare(m_texts[a].at(column), m_texts[b].at(column));
            return order == Qt::AscendingOrder ? c < 0 : c > 0;
        });
    }
    m_sortColumn = column;
    m_sortOrder = order;

    QVector<int> rowOf(m_order.size());
    for (int row = 0; row < m_order.size(); ++row)
        rowOf[m_order[row]] = row;
    QModelIndexList after;
    after.reserve(before.size());
    for (int i = 0; i < before.size(); ++i)
        after.append(index(rowOf[positionsBefore[i]], before[i].column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// ---- the control ----

RequirementsListView::RequirementsListView(QWidget* parent) : QTableView(parent)
{
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setShowGrid(true);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    QHeaderView* header = horizontalHeader();
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setSortIndicatorShown(false);
    connect(header, &QHeaderView::sectionClicked, this, &RequirementsListView::headerClicked);
}

void RequirementsListView::setListModel(RequirementsListModel* model)
{
    m_model = model;
    setModel(model);
    for (int c = 0; c < int(std::size(ColumnWidths)); ++c)
        setColumnWidth(c, ColumnWidths[c]);
}

void RequirementsListView::headerClicked(int column)
{
    if (!m_model) return;
    const Qt::SortOrder order =
        m_model->sortColumn() == column && m_model->sortOrder() == Qt::AscendingOrder
            ? Qt::DescendingOrder
            : Qt::AscendingOrder;
    // Sorting needs the texts of every row; in a large shop reading them takes a while.
    {
        QProgressDialog progress(QStringLiteral("Reading the tool lists..."),
                                 QStringLiteral("Cancel"), 0, 0, this);
        progress.setObjectName(QStringLiteral("SortProgress"));
        progress.setWindowTitle(QStringLiteral("Sorting"));
        progress.setWindowModality(Qt::WindowModal);
        progress.setMinimumDuration(500);
        const bool read = m_model->readAll([&progress](int done, int total) {
            progress.setMaximum(total);
            progress.setValue(done);
            return !progress.wasCanceled();
        });
        if (!read) return; // the order stays as it was
    }
    m_model->sortBy(column, order);
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setSortIndicator(column, order);
}

void RequirementsListView::keyPressEvent(QKeyEvent* event)
{
    if (m_model && event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier &&
        currentIndex().isValid()) {
        const int row = currentIndex().row();
        m_model->setTicked(row, !m_model->isTicked(row));
        return;
    }
    QTableView::keyPressEvent(event);
}

} // namespace corvane
