#pragma once

// reports/windows/: the report component, which prints, previews and edits templates, and the
// Tooling Requirements window with its list of tool lists. They use the designer
// (reports/designer/), the preview (reports/preview/), the report engine with ToolRequirements
// (reports/), ui/ and data/; main/ opens them, and nothing below includes them.

#include "reports/ReportSetup.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace corvane {

// The report component: reads a template (".qr2"), binds it to the datasets it is offered and
// prints it, previews it or opens the designer on it. The main window and the requirements
// window each own one, set up differently. Its datasets, designer options and file settings are
// those of the ReportSetup it is; the designer reads them from there.
class ReportComponent : public QObject, public report::ReportSetup
{
    Q_OBJECT
public:
    // `owner` parents the preview and designer windows and the component's messages.
    explicit ReportComponent(QWidget* owner, QObject* parent = nullptr);
    ~ReportComponent() override;

    bool ShowFilterBeforePrint = false;
    bool PrintIfEmpty = true;
    bool UseModalPreview = false;

    // The three operations; each takes the template's file name, cut to 255 characters. A
    // missing template on Print or Preview shows "Report file %s not found!".
    void Print(const QString& fileName);
    void Preview(const QString& fileName); // returns when the preview window closes
    void Edit(const QString& fileName);    // the modal report designer

    // The name as the operations see it: at most 255 characters.
    static QString cutName(const QString& fileName) { return fileName.left(255); }

    // Where Print sends the report: empty, the default printer; otherwise a PDF file of that
    // name (tests and unattended runs never reach a real printer this way).
    QString PrintTarget;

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
};

} // namespace corvane
