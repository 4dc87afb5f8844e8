/*
 * Reads and writes the XML form of report templates. A Reader walks report, then band or section,
 * then band, then element, checking each attribute against the names its element knows and each
 * value against its rules. The first problem throws a QString message, which run() turns into
 * LoadResult.error with ok left false. The writers leave out attributes that are at the reader's
 * defaults, so what is read back equals what was written. Two name tables map band and element
 * kinds to their spellings in both directions, and findTemplateFile decides which file a load
 * reads.
 */
#include "reports/ReportTemplate.h"

#include "data/FileNames.h"
#include "data/RegularFile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <cmath>

namespace corvane::report {

namespace {

// saveTemplate writes this into every file, and it is the only value readReport accepts; a missing
// format attribute counts as this one.
constexpr int FormatVersion = 1;

struct KindName
{
    BandKind kind;
    const char* name;
};
// One table serves both directions: readBand looks a kind up by its spelling, bandKindName by its
// value. A kind left out here could not be read, and its name would be empty.
constexpr KindName bandNames[] = {
    {BandKind::Title, "title"},
    {BandKind::PageHeader, "page-header"},
    {BandKind::PageFooter, "page-footer"},
    {BandKind::Summary, "summary"},
    {BandKind::Header, "header"},
    {BandKind::GroupHeader, "group-header"},
    {BandKind::Detail, "detail"},
    {BandKind::GroupFooter, "group-footer"},
    {BandKind::Footer, "footer"},
};

struct ElementName
{
    ElementKind kind;
    const char* name;
};
constexpr ElementName elementNames[] = {
    {ElementKind::Text, "text"},
    {ElementKind::Field, "field"},
    {ElementKind::Expression, "expression"},
    {ElementKind::Image, "image"},
    {ElementKind::Line, "line"},
    {ElementKind::Box, "box"},
    {ElementKind::PageNumber, "page-number"},
    {ElementKind::PageCount, "page-count"},
    {ElementKind::Date, "date"},
};

// The bands a <report> holds directly. Every other kind belongs inside a <section>, and readReport
// and readSection each refuse the other's kinds.
bool isReportBand(BandKind k)
{
    return k == BandKind::Title || k == BandKind::PageHeader || k == BandKind::PageFooter ||
           k == BandKind::Summary;
}

// Ten significant digits in the shorter of fixed and exponent form: 12.5 gives "12.5" and 210
// gives "210", so whole millimetres are written without a decimal point.
QString number(double v)
{
    return QString::number(v, 'g', 10);
}

// Reading: the first problem ends the load.
class Reader
{
public:
    // `in` is read as parsing goes, so it must stay open until run() returns; `name` only prefixes
    // messages and may be empty.
    Reader(QIODevice& in, const QString& name) : m_xml(&in), m_name(name) {}

    // Skips what comes before the first element, such as the declaration and comments, then reads
    // that element as the whole template; nothing after its end tag is read.
    LoadResult run()
    {
        LoadResult result;
        try {
            while (!m_xml.atEnd()) {
                m_xml.readNext();
                if (m_xml.isStartElement()) {
                    // A root element with another name is refused at once, before any of its
                    // content is read.
                    if (m_xml.name() != QLatin1String("report"))
                        notATemplate(QStringLiteral("it starts with <%1>")
                                         .arg(shortText(m_xml.name().toString())));
                    readReport(result.report);
                    break;
                }
            }
            // An XML error is classed by where it struck: before <report> the file is not taken
            // for a template at all; inside it, the parser's own message and line are given.
            if (m_xml.hasError()) {
                // Broken before the report began: some other kind of file.
                if (!m_seenReport) {
                    // A zero-byte stream ends before its first character, giving "it is empty";
                    // any other early break gives "it is not an XML file".
                    if (m_xml.error() == QXmlStreamReader::PrematureEndOfDocumentError &&
                        m_xml.characterOffset() <= 0)
                        notATemplate(QStringLiteral("it is empty"));
                    notATemplate(QStringLiteral("it is not an XML file"));
                }
                fail(m_xml.errorString());
            }
            // Well-formed XML with no element, for example only a declaration and comments, ends
            // the loop without an error and is refused here.
            if (!m_seenReport) notATemplate(QStringLiteral("it holds no <report>"));
            result.ok = true;
        } catch (const QString& message) {
            result.error = message;
        }
        return result;
    }

private:
    [[noreturn]] void fail(const QString& message)
    {
        QString where = m_name.isEmpty() ? QString() : m_name + QStringLiteral(", ");
        throw QStringLiteral("%1line %2: %3").arg(where).arg(m_xml.lineNumber()).arg(message);
    }
    [[noreturn]] void notATemplate(const QString& why)
    {
        // No line here: these messages are about the file as a whole.
        QString where = m_name.isEmpty() ? QString() : m_name + QStringLiteral(": ");
        throw QStringLiteral("%1the file is not a report template (%2)").arg(where, why);
    }
    QString elementName() const { return shortText(m_xml.name().toString()); }

