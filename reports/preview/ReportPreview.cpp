#include "reports/preview/ReportPreview.h"

#include "reports/ReportRenderer.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"

#include <QAction>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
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
    fitToScreen();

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
    // On a narrow screen the commands that do not fit sit behind the bar's arrow button.
    if (auto* more = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"))) {
        more->setAccessibleName(QStringLiteral("More commands"));
        more->setToolTip(QStringLiteral("More commands"));
    }

    connect(PrintAction, &QAction::triggered, this, &ReportPreview::print);
    connect(ExportAction, &QAction::triggered, this, &ReportPreview::exportWithDialog);
    // The preview widget tells of pages changed by scrolling, not of its own page turns.
    const auto turnTo = [this](int page) {
        PreviewWidget->setCurrentPage(page);
        updatePageLabel();
    };
    connect(first, &QAction::triggered, this, [turnTo] { turnTo(1); });
    connect(previous, &QAction::triggered, this,
            [this, turnTo] { turnTo(PreviewWidget->currentPage() - 1); });
    connect(next, &QAction::triggered, this,
            [this, turnTo] { turnTo(PreviewWidget->currentPage() + 1); });
    connect(last, &QAction::triggered, this,
            [this, turnTo] { turnTo(PreviewWidget->pageCount()); });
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

namespace {

QScreen* screenOf(const QWidget* window)
{
    if (window->parentWidget() && window->parentWidget()->screen())
        return window->parentWidget()->screen();
    return QGuiApplication::primaryScreen();
}

// Room kept for the frame a window manager puts around a window before it is known.
const QSize FrameAllowance(24, 64);

} // namespace

void ReportPreview::fitToScreen()
{
    const QSize wanted(900, 900);
    const QScreen* screen = screenOf(this);
    if (!screen) {
        resize(wanted);
        return;
    }
    const QRect room = screen->availableGeometry();
    resize(wanted.boundedTo(room.size() - FrameAllowance).expandedTo(QSize(200, 200)));
    QRect frame(QPoint(0, 0), size() + FrameAllowance);
    frame.moveCenter(room.center());
    move(frame.topLeft());
}

void ReportPreview::keepOnScreen()
{
    const QScreen* on = screen() ? screen() : screenOf(this);
    if (!on) return;
    const QRect room = on->availableGeometry();
    const QRect frame = frameGeometry();
    if (room.contains(frame)) return;
    // The frame is known now: as large as the screen's free area takes, and all of it on it.
    const QSize border = frame.size() - size();
    resize(size().boundedTo(room.size() - border));
    const QSize whole = size() + border;
    const int left =
        std::clamp(frame.left(), room.left(), room.left() + room.width() - whole.width());
    const int top =
        std::clamp(frame.top(), room.top(), room.top() + room.height() - whole.height());
    move(left, top);
}

void ReportPreview::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_keptOnScreen) {
        m_keptOnScreen = true;
        // Once the window manager has framed the window.
        QTimer::singleShot(0, this, &ReportPreview::keepOnScreen);
    }
}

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
    const QString path =
        ui::chooseSaveFile(this, QStringLiteral("Export to PDF"), QStringLiteral("PDF files|*.pdf"),
                           suggested, QStringLiteral("pdf"));
    if (path.isEmpty()) return;
    exportPdf(path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)
                  ? path
                  : path + QStringLiteral(".pdf"));
}

} // namespace corvane
