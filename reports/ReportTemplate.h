#pragma once

#include <QColor>
#include <QList>
#include <QString>

class QIODevice;

namespace corvane::report {

// A report template, as kept in a ".qr2" file (see reports/TEMPLATES.md for the format).
//
// A template is a page set-up and a list of bands. Positions and sizes are in millimetres from
// the band's top left corner inside the page margins. The renderer prints the title once, the
// page header and page footer on every page, each data section over its dataset (its header,
// group headers and footers, detail band and footer), then the summary.

enum class ElementKind { Text, Field, Expression, Image, Line, Box, PageNumber, PageCount, Date };

// Where a part of a template stands in its file, for messages ("line 12, <expression>: ..."). It
// is not part of what the template says: parts that differ only in it are equal.
struct SourceLine
{
    qint64 number = 0; // 0: not read from a file
    bool operator==(const SourceLine&) const { return true; }
};

enum class Align { Left, Center, Right };

struct Element
{
    ElementKind kind = ElementKind::Text;
    double x = 0, y = 0, width = 0, height = 0; // millimetres; a line runs from x,y to x+w,y+h
    QString text;        // Text: the words; Field: the field ("FIELD" or "Dataset.FIELD");
                         // Expression: the expression; Image: a field or, with `file`, a file name;
                         // Date: a format ("dd.MM.yyyy"), empty for the short date of the locale
    bool file = false;   // Image: `text` names a file, not a field
    QString font;        // family; empty: the report's
    double fontSize = 0; // points; 0: the report's
    bool bold = false;
    bool italic = false;
    Align align = Align::Left;
    bool wrap = false; // text broken into lines inside the box
    // The text broken into lines, and the box as high as they need (never lower than designed):
    // what stands below it in the band moves down, boxes and lines reaching below it stretch,
    // and the band grows with it.
    bool grow = false;
    bool frame = false;  // a thin frame around the element
    QColor color;        // text or line colour; invalid: black
    QColor fill;         // Box, or the background of a text; invalid: none
    double penWidth = 0; // Line, Box and frames, millimetres; 0: 0.2
    SourceLine line;

    bool operator==(const Element&) const = default;
};

enum class BandKind {
    Title,
    PageHeader,
    PageFooter,
    Summary,
    Header,
    GroupHeader,
    Detail,
    GroupFooter,
    Footer
};

struct Band
{
    BandKind kind = BandKind::Detail;
    double height = 0; // millimetres
    QString group;     // GroupHeader, GroupFooter: the expression whose change starts a group
    QColor fill;       // background; invalid: none
    // Detail bands only: every other row painted in this colour.
    QColor alternateFill;
    QList<Element> elements;
    SourceLine line;

    bool operator==(const Band&) const = default;
};

// A detail band over the rows of one dataset, with its headers and footers. Group bands pair up
// by their `group` expression; the first group is the outermost.
struct Section
{
    QString dataset;   // a name the report component offers ("Table2", "DAOTable3")
    QString sort;      // optional: an expression the rows are ordered by (text order, or
                       // number order when every key is a number)
    QList<Band> bands; // Header, GroupHeader, Detail, GroupFooter, Footer
    SourceLine line;

    bool operator==(const Section&) const = default;
};

struct ReportTemplate
{
    QString title; // shown in the preview and given to the printer as job name
    QString paper = QStringLiteral("A4"); // A4, A3, A5, Letter, Legal
    bool landscape = false;
    double marginLeft = 10, marginTop = 10, marginRight = 10, marginBottom = 10; // mm
    QString font = QStringLiteral("DejaVu Sans");
    double fontSize = 9; // points
    QList<Band> bands;   // Title, PageHeader, PageFooter, Summary
    QList<Section> sections;

    const Band* band(BandKind kind) const;
    bool operator==(const ReportTemplate&) const = default;
};

// Reading and writing. Load fails with a message naming the file and the line on XML that is
// not a template; unknown attributes and elements are refused so that no setting is lost
// silently. Save writes the canonical form: load followed by save gives the same bytes.
//
// What a template may hold is bounded, so that a hostile file is refused at once instead of
// keeping the program busy: the file's size, the length of any text in it, font sizes.
struct LoadResult
{
    bool ok = false;
    QString error;
    ReportTemplate report;
};
constexpr qint64 MaxTemplateBytes = 16 * 1024 * 1024;
constexpr int MaxTemplateText = 65536; // characters of an element's content or an attribute
constexpr double MaxFontSize = 1000;   // points
LoadResult loadTemplate(QIODevice& in, const QString& name = {});
LoadResult loadTemplateFile(const QString& path);
QByteArray saveTemplate(const ReportTemplate& report);
bool saveTemplateFile(const ReportTemplate& report, const QString& path, QString* error = nullptr);

// The template file an operation reads: the name as given or, when no file has that exact
// spelling, one in the same folder whose name differs only in letter case. Then, when
// `deliveredFolder` is given (an installed program's share/corvane/), a bare name or a name in
// the program folder is looked up there. Empty when none exists.
QString findTemplateFile(const QString& fileName, const QString& deliveredFolder = {});

// A value as messages quote it: whole when short, otherwise its first characters, "…" and its
// length, so that a message never carries a page of text.
QString shortText(const QString& text, int keep = 40);

QString bandKindName(BandKind kind);
QString elementKindName(ElementKind kind);

} // namespace corvane::report
