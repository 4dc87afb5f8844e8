#include "tools/LibraryImportDialog.h"

#include "data/DataError.h"
#include "exchange/LibraryImport.h"
#include "ui/MessageBox.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace corvane {

LibraryImportDialog::LibraryImportDialog(exchange::LibraryImport& import, const QString& fileName,
                                         QWidget* parent)
    : QDialog(parent), m_import(import)
{
    setObjectName(QStringLiteral("LibraryImportDialog"));
    setWindowTitle(QStringLiteral("Import CSV into the Tool Library"));
    setModal(true);

    SummaryLabel = new QLabel(this);
    SummaryLabel->setObjectName(QStringLiteral("SummaryLabel"));
    SummaryLabel->setWordWrap(true);
    SummaryLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    SummaryLabel->setText(
        QStringLiteral("%1\n%2. Columns are matched to the library's fields by their headers; "
                       "the rows are added after the library's tools.")
            .arg(QDir::toNativeSeparators(fileName), import.description()));

    const QList<exchange::LibraryImport::Column>& columns = import.columns();
    const int rows = std::min(import.rowCount(), PreviewRows);
    PreviewTable = new QTableWidget(rows, int(columns.size()), this);
    PreviewTable->setObjectName(QStringLiteral("PreviewTable"));
    PreviewTable->setAccessibleName(QStringLiteral("Preview of the first rows"));
    PreviewTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    PreviewTable->setWordWrap(false);
    const QColor left(130, 130, 130);
    for (int c = 0; c < columns.size(); ++c) {
        const exchange::LibraryImport::Column& column = columns[c];
        const QString target = column.field.isEmpty() ? QStringLiteral("(not imported)")
                                                      : QStringLiteral("→ %1").arg(column.field);
        auto* header = new QTableWidgetItem(column.header + QLatin1Char('\n') + target);
        header->setToolTip(column.field.isEmpty()
                               ? QStringLiteral("Not imported: %1").arg(column.note)
                               : QStringLiteral("Fills the field %1").arg(column.field));
        if (column.field.isEmpty()) header->setForeground(left);
        PreviewTable->setHorizontalHeaderItem(c, header);
        for (int r = 0; r < rows; ++r) {
            const exchange::CsvTable::Record& record = import.table().records[r];
            QString text = record.fields.value(c);
            auto* item =
                new QTableWidgetItem(text.replace(QLatin1String("\r\n"), QLatin1String(" ⏎ "))
                                         .replace(QLatin1Char('\n'), QLatin1String(" ⏎ ")));
            if (column.field.isEmpty()) item->setForeground(left);
            PreviewTable->setItem(r, c, item);
        }
    }
    for (int r = 0; r < rows; ++r) {
        auto* header = new QTableWidgetItem(QString::number(import.table().records[r].line));
        header->setToolTip(
            QStringLiteral("Line %1 of the file").arg(import.table().records[r].line));
        PreviewTable->setVerticalHeaderItem(r, header);
    }
    PreviewTable->verticalHeader()->setDefaultSectionSize(PreviewTable->fontMetrics().height() + 6);
    PreviewTable->resizeColumnsToContents();
    // Columns left out stay narrow, so the imported ones come into view.
    for (int c = 0; c < PreviewTable->columnCount(); ++c)
        PreviewTable->setColumnWidth(
            c, std::min(PreviewTable->columnWidth(c), columns[c].field.isEmpty() ? 110 : 220));

    ImportButton = new QPushButton(QStringLiteral("&Import"), this);
    ImportButton->setObjectName(QStringLiteral("ImportButton"));
    ImportButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    connect(ImportButton, &QPushButton::clicked, this, &LibraryImportDialog::ImportClick);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ImportButton);
    buttons->addWidget(CancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(SummaryLabel);
    layout->addWidget(PreviewTable, 1);
    layout->addLayout(buttons);
    resize(760, 380);
}

void LibraryImportDialog::ImportClick()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        m_added = m_import.run();
    } catch (const DataError& e) {
        m_failure = e.message();
    }
    QApplication::restoreOverrideCursor();
    if (!m_failure.isEmpty()) {
        ui::showMessage(this, m_failure + QStringLiteral("\nNothing was imported."));
        reject();
        return;
    }
    accept();
}

} // namespace corvane
