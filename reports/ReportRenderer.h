#pragma once

// reports/: the report engine, without widgets. Templates and their file format
// (ReportTemplate), expressions, this renderer, the setup reports are made with (ReportSetup)
// and the Calculate Required rules (ToolRequirements). It uses data/ and Qt GUI only, so
// corvane-db renders with it too; the preview, the designer and the report windows sit above it
// in reports/preview/, reports/designer/ and reports/windows/.

#include "reports/ReportTemplate.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <memory>

class QPagedPaintDevice;
class QPageLayout;
class QPainter;

namespace corvane {
class Dataset;
}

namespace corvane::report {

// Lays a template out over named datasets and paints it on any paged device (a printer, a PDF
// writer, the preview). Needs no window.
//
// The rows are read once, when the renderer is prepared, without moving any dataset's cursor:
// the views the main window shows stay on the list and the tool the user has chosen. Bands keep
// their designed heights unless a growing element needs more room for its words (up to a page);
// one that does not fit below the last band goes to the next page whole, so a band never
// splits. Paging is worked out before painting, so "page x of y" is right on every page.
//
// Preparing evaluates every expression once, so a template that cannot run fails there, with
// the line and the element in its message, before anything is printed. The work of one pass is
// bounded: a template asking for more text than any report needs is refused as too large.
class Renderer
{
public:
    using Datasets = QList<QPair<QString, Dataset*>>;

    Renderer(ReportTemplate report, Datasets datasets);
    ~Renderer();

    // Where the pictures named by fields are found: a name holding '/' or '\' is used unchanged,
    // any other is put after this folder (empty: the working directory).
    QString picturePath;
    // Where image files named by the template are found when the name has no folder.
    QString templateFolder;
    // The template's file as messages name it ("…/Corvane.qr2, line 12, <expression>: …");
    // empty: messages start at the line.
    QString templateName;
    // The moment printed by date() and time().
    QDateTime now = QDateTime::currentDateTime();

    // Checks the template against the datasets (every field named must exist), reads the rows
    // and works out the pages. False with a message when the template cannot run.
    bool prepare(QString* error);

    int pageCount() const { return m_pages; }
    int rowCount() const; // rows of all sections

    // The page set-up the template asks for (no device margins: the template keeps its own).
    QPageLayout pageLayout() const;
    // Gives the device the template's page set-up.
    void setUpDevice(QPagedPaintDevice& device) const;
    // Paints every page on `device` (prepared first); false when the device cannot be painted.
    bool render(QPagedPaintDevice& device, QString* error = nullptr);
    // The whole report into a PDF file.
    bool renderPdf(const QString& path, QString* error = nullptr);

    const ReportTemplate& reportTemplate() const { return m_report; }

    struct Impl;

private:
    ReportTemplate m_report;
    Datasets m_datasets;
    std::unique_ptr<Impl> d;
    int m_pages = 0;
};

// The text of field `index` of a dataset's display row (the conversions the grids use).
QString fieldText(const Dataset& dataset, int row, int index);

} // namespace corvane::report