    // Every attribute must be one the element knows.
    void checkAttributes(std::initializer_list<const char*> known)
    {
        // Runs before any value of the element is read, so a misspelled attribute is reported even
        // when everything else is right.
        for (const QXmlStreamAttribute& a : m_xml.attributes()) {
            bool ok = false;
            for (const char* k : known)
                if (a.name() == QLatin1String(k)) ok = true;
            if (!ok)
                fail(QStringLiteral("<%1> has no attribute \"%2\"")
                         .arg(elementName(), shortText(a.name().toString())));
            // The bound holds for every attribute, including those read as numbers or flags, so
            // the readers below never see an overlong value.
            if (a.value().size() > MaxTemplateText)
                fail(QStringLiteral("%1 holds %2 characters; at most %3 are read")
                         .arg(a.name().toString())
                         .arg(a.value().size())
                         .arg(MaxTemplateText));
        }
    }
    QString text(const char* attr, const QString& fallback = {})
    {
        const QXmlStreamAttributes a = m_xml.attributes();
        // An attribute that is present but empty gives "" rather than the fallback: num, color and
        // fontSize treat it as absent, while flag refuses it.
        return a.hasAttribute(QLatin1String(attr)) ? a.value(QLatin1String(attr)).toString()
                                                   : fallback;
    }
    double num(const char* attr, double fallback = 0)
    {
        const QString t = text(attr);
        // Absent or empty gives the fallback. Anything else must parse whole as a finite number,
        // so "12mm" and "inf" are refused.
        if (t.isEmpty()) return fallback;
        bool ok = false;
        const double v = t.toDouble(&ok);
        if (!ok || !std::isfinite(v))
            fail(
                QStringLiteral("%1=\"%2\" is not a number").arg(QLatin1String(attr), shortText(t)));
        return v;
    }
    bool flag(const char* attr)
    {
        // Only the exact lower-case words count: an absent attribute reads as "false", while
        // "True" or "1" is refused.
        const QString t = text(attr, QStringLiteral("false"));
        if (t == QLatin1String("true")) return true;
        if (t == QLatin1String("false")) return false;
        fail(QStringLiteral("%1 is \"true\" or \"false\", not \"%2\"")
                 .arg(QLatin1String(attr), shortText(t)));
    }
    QColor color(const char* attr)
    {
        const QString t = text(attr);
        if (t.isEmpty()) return {};
        // Accepts colour names and hex forms, among them the #rrggbb and #aarrggbb that writeColor
        // writes; an absent attribute leaves an invalid colour, which the template reads as its
        // default.
        QColor c = QColor::fromString(t);
        if (!c.isValid())
            fail(
                QStringLiteral("%1=\"%2\" is not a colour").arg(QLatin1String(attr), shortText(t)));
        return c;
    }

