#pragma once

// reports/preview/: the on-screen preview of a rendered report, with its Print and Export to
// PDF commands. It uses the report engine (reports/), ui/ for its dialogs and messages, and
// data/ below them; the report component and the designer open it, and it knows neither.

#include "reports/ReportTemplate.h"

#include <QDialog>
#include <memory>

class QAction;
class QLabel;
class QPrinter;
class QPrintPreviewWidget;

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

protected:
    void showEvent(QShowEvent* event) override;

private:
    // 900 × 900 where the screen has room, smaller where it has not; the frame on the screen.
    void fitToScreen();
    void keepOnScreen();
    void print();
    void exportWithDialog();
    void updatePageLabel();

    std::unique_ptr<report::Renderer> m_renderer;
    std::unique_ptr<QPrinter> m_printer;
    QString m_fileName;
    bool m_keptOnScreen = false;
};

} // namespace corvane
