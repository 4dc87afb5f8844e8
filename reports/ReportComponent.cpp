#include "reports/ReportComponent.h"

#include "data/FileNames.h"
#include "reports/ReportDesigner.h"
#include "reports/ReportRenderer.h"
#include "reports/ReportWindows.h"
#include "ui/MessageBox.h"

#include <QDir>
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
}

ReportComponent::~ReportComponent()
{
    if (m_preview) delete m_preview.data();
}

void ReportComponent::addDataset(const QString& name, Dataset* dataset)
{
    m_own.append({name, dataset});
}

void ReportComponent::addDataModuleDataset(const QString& name, Dataset* dataset)
{
    m_modules.append({name, dataset});
}

QList<QPair<QString, Dataset*>> ReportComponent::offeredDatasets() const
{
    QList<QPair<QString, Dataset*>> all = m_own;
    if (UseDataModules) all += m_modules;
    if (AvailableDatasetNames.isEmpty()) return all;
    QList<QPair<QString, Dataset*>> offered;
    for (const auto& entry : all) {
        if (AvailableDatasetNames.contains(entry.first, Qt::CaseInsensitive)) offered.append(entry);
    }
    return offered;
}

QString ReportComponent::findTemplate(const QString& fileName)
{
    if (fileName.isEmpty()) return {};
    if (QFileInfo(fileName).isFile()) return fileName;
    // Template names are matched without regard to letter case, as on the shop's desktops.
    const QFileInfo info(fileName);
    if (info.fileName().isEmpty()) return {};
    const QString found = resolveFileName(info.path(), info.fileName());
    if (QFileInfo(found).isFile()) return found;
    // An installed program keeps its delivered templates in its data folder
    // (../share/corvane/ from the executable): a template named in the program folder, or by a
    // bare name that the working directory lacks, is looked up there too.
    const QString exeFolder = programFolder();
    if (!fileName.contains(QLatin1Char('/')) ||
        QFileInfo(info.absolutePath()) == QFileInfo(exeFolder)) {
        const QString installed =
            resolveFileName(exeFolder + QStringLiteral("../share/corvane/"), info.fileName());
        if (QFileInfo(installed).isFile()) return QDir::cleanPath(installed);
    }
    return {};
}

bool ReportComponent::prepare(const QString& name, Prepared& out)
{
    const QString path = findTemplate(name);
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
    const QString path = findTemplate(cutName(fileName));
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
