#include "reports/ReportWindows.h"

#include "reports/ReportRenderer.h"
#include "ui/MessageBox.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace corvane {

using namespace report;

// ---- preview ----

ReportPreview::ReportPreview(std::unique_ptr<Renderer> renderer, const QString& fileName,
                             bool usePrinterSettings, QWidget* parent)
    : QDialog(parent, Qt::Window), m_renderer(std::move(renderer)),
      m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution)), m_fileName(fileName)
{
    setObjectName(QStringLiteral("ReportPreview"));
    const QString title = m_renderer->reportTemplate().title;
    setWindowTitle(QStringLiteral("Preview - %1")
                       .arg(title.isEmpty() ? QFileInfo(fileName).fileName() : title));
    resize(900, 900);

    m_printer->setFullPage(true);
    if (!usePrinterSettings) m_renderer->setUpDevice(*m_printer);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("PreviewToolBar"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    column->addWidget(bar);

    PreviewWidget = new QPrintPreviewWidget(m_printer.get(), this);
    PreviewWidget->setObjectName(QStringLiteral("PreviewWidget"));
    PreviewWidget->setAccessibleName(QStringLiteral("Report pages"));
    column->addWidget(PreviewWidget, 1);
    connect(PreviewWidget, &QPrintPreviewWidget::paintRequested, this,
            [this](QPrinter* printer) { m_renderer->render(*printer); });
    connect(PreviewWidget, &QPrintPreviewWidget::previewChanged, this,
            &ReportPreview::updatePageLabel);

    const auto action = [this, bar](const QString& text, const QString& name,
                                    const QKeySequence& key = {}) {
        QAction* a = bar->addAction(text);
        a->setObjectName(name);
        a->setToolTip(QString(text).remove(QLatin1Char('&')));
        if (!key.isEmpty()) a->setShortcut(key);
        return a;
    };
    PrintAction =
        action(QStringLiteral("&Print..."), QStringLiteral("PrintAction"), QKeySequence::Print);
    ExportAction = action(QStringLiteral("&Export to PDF..."), QStringLiteral("ExportAction"),
                          QKeySequence::SaveAs);
    bar->addSeparator();
    QAction* first = action(QStringLiteral("First"), QStringLiteral("FirstPageAction"),
                            QKeySequence(Qt::CTRL | Qt::Key_Home));
    QAction* previous = action(QStringLiteral("Previous"), QStringLiteral("PreviousPageAction"),
                               QKeySequence(Qt::Key_PageUp));
    PageLabel = new QLabel(bar);
    PageLabel->setObjectName(QStringLiteral("PageLabel"));
    PageLabel->setContentsMargins(8, 0, 8, 0);
    bar->addWidget(PageLabel);
    QAction* next = action(QStringLiteral("Next"), QStringLiteral("NextPageAction"),
                           QKeySequence(Qt::Key_PageDown));
    QAction* last = action(QStringLiteral("Last"), QStringLiteral("LastPageAction"),
                           QKeySequence(Qt::CTRL | Qt::Key_End));
    bar->addSeparator();
    QAction* zoomIn =
        action(QStringLiteral("Zoom In"), QStringLiteral("ZoomInAction"), QKeySequence::ZoomIn);
    QAction* zoomOut =
        action(QStringLiteral("Zoom Out"), QStringLiteral("ZoomOutAction"), QKeySequence::ZoomOut);
    QAction* fitWidth = action(QStringLiteral("Fit Width"), QStringLiteral("FitWidthAction"));
    QAction* wholePage = action(QStringLiteral("Whole Page"), QStringLiteral("WholePageAction"));
    bar->addSeparator();
    QAction* close = action(QStringLiteral("&Close"), QStringLiteral("CloseAction"));

    connect(PrintAction, &QAction::triggered, this, &ReportPreview::print);
    connect(ExportAction, &QAction::triggered, this, &ReportPreview::exportWithDialog);
    connect(first, &QAction::triggered, this, [this] { PreviewWidget->setCurrentPage(1); });
    connect(previous, &QAction::triggered, this,
            [this] { PreviewWidget->setCurrentPage(PreviewWidget->currentPage() - 1); });
    connect(next, &QAction::triggered, this,
            [this] { PreviewWidget->setCurrentPage(PreviewWidget->currentPage() + 1); });
    connect(last, &QAction::triggered, this,
            [this] { PreviewWidget->setCurrentPage(PreviewWidget->pageCount()); });
    connect(zoomIn, &QAction::triggered, this, [this] { PreviewWidget->zoomIn(); });
    connect(zoomOut, &QAction::triggered, this, [this] { PreviewWidget->zoomOut(); });
    connect(fitWidth, &QAction::triggered, this, [this] { PreviewWidget->fitToWidth(); });
    connect(wholePage, &QAction::triggered, this, [this] { PreviewWidget->fitInView(); });
    connect(close, &QAction::triggered, this, &QDialog::reject);
    connect(PreviewWidget, &QPrintPreviewWidget::previewChanged, this, [this] {
        // Keep the label in step while the user scrolls through the pages.
        updatePageLabel();
    });
    PreviewWidget->fitToWidth();
    PreviewWidget->updatePreview();
    updatePageLabel();
}

ReportPreview::~ReportPreview() = default;

int ReportPreview::pageCount() const
{
    return PreviewWidget->pageCount();
}

int ReportPreview::currentPage() const
{
    return PreviewWidget->currentPage();
}

void ReportPreview::updatePageLabel()
{
    PageLabel->setText(QStringLiteral("Page %1 of %2")
                           .arg(std::max(1, PreviewWidget->currentPage()))
                           .arg(std::max(1, PreviewWidget->pageCount())));
}

void ReportPreview::print()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setPageLayout(m_printer->pageLayout());
    printer.setDocName(windowTitle());
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("Print"));
    if (dialog.exec() != QDialog::Accepted) return;
    QString error;
    if (!m_renderer->render(printer, &error)) ui::showMessage(this, error);
}