    // A font size in points: above 0 and at most MaxFontSize; `fallback` when not given.
    double fontSize(double fallback)
    {
        // The raw text is checked first so that an absent size keeps the caller's fallback.
        if (text("font-size").isEmpty()) return fallback;
        const double size = num("font-size");
        // 5 and 1000 points pass; 0, -3 and 1000.5 fail.
        if (size <= 0 || size > MaxFontSize)
            fail(
                QStringLiteral("font-size=\"%1\" is not a font size: above 0 and at most %2 points")
                    .arg(shortText(text("font-size")))
                    .arg(MaxFontSize));
        return size;
    }

    void readReport(ReportTemplate& r)
    {
        // Set before anything else, so any later XML error counts as inside the template and is
        // reported with its line.
        m_seenReport = true;
        checkAttributes(
            {"format", "title", "paper", "orientation", "margins", "font", "font-size"});
        const int version = int(num("format", FormatVersion));
        if (version != FormatVersion)
            fail(QStringLiteral("the template is of format %1; this version reads format %2")
                     .arg(version)
                     .arg(FormatVersion));
        r.title = text("title");
        // Absent attributes leave the ReportTemplate defaults in place.
        r.paper = text("paper", r.paper);
        const QString orientation = text("orientation", QStringLiteral("portrait"));
        if (orientation != QLatin1String("portrait") && orientation != QLatin1String("landscape"))
            fail(QStringLiteral("orientation is \"portrait\" or \"landscape\""));
        r.landscape = orientation == QLatin1String("landscape");
        const QString margins = text("margins");
        if (!margins.isEmpty()) {
            // Split on spaces with empty parts dropped, so a doubled space still gives four parts;
            // a comma or a fifth value fails.
            const QStringList parts = margins.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            bool ok = parts.size() == 4;
            double m[4] = {};
            for (int i = 0; ok && i < 4; ++i)
                m[i] = parts[i].toDouble(&ok), ok = ok && std::isfinite(m[i]);
            if (!ok) fail(QStringLiteral("margins are four numbers: left top right bottom"));
            r.marginLeft = m[0], r.marginTop = m[1], r.marginRight = m[2], r.marginBottom = m[3];
        }
        r.font = text("font", r.font);
        r.fontSize = fontSize(r.fontSize);
        // Bands and sections go to separate lists, so their order relative to each other in the
        // file is not kept; saveTemplate writes all bands before all sections.
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() == QLatin1String("band")) {
                Band b = readBand();
                // The kind is checked only after the whole band is read, so the line in this
                // message is where the band ends, not where it starts.
                if (!isReportBand(b.kind))
                    fail(QStringLiteral("a %1 band belongs in a <section>")
                             .arg(bandKindName(b.kind)));
                r.bands.append(b);
            } else if (m_xml.name() == QLatin1String("section")) {
                r.sections.append(readSection());
            } else {
                fail(QStringLiteral("<report> holds <band> and <section>, not <%1>")
                         .arg(elementName()));
            }
        }
    }

