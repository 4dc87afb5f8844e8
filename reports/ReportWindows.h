#pragma once

#include "reports/ReportTemplate.h"

#include <QDialog>
#include <memory>

class QAction;
class QLabel;
class QPrinter;
class QPrintPreviewWidget;
class QTreeWidget;

namespace corvane {

namespace report {
class Renderer;
}

// The report component's on-screen preview: the pages of a report with Print, Export to PDF,
// page and zoom controls. It takes the prepared renderer over; the pages are painted anew for
// every change of zoom or page.
class ReportPreview : public QDialog
{
    Q_OBJECT
public:
    ReportPreview(std::unique_ptr<report::Renderer> renderer, const QString& fileName,
                  bool usePrinterSettings, QWidget* parent = nullptr);
    ~ReportPreview() override;

    QPrintPreviewWidget* PreviewWidget = nullptr;
    QAction* PrintAction = nullptr;
    QAction* ExportAction = nullptr;
    QLabel* PageLabel = nullptr;

    int pageCount() const;
    int currentPage() const;
    // Writes the report into a PDF file (the Export to PDF command after its file dialog).
    bool exportPdf(const QString& path);

private:
    void print();
    void exportWithDialog();
    void updatePageLabel();

    std::unique_ptr<report::Renderer> m_renderer;
    std::unique_ptr<QPrinter> m_printer;
    QString m_fileName;
};

// Edit's window until the report designer comes: the template's page set-up, bands and elements
// shown read-only, with a note that the designer is not available. A missing file shows an
// empty report bearing the name.
class TemplateView : public QDialog
{
    Q_OBJECT
public:
    TemplateView(const QString& fileName, QWidget* parent = nullptr);

    QTreeWidget* Tree = nullptr;
    QLabel* Note = nullptr;
    QLabel* PageSetup = nullptr;

private:
    void fill(const report::ReportTemplate& report);
};

} // namespace corvane