bool ReportPreview::exportPdf(const QString& path)
{
    QString error;
    if (!m_renderer->renderPdf(path, &error)) {
        ui::showMessage(this, error);
        return false;
    }
    return true;
}

void ReportPreview::exportWithDialog()
{
    const QFileInfo info(m_fileName);
    const QString suggested = info.completeBaseName() + QStringLiteral(".pdf");
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Export to PDF"), suggested, QStringLiteral("PDF files (*.pdf)"));
    if (path.isEmpty()) return;
    exportPdf(path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)
                  ? path
                  : path + QStringLiteral(".pdf"));
}

// ---- the read-only template view ----

namespace {

QString mm(double v)
{
    return QString::number(v, 'g', 6);
}

QString elementContent(const Element& e)
{
    switch (e.kind) {
    case ElementKind::Image:
        return e.file ? QStringLiteral("file %1").arg(e.text)
                      : QStringLiteral("field %1").arg(e.text);
    case ElementKind::Line:
    case ElementKind::Box:
    case ElementKind::PageNumber:
    case ElementKind::PageCount:
        return {};
    default:
        return e.text;
    }
}

QString bandCaption(const Band& b)
{
    QString caption = bandKindName(b.kind);
    if (!b.group.isEmpty()) caption += QStringLiteral(" on ") + b.group;
    return caption;
}

} // namespace

TemplateView::TemplateView(const QString& fileName, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TemplateView"));
    setWindowTitle(fileName.isEmpty() ? QStringLiteral("New report") : fileName);
    setModal(true);
    resize(720, 520);

    auto* column = new QVBoxLayout(this);
    Note = new QLabel(this);
    Note->setObjectName(QStringLiteral("DesignerNote"));
    Note->setWordWrap(true);
    column->addWidget(Note);
    PageSetup = new QLabel(this);
    PageSetup->setObjectName(QStringLiteral("PageSetup"));
    PageSetup->setWordWrap(true);
    column->addWidget(PageSetup);

    Tree = new QTreeWidget(this);
    Tree->setObjectName(QStringLiteral("TemplateTree"));
    Tree->setAccessibleName(QStringLiteral("Bands and elements"));
    Tree->setHeaderLabels({QStringLiteral("Band or element"), QStringLiteral("Content"),
                           QStringLiteral("Position and size (mm)")});
    Tree->setColumnWidth(0, 190);
    Tree->setColumnWidth(1, 300);
    Tree->setRootIsDecorated(true);
    Tree->setUniformRowHeights(true);
    column->addWidget(Tree, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->setObjectName(QStringLiteral("Buttons"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);

    const QString designerMissing =
        QStringLiteral("The report designer is not available in this version. The template is "
                       "shown read-only; edit the file with a text editor (its format is "
                       "described in the file TEMPLATES.md beside the program).");
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile()) {
        Note->setText(designerMissing + QStringLiteral("\n\nThe file does not exist yet: this "
                                                       "is a new, empty report."));
        fill(ReportTemplate{});
        return;
    }
    const LoadResult loaded = loadTemplateFile(fileName);
    if (!loaded.ok) {
        Note->setText(
            designerMissing +
            QStringLiteral("\n\nThe file cannot be read as a report: %1").arg(loaded.error));
        return;
    }
    Note->setText(designerMissing);
    fill(loaded.report);
}

void TemplateView::fill(const ReportTemplate& r)
{
    PageSetup->setText(
        QStringLiteral("Page: %1 %2, margins %3 / %4 / %5 / %6 mm; font %7, %8 pt")
            .arg(r.paper, r.landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"),
                 mm(r.marginLeft), mm(r.marginTop), mm(r.marginRight), mm(r.marginBottom), r.font,
                 mm(r.fontSize)));
    const auto addBand = [this](QTreeWidgetItem* parent, const Band& b) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(Tree);
        item->setText(0, bandCaption(b));
        item->setText(2, QStringLiteral("height %1").arg(mm(b.height)));
        for (const Element& e : b.elements) {
            auto* child = new QTreeWidgetItem(item);
            child->setText(0, elementKindName(e.kind));
            child->setText(1, elementContent(e));
            child->setToolTip(1, elementContent(e));
            child->setText(
                2,
                QStringLiteral("%1, %2  %3 × %4").arg(mm(e.x), mm(e.y), mm(e.width), mm(e.height)));
        }
        item->setExpanded(true);
    };
    for (const Band& b : r.bands)
        addBand(nullptr, b);
    for (const Section& s : r.sections) {
        auto* item = new QTreeWidgetItem(Tree);
        item->setText(0, QStringLiteral("section"));
        item->setText(1, s.sort.isEmpty()
                             ? QStringLiteral("rows of %1").arg(s.dataset)
                             : QStringLiteral("rows of %1 sorted by %2").arg(s.dataset, s.sort));
        for (const Band& b : s.bands)
            addBand(item, b);
        item->setExpanded(true);
    }
}

} // namespace corvane