    Section readSection()
    {
        checkAttributes({"dataset", "sort"});
        Section s;
        // Taken at the start tag, before the children move the reader on.
        s.line.number = m_xml.lineNumber();
        s.dataset = text("dataset");
        // Only emptiness is checked here; whether a dataset of that name exists is not.
        if (s.dataset.isEmpty()) fail(QStringLiteral("a <section> needs a dataset"));
        s.sort = text("sort");
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() != QLatin1String("band"))
                fail(QStringLiteral("<section> holds <band>, not <%1>").arg(elementName()));
            Band b = readBand();
            if (isReportBand(b.kind))
                fail(QStringLiteral("a %1 band belongs to the report, not a section")
                         .arg(bandKindName(b.kind)));
            s.bands.append(b);
        }
        return s;
    }

    Band readBand()
    {
        checkAttributes({"kind", "height", "group", "fill", "alternate-fill"});
        Band b;
        b.line.number = m_xml.lineNumber();
        const QString kind = text("kind");
        bool known = false;
        // A missing kind reads as "" and matches no entry, so every band must name its kind.
        for (const KindName& k : bandNames)
            if (kind == QLatin1String(k.name)) b.kind = k.kind, known = true;
        if (!known) fail(QStringLiteral("unknown band kind \"%1\"").arg(shortText(kind)));
        // Height is optional and defaults to 0; only a negative value is refused.
        b.height = num("height");
        if (b.height < 0) fail(QStringLiteral("a band's height cannot be negative"));
        b.group = text("group");
        // Group header and footer bands need an expression; other kinds may carry one, and it is
        // kept and saved as given.
        if ((b.kind == BandKind::GroupHeader || b.kind == BandKind::GroupFooter) &&
            b.group.isEmpty())
            fail(QStringLiteral("a group band needs a group expression"));
        b.fill = color("fill");
        b.alternateFill = color("alternate-fill");
        // Every child of a band is taken as an element; readElement refuses unknown tags and reads
        // each one through its end tag.
        while (m_xml.readNextStartElement())
            b.elements.append(readElement());
        return b;
    }

    Element readElement()
    {
        Element e;
        bool known = false;
        // The tag decides the kind before the attributes are checked, so an unknown tag is
        // reported by its own name.
        for (const ElementName& k : elementNames)
            if (m_xml.name() == QLatin1String(k.name)) e.kind = k.kind, known = true;
        if (!known) fail(QStringLiteral("unknown element <%1>").arg(elementName()));
        e.line.number = m_xml.lineNumber();
        // One attribute set serves every kind: a line may carry a font and a text may carry a
        // pen-width, and both are read and kept.
        checkAttributes({"x", "y", "width", "height", "source", "font", "font-size", "bold",
                         "italic", "align", "wrap", "grow", "frame", "color", "fill", "pen-width"});
        e.x = num("x");
        e.y = num("y");
        e.width = num("width");
        e.height = num("height");
        // saveTemplate writes source only for "file", so the default reads back the same.
        const QString source = text("source", QStringLiteral("field"));
        if (source != QLatin1String("field") && source != QLatin1String("file"))
            fail(QStringLiteral("source is \"field\" or \"file\""));
        e.file = source == QLatin1String("file");
        e.font = text("font");
        // 0 when font-size is absent, which the template reads as the report's size and which
        // writeElement leaves unwritten.
        e.fontSize = fontSize(0);
        e.bold = flag("bold");
        e.italic = flag("italic");
        const QString align = text("align", QStringLiteral("left"));
        if (align == QLatin1String("left"))
            e.align = Align::Left;
        else if (align == QLatin1String("center"))
            e.align = Align::Center;
        else if (align == QLatin1String("right"))
            e.align = Align::Right;
        else
            fail(QStringLiteral("align is \"left\", \"center\" or \"right\""));
        e.wrap = flag("wrap");
        e.grow = flag("grow");
        e.frame = flag("frame");
        e.color = color("color");
        e.fill = color("fill");
        e.penWidth = num("pen-width");
        // Reads the content through the end tag, which leaves the reader ready for the band's
        // loop; a child element inside the content is an XML error and ends the load.
        e.text = m_xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (m_xml.hasError()) fail(m_xml.errorString());
        // The content's length can only be checked after it has been read in full.
        if (e.text.size() > MaxTemplateText)
            fail(QStringLiteral("<%1> holds %2 characters; at most %3 are read")
                     .arg(elementKindName(e.kind))
                     .arg(e.text.size())
                     .arg(MaxTemplateText));
        // Only whitespace counts as empty: "  " fails, while " X " passes and keeps its spaces.
        if ((e.kind == ElementKind::Field || e.kind == ElementKind::Expression ||
             e.kind == ElementKind::Image) &&
            e.text.trimmed().isEmpty())
            fail(QStringLiteral("<%1> needs a content").arg(elementKindName(e.kind)));
        return e;
    }

    QXmlStreamReader m_xml;
    QString m_name;
    bool m_seenReport = false;
};

void writeColor(QXmlStreamWriter& w, const char* attr, const QColor& c)
{
    // An invalid colour writes nothing. An opaque colour is written as #rrggbb and a translucent
    // one as #aarrggbb, so the alpha survives a reload.
    if (c.isValid())
        w.writeAttribute(QLatin1String(attr),
                         c.name(c.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb));
}

