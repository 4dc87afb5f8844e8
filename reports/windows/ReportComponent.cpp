#include "reports/windows/ReportComponent.h"

#include "reports/ReportRenderer.h"
#include "reports/designer/ReportDesigner.h"
#include "reports/preview/ReportPreview.h"
#include "ui/MessageBox.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <QPrinter>
#include <QPrinterInfo>

namespace corvane {

struct ReportComponent::Prepared
{
    std::unique_ptr<report::Renderer> renderer;
};

ReportComponent::ReportComponent(QWidget* owner, QObject* parent) : QObject(parent), m_owner(owner)
{
    showHelp = [this](const QString& file, const QString& topic) {
        emit helpRequested(file, topic);
    };
}

ReportComponent::~ReportComponent()
{
    if (m_preview) delete m_preview.data();
}

bool ReportComponent::prepare(const QString& name, Prepared& out)
{
    const QString path = report::findTemplateFile(name, deliveredFolder());
    if (path.isEmpty()) {
        ui::showMessage(m_owner, QStringLiteral("Report file %1 not found!").arg(name));
        return false;
    }
    const report::LoadResult loaded = report::loadTemplateFile(path);
    if (!loaded.ok) {
        ui::showMessage(
            m_owner, QStringLiteral("Report file %1 cannot be read: %2").arg(name, loaded.error));
        return false;
    }
    out.renderer = std::make_unique<report::Renderer>(loaded.report, offeredDatasets());
    out.renderer->picturePath = PicturePath;
    out.renderer->templateFolder = QFileInfo(path).absolutePath() + QLatin1Char('/');
    QString error;
    if (!out.renderer->prepare(&error)) {
        ui::showMessage(m_owner,
                        QStringLiteral("Report file %1 cannot be run: %2").arg(name, error));
        return false;
    }
    // A report without rows is left out unless PrintIfEmpty asks for it.
    if (!PrintIfEmpty && out.renderer->rowCount() == 0) return false;
    return true;
}

void ReportComponent::Print(const QString& fileName)
{
    const QString name = cutName(fileName);
    emit printRequested(name);
    Prepared prepared;
    if (!prepare(name, prepared)) return;
    report::Renderer& renderer = *prepared.renderer;
    QString error;
    if (!PrintTarget.isEmpty()) {
        if (!renderer.renderPdf(PrintTarget, &error)) ui::showMessage(m_owner, error);
        return;
    }
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        ui::showMessage(m_owner, QStringLiteral("No printer is set up on this computer. Open "
                                                "the preview to export the report as a PDF file."));
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setDocName(renderer.reportTemplate().title.isEmpty() ? QFileInfo(name).fileName()
                                                                 : renderer.reportTemplate().title);
    if (!UsePrinterSettings) renderer.setUpDevice(printer);
    if (!renderer.render(printer, &error)) ui::showMessage(m_owner, error);
}

void ReportComponent::Preview(const QString& fileName)
{
    const QString name = cutName(fileName);
    emit previewRequested(name);
    Prepared prepared;
    if (!prepare(name, prepared)) return;
    auto* preview =
        new ReportPreview(std::move(prepared.renderer), name, UsePrinterSettings, m_owner);
    // A second Preview while one is open opens a second window; each call removes its own.
    QPointer<ReportPreview> mine = preview;
    m_preview = preview;
    // Non-modal: the other windows stay usable while this call waits for the preview to close.
    preview->setWindowModality(UseModalPreview ? Qt::ApplicationModal : Qt::NonModal);
    QEventLoop loop;
    connect(preview, &QDialog::finished, &loop, &QEventLoop::quit);
    connect(preview, &QObject::destroyed, &loop, &QEventLoop::quit);
    preview->show();
    emit previewShown(preview);
    if (mine && mine->isVisible()) loop.exec();
    if (m_preview == mine) m_preview = nullptr;
    delete mine.data();
}

void ReportComponent::Edit(const QString& fileName)
{
    const QString name = cutName(fileName);
    emit editRequested(name);
    // An existing file is loaded; a missing one becomes a new report bearing the name.
    ReportDesigner designer(*this, name, m_owner);
    QMetaObject::invokeMethod(
        this, [this, &designer] { emit editorShown(&designer); }, Qt::QueuedConnection);
    designer.exec();
}

bool ReportComponent::renderToPdf(const QString& fileName, const QString& pdfPath, QString* error)
{
    const QString path = report::findTemplateFile(cutName(fileName), deliveredFolder());
    if (path.isEmpty()) {
        if (error) *error = QStringLiteral("Report file %1 not found!").arg(cutName(fileName));
        return false;
    }
    const report::LoadResult loaded = report::loadTemplateFile(path);
    if (!loaded.ok) {
        if (error) *error = loaded.error;
        return false;
    }
    report::Renderer renderer(loaded.report, offeredDatasets());
    renderer.picturePath = PicturePath;
    renderer.templateFolder = QFileInfo(path).absolutePath() + QLatin1Char('/');
    return renderer.renderPdf(pdfPath, error);
}

} // namespace corvane
