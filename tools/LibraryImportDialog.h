#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;

namespace corvane {

namespace exchange {
class LibraryImport;
}

// The preview of a CSV import into the tool library: the file's encoding, delimiter and number
// of rows, its first rows under its headers, and for each column the library field it fills or
// why it is left out. "&Import" adds the rows (all of them, or none when one does not convert)
// and closes the dialog; "Cancel" leaves the library as it is.
class LibraryImportDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int PreviewRows = 10;

    LibraryImportDialog(exchange::LibraryImport& import, const QString& fileName,
                        QWidget* parent = nullptr);

    // The rows added by Import; 0 until then.
    int added() const { return m_added; }
    // Why Import failed (nothing was written); empty when it did not.
    const QString& failure() const { return m_failure; }

    // Runs the import: the dialog is accepted when the rows were added; a failure is shown in the
    // message box and the dialog rejected.
    void ImportClick();

    QLabel* SummaryLabel = nullptr;
    QTableWidget* PreviewTable = nullptr;
    QPushButton* ImportButton = nullptr;
    QPushButton* CancelButton = nullptr;

private:
    exchange::LibraryImport& m_import;
    int m_added = 0;
    QString m_failure;
};

} // namespace corvane