void writeElement(QXmlStreamWriter& w, const Element& e)
{
    w.writeStartElement(elementKindName(e.kind));
    w.writeAttribute(QStringLiteral("x"), number(e.x));
    w.writeAttribute(QStringLiteral("y"), number(e.y));
    w.writeAttribute(QStringLiteral("width"), number(e.width));
    w.writeAttribute(QStringLiteral("height"), number(e.height));
    // Position and size are always written; the other attributes only when they differ from what
    // the reader assumes for an absent attribute.
    if (e.file) w.writeAttribute(QStringLiteral("source"), QStringLiteral("file"));
    if (!e.font.isEmpty()) w.writeAttribute(QStringLiteral("font"), e.font);
    if (e.fontSize > 0) w.writeAttribute(QStringLiteral("font-size"), number(e.fontSize));
    if (e.bold) w.writeAttribute(QStringLiteral("bold"), QStringLiteral("true"));
    if (e.italic) w.writeAttribute(QStringLiteral("italic"), QStringLiteral("true"));
    if (e.align == Align::Center)
        w.writeAttribute(QStringLiteral("align"), QStringLiteral("center"));
    if (e.align == Align::Right) w.writeAttribute(QStringLiteral("align"), QStringLiteral("right"));
    if (e.wrap) w.writeAttribute(QStringLiteral("wrap"), QStringLiteral("true"));
    if (e.grow) w.writeAttribute(QStringLiteral("grow"), QStringLiteral("true"));
    if (e.frame) w.writeAttribute(QStringLiteral("frame"), QStringLiteral("true"));
    writeColor(w, "color", e.color);
    writeColor(w, "fill", e.fill);
    if (e.penWidth > 0) w.writeAttribute(QStringLiteral("pen-width"), number(e.penWidth));
    // Empty text writes no character data, and readElementText reads that back as empty.
    if (!e.text.isEmpty()) w.writeCharacters(e.text);
    w.writeEndElement();
}

void writeBand(QXmlStreamWriter& w, const Band& b)
{
    w.writeStartElement(QStringLiteral("band"));
    // Kind and height are always written; group and colours only when set, matching readBand's
    // defaults.
    w.writeAttribute(QStringLiteral("kind"), bandKindName(b.kind));
    w.writeAttribute(QStringLiteral("height"), number(b.height));
    if (!b.group.isEmpty()) w.writeAttribute(QStringLiteral("group"), b.group);
    writeColor(w, "fill", b.fill);
    writeColor(w, "alternate-fill", b.alternateFill);
    for (const Element& e : b.elements)
        writeElement(w, e);
    w.writeEndElement();
}

} // namespace

const Band* ReportTemplate::band(BandKind kind) const
{
    // The first band of that kind, or nullptr. The pointer points into `bands` and holds only
    // while that list is unchanged.
    for (const Band& b : bands)
        if (b.kind == kind) return &b;
    return nullptr;
}

QString shortText(const QString& text, int keep)
{
    // With keep 40, a 60-character text is returned whole, and a 61-character one becomes its
    // first 40 characters, "…" and "(61 characters)".
    if (text.size() <= keep + 20) return text;
    int cut = keep;
    // Cutting between the halves of a surrogate pair would leave half a character, so the cut
    // moves back by one when the last kept unit is a high surrogate.
    if (text.at(cut - 1).isHighSurrogate()) --cut;
    return QStringLiteral("%1… (%2 characters)").arg(text.left(cut)).arg(text.size());
}

QString bandKindName(BandKind kind)
{
    for (const KindName& k : bandNames)
        if (k.kind == kind) return QLatin1String(k.name);
    return {};
}

QString elementKindName(ElementKind kind)
{
    for (const ElementName& k : elementNames)
        if (k.kind == kind) return QLatin1String(k.name);
    return {};
}

LoadResult loadTemplate(QIODevice& in, const QString& name)
{
    return Reader(in, name).run();
}

