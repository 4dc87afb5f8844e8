#pragma once

#include <QFlags>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace corvane {

class Dataset;

// The report component: reads a template (".qr2"), binds it to the datasets it is offered and
// prints it, previews it or opens the designer on it. The main window and the requirements
// window each own one, set up differently.
class ReportComponent : public QObject
{
    Q_OBJECT
public:
    // What the designer lets the user do.
    enum DesignerOption {
        SqlEditing = 0x01,
        NewCalculatedFields = 0x02,
        DatasetEditing = 0x04,
        BlockEditing = 0x08,
        ScriptEditing = 0x10,
    };
    Q_DECLARE_FLAGS(DesignerOptions, DesignerOption)

    // `owner` parents the preview and designer windows and the component's messages.
    explicit ReportComponent(QWidget* owner, QObject* parent = nullptr);
    ~ReportComponent() override;

    // A dataset offered to templates under `name` (names compare without regard to letter
    // case). The dataset stays owned by the caller and must outlive the component.
    void addDataset(const QString& name, Dataset* dataset);
    // A data module's datasets, offered when UseDataModules is on.
    void addDataModuleDataset(const QString& name, Dataset* dataset);
    // The datasets a template may use now: the own ones, those of the data modules when
    // UseDataModules is on, filtered by AvailableDatasetNames when that is not empty.
    QList<QPair<QString, Dataset*>> offeredDatasets() const;

    bool UseDataModules = false;
    QStringList AvailableDatasetNames;
    bool ShowFilterBeforePrint = false;
    bool PrintIfEmpty = true;
    bool UseModalPreview = false;
    bool UsePrinterSettings = false;
    DesignerOptions UserSettings;
    QString DefaultExtension = QStringLiteral(".QR2");
    QString Filter = QStringLiteral("Reports|*.QR2");
    QString HelpFile;

    // The three operations; each takes the template's file name, cut to 255 characters. A
    // missing template on Print or Preview shows "Report file %s not found!".
    void Print(const QString& fileName);
    void Preview(const QString& fileName); // returns when the preview window closes
    void Edit(const QString& fileName);    // the modal report designer

    // The name as the operations see it: at most 255 characters.
    static QString cutName(const QString& fileName) { return fileName.left(255); }

    // Where pictures named by fields without a folder are found (the PicturePath setting).
    QString PicturePath;

    // Where Print sends the report: empty, the default printer; otherwise a PDF file of that
    // name (tests and unattended runs never reach a real printer this way).
    QString PrintTarget;

    // The template file an operation reads: the name as given or, when no file has that exact
    // spelling, one in the same folder whose name differs only in letter case. Empty when
    // neither exists.
    static QString findTemplate(const QString& fileName);

    // Renders a template over the offered datasets into a PDF file, as Print does with a
    // PrintTarget. False with a message when the template is missing or cannot run.
    bool renderToPdf(const QString& fileName, const QString& pdfPath, QString* error = nullptr);

    // The preview window while Preview runs; nullptr otherwise.
    QWidget* previewWindow() const { return m_preview; }

signals:
    // Emitted with the cut template name at the start of each operation (tests listen).
    void printRequested(const QString& fileName);
    void previewRequested(const QString& fileName);
    void editRequested(const QString& fileName);
    // The preview window or the designer of Edit has appeared (tests drive them).
    void previewShown(QWidget* window);
    void editorShown(QWidget* window);
    // The designer's Help command: show `topic` ("content") of the guide `file` (HelpFile).
    void helpRequested(const QString& file, const QString& topic);

private:
    // Loads and prepares the template for Print and Preview; shows the component's message and
    // returns nullptr when it is missing or cannot run.
    struct Prepared;
    bool prepare(const QString& name, Prepared& out);

    QWidget* m_owner;
    QPointer<QWidget> m_preview;
    QList<QPair<QString, Dataset*>> m_own;
    QList<QPair<QString, Dataset*>> m_modules;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(ReportComponent::DesignerOptions)

} // namespace corvane