LoadResult loadTemplateFile(const QString& path)
{
    QFile file(path);
    QString problem;
    LoadResult r;
    // A missing path and a path that is not a regular file get different wording; the second is
    // reported as not a template.
    switch (openRegularFile(file, &problem)) {
    case OpenResult::Opened:
        break;
    case OpenResult::Missing:
        r.error = QStringLiteral("%1: %2").arg(path, problem);
        return r;
    case OpenResult::NotAFile:
        r.error = QStringLiteral("%1: the file is not a report template (%2)").arg(path, problem);
        return r;
    }
    // Checked before parsing, so an oversized file is refused without being read. The size is
    // shown in whole MB by integer division: 20,000,000 bytes shows as 19 MB.
    if (file.size() > MaxTemplateBytes) {
        r.error = QStringLiteral("%1: the file is not a report template (it holds %2 MB; a "
                                 "template holds at most %3 MB)")
                      .arg(path)
                      .arg(file.size() / (1024 * 1024))
                      .arg(MaxTemplateBytes / (1024 * 1024));
        return r;
    }
    // The path becomes the name at the start of every message the reader gives.
    return loadTemplate(file, path);
}

QByteArray saveTemplate(const ReportTemplate& r)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("report"));
    w.writeAttribute(QStringLiteral("format"), QString::number(FormatVersion));
    if (!r.title.isEmpty()) w.writeAttribute(QStringLiteral("title"), r.title);
    // Paper, orientation, margins, font and font size are always written, even at their defaults.
    w.writeAttribute(QStringLiteral("paper"), r.paper);
    w.writeAttribute(QStringLiteral("orientation"),
                     r.landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"));
    w.writeAttribute(QStringLiteral("margins"),
                     QStringLiteral("%1 %2 %3 %4")
                         .arg(number(r.marginLeft), number(r.marginTop), number(r.marginRight),
                              number(r.marginBottom)));
    w.writeAttribute(QStringLiteral("font"), r.font);
    w.writeAttribute(QStringLiteral("font-size"), number(r.fontSize));
    for (const Band& b : r.bands)
        writeBand(w, b);
    for (const Section& s : r.sections) {
        w.writeStartElement(QStringLiteral("section"));
        w.writeAttribute(QStringLiteral("dataset"), s.dataset);
        if (!s.sort.isEmpty()) w.writeAttribute(QStringLiteral("sort"), s.sort);
        for (const Band& b : s.bands)
            writeBand(w, b);
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

bool saveTemplateFile(const ReportTemplate& report, const QString& path, QString* error)
{
    // QSaveFile writes to a temporary file and replaces `path` only on commit, so a failed save
    // leaves an existing template as it was; the steps stop at the first one that fails.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(saveTemplate(report)) < 0 ||
        !file.commit()) {
        if (error) *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

QString findTemplateFile(const QString& fileName, const QString& deliveredFolder)
{
    if (fileName.isEmpty()) return {};
    // A name that is already a file is returned unchanged, whatever folder it is in.
    if (QFileInfo(fileName).isFile()) return fileName;
    // Template names are matched without regard to letter case, as on the shop's desktops.
    const QFileInfo info(fileName);
    // A name ending in a separator has no file part and finds nothing.
    if (info.fileName().isEmpty()) return {};
    const QString found = resolveFileName(info.path(), info.fileName());
    if (QFileInfo(found).isFile()) return found;
    if (deliveredFolder.isEmpty()) return {};
    // An installed program keeps its delivered templates in its data folder: a template named
    // in the program folder, or by a bare name that the working directory lacks, is read from
    // there too.
    if (!fileName.contains(QLatin1Char('/')) ||
        QFileInfo(info.absolutePath()) == QFileInfo(programFolder())) {
        // Only the file part is looked up: a bare "Stock.qr2" and the same name in the program
        // folder both look for Stock.qr2 in the delivered folder, and a name in any other folder
        // never does.
        const QString installed = resolveFileName(deliveredFolder, info.fileName());
        if (QFileInfo(installed).isFile()) return QDir::cleanPath(installed);
    }
    return {};
}

} // namespace corvane::report
