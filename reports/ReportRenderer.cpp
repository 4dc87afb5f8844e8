#include "reports/ReportRenderer.h"

#include "data/Dataset.h"
#include "data/Field.h"
#include "pictures/PictureFile.h"
#include "data/RegularFile.h"
#include "reports/ReportExpression.h"

#include <QCollator>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImageReader>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <algorithm>
#include <queue>

namespace corvane::report {

QString fieldText(const Dataset& dataset, int row, int index)
{
    return convert::toText(dataset.displayValue(row, index), dataset.fieldInfo(index).kind);
}

namespace {

// The rows of one dataset as the report reads them.
struct Snapshot
{
    QString name;
    Dataset* dataset = nullptr;
    QHash<QString, int> fields; // lower-case name -> column
    QVector<QStringList> rows;
    bool allRows = false; // a section's dataset; otherwise only the current row is held

    int column(const QString& field) const { return fields.value(field.toLower(), -1); }
};

struct CompiledElement
{
    const Element* element = nullptr;
    Expression expression; // Field, Expression, Image from a field
};

struct CompiledBand
{
    const Band* band = nullptr;
    std::vector<CompiledElement> elements;
};

struct Group
{
    QString source;
    SourceLine line;
    QString what;
    Expression key;
    CompiledBand* header = nullptr;
    CompiledBand* footer = nullptr;
};

struct CompiledSection
{
    const Section* section = nullptr;
    Snapshot* data = nullptr;
    CompiledBand* header = nullptr;
    CompiledBand* detail = nullptr;
    CompiledBand* footer = nullptr;
    std::vector<Group> groups;
    QVector<int> order; // rows in report order
};

// One element as one printing of its band places it: its box in millimetres from the band's
// top left corner (a line: from the top left to the bottom right corner), and what it prints.
struct PlacedElement
{
    QRectF box;
    QString text; // texts: the words; images: the picture's name
};

// One printing of a band: where its elements stand once the growing ones have their heights.
struct BandLayout
{
    std::vector<PlacedElement> elements;
    double height = 0;
};

// A failure while the report is laid out, its place in the template named.
struct RenderError
{
    QString message;
};

double mmToPx(double mm, double dpi)
{
    return mm * dpi / 25.4;
}

bool isText(ElementKind kind)
{
    return kind != ElementKind::Line && kind != ElementKind::Box && kind != ElementKind::Image;
}

// The work one pass over a report may take, counted in units: a character an expression makes
// is one, a character laid out LayoutWeight, an element ElementWeight, a band placed BandWeight,
// a page PageWeight. A pass may take BaseWork and PerRowWork for each row of the datasets the
// report runs over: some million characters of text, and thousands for each row, where a setup
// sheet takes a few hundred a row. A template that asks for more (text repeated over and over,
// a band repeated in many sections) is refused before it keeps the program busy.
constexpr qint64 BaseWork = 20'000'000;
constexpr qint64 PerRowWork = 50'000;
constexpr qint64 LayoutWeight = 20;
constexpr qint64 ElementWeight = 20;
constexpr qint64 BandWeight = 100;
constexpr qint64 PageWeight = 1000;

QPageSize::PageSizeId pageSizeId(const QString& paper)
{
    const QString p = paper.toLower();
    if (p == QLatin1String("a3")) return QPageSize::A3;
    if (p == QLatin1String("a5")) return QPageSize::A5;
    if (p == QLatin1String("letter")) return QPageSize::Letter;
    if (p == QLatin1String("legal")) return QPageSize::Legal;
    return QPageSize::A4;
}

} // namespace

struct Renderer::Impl : public Context
{
    const ReportTemplate& report;
    QList<Snapshot*> snapshots;
    std::vector<std::unique_ptr<Snapshot>> ownedSnapshots;
    std::vector<std::unique_ptr<CompiledBand>> bands;
    std::vector<CompiledSection> sections;
    CompiledBand* title = nullptr;
    CompiledBand* pageHeader = nullptr;
    CompiledBand* pageFooter = nullptr;
    CompiledBand* summary = nullptr;
    QString picturePath;
    QString templateFolder;
    QString templateName;
    QDateTime moment;
    QHash<QString, QImage> images; // by path and size shown at
    qint64 work = 0;
    qint64 workLimit = BaseWork;
    QImage measuring; // stands in for the device while the report is paged without one

    // The place being evaluated.
    Snapshot* currentSection = nullptr;
    int currentRow = -1;
    int pageNo = 1;
    int pagesTotal = 0;

    // Painting (null while paging).
    QPainter* painter = nullptr;
    QPagedPaintDevice* device = nullptr;
    double dpiX = 72, dpiY = 72;
    double pageHeightMm = 297;
    double y = 0; // millimetres from the top of the page
    double bottom = 0;

    explicit Impl(const ReportTemplate& r) : report(r)
    {
        measuring = QImage(1, 1, QImage::Format_RGB32);
        measuring.setDotsPerMeterX(qRound(600 / 0.0254));
        measuring.setDotsPerMeterY(qRound(600 / 0.0254));
    }

    // ---- where a message points ----
    // "…/Corvane.qr2, line 12, <expression>"
    QString place(const SourceLine& line, const QString& what) const
    {
        QString where = templateName.isEmpty() ? QString() : templateName + QStringLiteral(", ");
        if (line.number > 0) where += QStringLiteral("line %1, ").arg(line.number);
        return where + what;
    }
    QString located(const SourceLine& line, const QString& what, const QString& message) const
    {
        return QStringLiteral("%1: %2").arg(place(line, what), message);
    }
    static QString elementWhat(const Element& e)
    {
        return QLatin1Char('<') + elementKindName(e.kind) + QLatin1Char('>');
    }
    static QString bandWhat(const Band& b)
    {
        return QStringLiteral("<band kind=\"%1\">").arg(bandKindName(b.kind));
    }
    static QString sectionWhat(const Section& s)
    {
        return QStringLiteral("<section dataset=\"%1\">").arg(shortText(s.dataset));
    }

    void spend(qint64 units)
    {
        work += units;
        if (work > workLimit)
            throw RenderError{QStringLiteral("The report is too large to print: its template asks "
                                             "for far more text and pages than its rows can "
                                             "fill.")};
    }
    // The rows of the datasets the sections run over, each dataset once.
    qint64 dataRows() const
    {
        qint64 rows = 0;
        for (const Snapshot* s : snapshots)
            if (s->allRows) rows += s->rows.size();
        return rows;
    }

    // Evaluates an expression of the template; a failure names where it stands.
    Value evaluate(const Expression& expression, const SourceLine& line, const QString& what)
    {
        try {
            Value v = expression.evaluate(*this);
            spend(v.text.size() + 1);
            return v;
        } catch (const EvaluationError& e) {
            throw RenderError{located(line, what, e.message)};
        }
    }

    // ---- Context ----
    QString field(const QString& dataset, const QString& name) const override
    {
        const Snapshot* s = dataset.isEmpty() ? currentSection : find(dataset);
        if (!s) return {};
        const int column = s->column(name);
        if (column < 0) return {};
        int row = 0;
        if (s->allRows) {
            if (s != currentSection) return {};
            row = currentRow;
        }
        if (row < 0 || row >= s->rows.size()) return {};
        return s->rows[row].value(column);
    }
    int page() const override { return pageNo; }
    int pages() const override { return pagesTotal; }
    QDateTime now() const override { return moment; }

    Snapshot* find(const QString& name) const
    {
        for (Snapshot* s : snapshots)
            if (s->name.compare(name, Qt::CaseInsensitive) == 0) return s;
        return nullptr;
    }

    // ---- preparing ----
    Snapshot* take(const QString& name, const Datasets& offered, bool allRows, QString* error)
    {
        Snapshot* s = find(name);
        if (s) {
            if (allRows && !s->allRows) {
                // Held as one row so far; a section needs them all.
                s->allRows = true;
                readRows(*s);
            }
            return s;
        }
        Dataset* dataset = nullptr;
        QString offeredName;
        for (const auto& [n, ds] : offered)
            if (n.compare(name, Qt::CaseInsensitive) == 0) dataset = ds, offeredName = n;
        if (!dataset) {
            QStringList names;
            for (const auto& entry : offered)
                names << entry.first;
            *error = QStringLiteral("The report uses the dataset \"%1\", which is not offered "
                                    "here. Offered: %2.")
                         .arg(shortText(name), names.isEmpty() ? QStringLiteral("none")
                                                               : names.join(QStringLiteral(", ")));
            return nullptr;
        }
        auto owned = std::make_unique<Snapshot>();
        owned->name = offeredName;
        owned->dataset = dataset;
        owned->allRows = allRows;
        if (dataset->isOpen()) {
            for (int i = 0; i < dataset->fieldCount(); ++i)
                owned->fields.insert(dataset->fieldInfo(i).name.toLower(), i);
        }
        readRows(*owned);
        s = owned.get();
        ownedSnapshots.push_back(std::move(owned));
        snapshots.append(s);
        return s;
    }

    static void readRows(Snapshot& s)
    {
        s.rows.clear();
        Dataset& ds = *s.dataset;
        if (!ds.isOpen()) return;
        const int columns = ds.fieldCount();
        const auto readRow = [&](int row) {
            QStringList values;
            values.reserve(columns);
            for (int c = 0; c < columns; ++c)
                values.append(fieldText(ds, row, c));
            s.rows.append(values);
        };
        if (s.allRows) {
            const int count = ds.displayCount();
            s.rows.reserve(count);
            for (int row = 0; row < count; ++row)
                readRow(row);
        } else if (ds.currentDisplayRow() >= 0) {
            readRow(ds.currentDisplayRow());
        }
    }

    bool compileExpression(const QString& source, Snapshot* section, const Datasets& offered,
                           Expression& out, const QString& where, QString* error)
    {
        QString problem;
        out = Expression::parse(source, &problem);
        if (out.isEmpty()) {
            *error =
                QStringLiteral("%1: The report holds a faulty expression: %2.").arg(where, problem);
            return false;
        }
        for (const FieldRef& ref : out.fields()) {
            Snapshot* s = section;
            if (!ref.dataset.isEmpty()) {
                QString missing;
                s = take(ref.dataset, offered, false, &missing);
                if (!s) {
                    *error = QStringLiteral("%1: %2").arg(where, missing);
                    return false;
                }
            } else if (!s) {
                *error = QStringLiteral("%1: The field %2 stands outside a section; name its "
                                        "dataset (as in Table1.%2).")
                             .arg(where, shortText(ref.name));
                return false;
            }
            if (s->dataset->isOpen() && s->column(ref.name) < 0) {
                *error = QStringLiteral("%1: The dataset \"%2\" has no field %3.")
                             .arg(where, s->name, shortText(ref.name));
                return false;
            }
        }
        return true;
    }

    CompiledBand* compileBand(const Band& band, Snapshot* section, const Datasets& offered,
                              QString* error)
    {
        auto compiled = std::make_unique<CompiledBand>();
        compiled->band = &band;
        for (const Element& e : band.elements) {
            CompiledElement ce;
            ce.element = &e;
            QString source;
            if (e.kind == ElementKind::Field || (e.kind == ElementKind::Image && !e.file))
                source = e.text.trimmed();
            else if (e.kind == ElementKind::Expression)
                source = e.text;
            if (!source.isEmpty() && !compileExpression(source, section, offered, ce.expression,
                                                        place(e.line, elementWhat(e)), error))
                return nullptr;
            compiled->elements.push_back(std::move(ce));
        }
        bands.push_back(std::move(compiled));
        return bands.back().get();
    }

    bool compile(const Datasets& offered, QString* error)
    {
        // Sections first: their datasets are read whole, the others one row each.
        for (const Section& section : report.sections) {
            CompiledSection cs;
            cs.section = &section;
            QString missing;
            cs.data = take(section.dataset, offered, true, &missing);
            if (!cs.data) {
                *error = located(section.line, sectionWhat(section), missing);
                return false;
            }
            sections.push_back(std::move(cs));
        }
        for (const Band& band : report.bands) {
            CompiledBand* b = compileBand(band, nullptr, offered, error);
            if (!b) return false;
            switch (band.kind) {
            case BandKind::Title:
                title = b;
                break;
            case BandKind::PageHeader:
                pageHeader = b;
                break;
            case BandKind::PageFooter:
                pageFooter = b;
                break;
            default:
                summary = b;
                break;
            }
        }
        for (CompiledSection& cs : sections) {
            for (const Band& band : cs.section->bands) {
                CompiledBand* b = compileBand(band, cs.data, offered, error);
                if (!b) return false;
                if (band.kind == BandKind::Header)
                    cs.header = b;
                else if (band.kind == BandKind::Detail)
                    cs.detail = b;
                else if (band.kind == BandKind::Footer)
                    cs.footer = b;
                else {
                    Group* group = nullptr;
                    for (Group& g : cs.groups)
                        if (g.source == band.group) group = &g;
                    if (!group) {
                        Group g;
                        g.source = band.group;
                        g.line = band.line;
                        g.what = bandWhat(band);
                        if (!compileExpression(band.group, cs.data, offered, g.key,
                                               place(band.line, g.what), error))
                            return false;
                        cs.groups.push_back(std::move(g));
                        group = &cs.groups.back();
                    }
                    (band.kind == BandKind::GroupHeader ? group->header : group->footer) = b;
                }
            }
            if (!sort(cs, offered, error)) return false;
        }
        return true;
    }

    bool sort(CompiledSection& cs, const Datasets& offered, QString* error)
    {
        const int count = int(cs.data->rows.size());
        cs.order.resize(count);
        for (int i = 0; i < count; ++i)
            cs.order[i] = i;
        if (cs.section->sort.trimmed().isEmpty()) return true;
        Expression key;
        const QString what = sectionWhat(*cs.section);
        if (!compileExpression(cs.section->sort, cs.data, offered, key,
                               place(cs.section->line, what), error))
            return false;
        QVector<Value> keys(count);
        bool numeric = true;
        currentSection = cs.data;
        try {
            for (int i = 0; i < count; ++i) {
                currentRow = i;
                keys[i] = evaluate(key, cs.section->line, what);
                if (!keys[i].isNumber) numeric = false;
            }
        } catch (const RenderError& e) {
            *error = e.message;
            return false;
        }
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        collator.setNumericMode(true);
        std::stable_sort(cs.order.begin(), cs.order.end(), [&](int a, int b) {
            if (numeric) return keys[a].number < keys[b].number;
            return collator.compare(keys[a].text, keys[b].text) < 0;
        });
        currentSection = nullptr;
        currentRow = -1;
        return true;
    }

    // ---- laying out and painting ----
    double px(double mm) const { return mmToPx(mm, dpiX); }
    double py(double mm) const { return mmToPx(mm, dpiY); }

    QFont fontOf(const Element& e) const
    {
        QFont font(e.font.isEmpty() ? report.font : e.font);
        font.setPointSizeF(e.fontSize > 0 ? e.fontSize : report.fontSize);
        font.setBold(e.bold);
        font.setItalic(e.italic);
        return font;
    }

    // A picture fitted into a box of `shownAt` device pixels, read at that size; a file that
    // cannot be shown (missing, no plain file, not decodable, too large) leaves the box empty.
    QImage image(const QString& path, const QSize& shownAt)
    {
        const QString key =
            QStringLiteral("%1|%2x%3").arg(path).arg(shownAt.width()).arg(shownAt.height());
        auto it = images.find(key);
        if (it != images.end()) return *it;
        QImage img;
        QFile file(path);
        if (openRegularFile(file) == OpenResult::Opened) img = readPicture(file, shownAt).image;
        images.insert(key, img);
        return img;
    }

    QString picturePathOf(const QString& name, bool fromTemplate) const
    {
        if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))) {
            QString path = name;
            path.replace(QLatin1Char('\\'), QLatin1Char('/'));
            if (fromTemplate && QFileInfo(path).isRelative() && !templateFolder.isEmpty())
                return templateFolder + path;
            return path;
        }
        return (fromTemplate ? templateFolder : picturePath) + name;
    }

    // ---- laying a band out ----

    const QPaintDevice* measureDevice() const
    {
        return device ? static_cast<const QPaintDevice*>(device) : &measuring;
    }

    // What an element prints, worked out for the current row and page.
    QString textOf(const CompiledElement& ce)
    {
        const Element& e = *ce.element;
        spend(ElementWeight);
        switch (e.kind) {
        case ElementKind::Text:
            return e.text;
        case ElementKind::Field:
        case ElementKind::Expression:
            return evaluate(ce.expression, e.line, elementWhat(e)).text;
        case ElementKind::Image:
            return e.file ? e.text : evaluate(ce.expression, e.line, elementWhat(e)).text;
        case ElementKind::PageNumber:
            return QString::number(pageNo);
        case ElementKind::PageCount:
            return QString::number(pagesTotal);
        case ElementKind::Date:
            if (e.text.isEmpty()) return QLocale().toString(moment.date(), QLocale::ShortFormat);
            try {
                return formatDate(moment.date(), e.text);
            } catch (const EvaluationError& error) {
                throw RenderError{located(e.line, elementWhat(e), error.message)};
            }
        default:
            return {};
        }
    }

    // The room a band may take: the page between its header and its footer.
    double roomOnAPage() const
    {
        return pageHeightMm - report.marginTop - report.marginBottom - height(pageHeader) -
               height(pageFooter);
    }

    // The most characters a box can show: a line of the narrowest letters for each line of the
    // font that fits. Text beyond it is not laid out, so a value of any length costs no more
    // than a full box.
    static qsizetype capacity(const Element& e, double points, double heightMm, bool wrapped)
    {
        const double em = std::max(points, 0.1) * 25.4 / 72;
        const double perLine = std::max(0.0, e.width) / (0.2 * em) + 2;
        const double lines = wrapped ? std::max(0.0, heightMm) / em + 2 : 1;
        return qsizetype(std::clamp(perLine * lines, 64.0, 200000.0));
    }

    static QString capped(const QString& text, qsizetype most)
    {
        if (text.size() <= most) return text;
        qsizetype cut = most;
        if (text.at(cut - 1).isHighSurrogate()) --cut;
        return text.left(cut) + QStringLiteral("…");
    }

    // The height in millimetres the words need in a box of the element's width, broken into
    // lines.
    double neededHeight(const Element& e, const QString& text, double room)
    {
        const QFont font = fontOf(e);
        const QPaintDevice* dev = measureDevice();
        const double dpiW = dev->logicalDpiX();
        const double dpiH = dev->logicalDpiY();
        const double inset = (e.frame || e.fill.isValid()) ? 0.8 : 0;
        QString words = capped(text, capacity(e, font.pointSizeF(), room, true));
        words.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        const QFontMetricsF metrics(font, const_cast<QPaintDevice*>(dev));
        const double width = mmToPx(std::max(0.0, e.width - 2 * inset), dpiW);
        const QRectF needed =
            metrics.boundingRect(QRectF(0, 0, std::max(1.0, width), 1e9),
                                 int(Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap), words);
        // A little room for the rounding of another resolution.
        return needed.height() * 25.4 / dpiH + 0.3;
    }

    // Works out the texts of a band's elements and the place of each: a growing element is as
    // high as its words need; what stands wholly below it moves down by as much, boxes and lines
    // that reach below it stretch, and the band grows with it.
    BandLayout layOut(const CompiledBand& band)
    {
        BandLayout out;
        const Band& b = *band.band;
        const size_t n = band.elements.size();
        out.elements.resize(n);
        out.height = b.height;
        const double room = std::max(b.height, roomOnAPage());

        struct Grower
        {
            double top, bottom, growth, shift = 0;
        };
        std::vector<Grower> growers;
        std::vector<double> needed(n, -1);
        for (size_t i = 0; i < n; ++i) {
            const CompiledElement& ce = band.elements[i];
            const Element& e = *ce.element;
            PlacedElement& placed = out.elements[i];
            placed.box = QRectF(e.x, e.y, e.width, e.height);
            if (isText(e.kind) || e.kind == ElementKind::Image)
                placed.text = textOf(ce);
            else
                spend(ElementWeight);
            // What laying the words out costs, the same whether the pass pages or paints.
            if (isText(e.kind) && !placed.text.isEmpty()) {
                const double points = e.fontSize > 0 ? e.fontSize : report.fontSize;
                const double high = e.grow ? room : e.height;
                spend(std::min(placed.text.size(), capacity(e, points, high, e.wrap || e.grow)) *
                      LayoutWeight * (e.grow ? 2 : 1));
            }
            if (e.grow && isText(e.kind) && !placed.text.isEmpty()) {
                const double h =
                    std::min(neededHeight(e, placed.text, room), std::max(e.height, room - e.y));
                if (h > e.height + 1e-6) {
                    needed[i] = h;
                    growers.push_back({e.y, e.y + e.height, h - e.height});
                }
            }
        }
        if (growers.empty()) return out;

        // How far each grower moves: as far as the furthest grower wholly above it pushes.
        constexpr double Touch = 1e-6;
        std::sort(growers.begin(), growers.end(), [](const Grower& a, const Grower& c) {
            return a.top < c.top || (a.top == c.top && a.bottom < c.bottom);
        });
        using Done = std::pair<double, double>; // bottom, how far it pushes what is below
        std::priority_queue<Done, std::vector<Done>, std::greater<>> above;
        double push = 0;
        for (Grower& g : growers) {
            while (!above.empty() && above.top().first <= g.top + Touch) {
                push = std::max(push, above.top().second);
                above.pop();
            }
            g.shift = push;
            above.emplace(g.bottom, g.shift + g.growth);
        }
        // The push at any height: the most of the growers that end above it.
        std::sort(growers.begin(), growers.end(),
                  [](const Grower& a, const Grower& c) { return a.bottom < c.bottom; });
        std::vector<double> bottoms, pushes;
        double most = 0;
        for (const Grower& g : growers) {
            most = std::max(most, g.shift + g.growth);
            bottoms.push_back(g.bottom);
            pushes.push_back(most);
        }
        const auto pushAt = [&](double y) {
            const auto it = std::upper_bound(bottoms.begin(), bottoms.end(), y + Touch);
            return it == bottoms.begin() ? 0.0 : pushes[size_t(it - bottoms.begin() - 1)];
        };

        double bottom = b.height + pushAt(b.height);
        for (size_t i = 0; i < n; ++i) {
            const Element& e = *band.elements[i].element;
            QRectF& box = out.elements[i].box;
            if (needed[i] >= 0) {
                box.moveTop(e.y + pushAt(e.y));
                box.setHeight(needed[i]);
                bottom = std::max(bottom, box.bottom());
            } else if (e.kind == ElementKind::Box || e.kind == ElementKind::Line) {
                // Both ends move with what stands above them, so a frame around a growing text
                // stretches with it.
                const double y1 = e.y + pushAt(e.y);
                const double y2 = e.y + e.height + pushAt(e.y + e.height);
                box.setTop(y1);
                box.setHeight(y2 - y1);
            } else {
                box.moveTop(e.y + pushAt(e.y));
            }
        }
        out.height = std::min(bottom, room);
        return out;
    }

    // ---- painting ----

    void paintElement(const CompiledElement& ce, const PlacedElement& placed, double top)
    {
        const Element& e = *ce.element;
        QPainter& p = *painter;
        const double left = report.marginLeft;
        const QRectF box = placed.box;
        const QRectF rect(px(left + box.x()), py(top + box.y()), px(box.width()), py(box.height()));
        const QColor ink = e.color.isValid() ? e.color : QColor(Qt::black);
        const double pen = px(e.penWidth > 0 ? e.penWidth : 0.2);

        switch (e.kind) {
        case ElementKind::Line:
            p.setPen(QPen(ink, pen, Qt::SolidLine, Qt::FlatCap));
            p.drawLine(QPointF(px(left + box.x()), py(top + box.y())),
                       QPointF(px(left + box.x() + box.width()), py(top + box.y() + box.height())));
            return;
        case ElementKind::Box:
            p.setPen(e.frame || !e.fill.isValid() ? QPen(ink, pen) : QPen(Qt::NoPen));
            p.setBrush(e.fill.isValid() ? QBrush(e.fill) : QBrush(Qt::NoBrush));
            p.drawRect(rect);
            p.setBrush(Qt::NoBrush);
            return;
        case ElementKind::Image: {
            const QString name = placed.text.trimmed();
            if (!name.isEmpty() && rect.width() >= 1 && rect.height() >= 1) {
                const QSize shownAt = rect.size().toSize().boundedTo(QSize(16384, 16384));
                const QImage img = image(picturePathOf(name, e.file), shownAt);
                if (!img.isNull()) {
                    QSizeF size = img.size();
                    size.scale(rect.size(), Qt::KeepAspectRatio);
                    const QRectF target(rect.center().x() - size.width() / 2,
                                        rect.center().y() - size.height() / 2, size.width(),
                                        size.height());
                    p.setRenderHint(QPainter::SmoothPixmapTransform);
                    p.drawImage(target, img);
                }
            }
            if (e.frame) {
                p.setPen(QPen(ink, pen));
                p.drawRect(rect);
            }
            return;
        }
        default:
            break;
        }

        QString text = placed.text;
        if (e.fill.isValid()) p.fillRect(rect, e.fill);
        if (e.frame) {
            p.setPen(QPen(ink, pen));
            p.setBrush(Qt::NoBrush);
            p.drawRect(rect);
        }
        if (text.isEmpty()) return;
        const QFont font = fontOf(e);
        p.setFont(font);
        p.setPen(ink);
        // A little room inside a frame or a filled box.
        const double inset = (e.frame || e.fill.isValid()) ? px(0.8) : 0;
        const QRectF inner = rect.adjusted(inset, 0, -inset, 0);
        Qt::Alignment align = e.align == Align::Center  ? Qt::AlignHCenter
                              : e.align == Align::Right ? Qt::AlignRight
                                                        : Qt::AlignLeft;
        if (e.wrap || e.grow) {
            text = capped(text, capacity(e, font.pointSizeF(), box.height(), true));
            text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
            p.save();
            p.setClipRect(rect, Qt::IntersectClip);
            // A growing text that is not set to wrap stands in the middle of its height, as a
            // one-line text does, while it fits its designed box.
            const Qt::Alignment vertical = e.wrap ? Qt::AlignTop : Qt::AlignVCenter;
            p.drawText(inner, int(align | vertical | Qt::TextWordWrap), text);
            p.restore();
        } else {
            // One line; what does not fit ends in an ellipsis.
            text = capped(text, capacity(e, font.pointSizeF(), box.height(), false));
            text.replace(QLatin1String("\r\n"), QLatin1String(" "));
            text.replace(QLatin1Char('\n'), QLatin1Char(' '));
            const QFontMetricsF metrics(font, device);
            text = metrics.elidedText(text, Qt::ElideRight, inner.width());
            p.drawText(inner, int(align | Qt::AlignVCenter | Qt::TextSingleLine), text);
        }
    }

    void paintBand(const CompiledBand& band, const BandLayout& layout, double top, bool alternate)
    {
        if (!painter) return;
        const Band& b = *band.band;
        const QColor fill = alternate && b.alternateFill.isValid() ? b.alternateFill : b.fill;
        const QRectF whole(px(report.marginLeft), py(top),
                           px(pageWidthMm - report.marginLeft - report.marginRight),
                           py(layout.height));
        if (fill.isValid()) painter->fillRect(whole, fill);
        painter->save();
        if (layout.height > b.height) {
            // A band grown past the page's room ends above the page footer.
            const double room = std::max(b.height, bottom - top);
            painter->setClipRect(QRectF(0, py(top), px(pageWidthMm), py(room)), Qt::IntersectClip);
        }
        for (size_t i = 0; i < band.elements.size(); ++i)
            paintElement(band.elements[i], layout.elements[i], top);
        painter->restore();
    }

    double pageWidthMm = 210;
    const CompiledBand* repeatHeader = nullptr; // the section header, repeated on new pages
    bool pageOpen = false;

    double height(const CompiledBand* band) const { return band ? band->band->height : 0; }

    void openPage()
    {
        if (pageOpen) return;
        if (painter && pageNo > 1) device->newPage();
        pageOpen = true;
        spend(PageWeight);
        y = report.marginTop;
        bottom = pageHeightMm - report.marginBottom - height(pageFooter);
        if (pageHeader) {
            paintBand(*pageHeader, layOutFixed(*pageHeader), y, false);
            y += height(pageHeader);
        }
        if (repeatHeader) {
            paintBand(*repeatHeader, layOutFixed(*repeatHeader), y, false);
            y += height(repeatHeader);
        }
    }

    void closePage()
    {
        if (!pageOpen) return;
        if (pageFooter)
            paintBand(*pageFooter, layOutFixed(*pageFooter),
                      pageHeightMm - report.marginBottom - height(pageFooter), false);
        pageOpen = false;
        ++pageNo;
    }

    // Places a band below the last one, on a new page when it does not fit; `keep` is the room
    // the bands that must follow it on the same page need.
    void place(const CompiledBand* band, bool alternate = false, double keep = 0)
    {
        if (!band) return;
        openPage();
        spend(BandWeight);
        BandLayout layout = layOut(*band);
        const double h = layout.height;
        const double top = report.marginTop + height(pageHeader) + height(repeatHeader);
        // A band that cannot fit even on an empty page is printed where it stands.
        if (y + h + keep > bottom + 1e-6 && y > top + 1e-6) {
            closePage();
            openPage();
            // Page numbers and the like are those of the new page.
            layout = layOut(*band);
        }
        paintBand(*band, layout, y, alternate);
        y += h;
    }

    // The bands at the top and the foot of every page keep their designed heights: the room
    // of the page is worked out from them.
    BandLayout layOutFixed(const CompiledBand& band)
    {
        BandLayout layout = layOut(band);
        layout.height = band.band->height;
        return layout;
    }

    // One pass over the report: paging it, or painting it. Throws RenderError.
    void run()
    {
        work = 0;
        pageNo = 1;
        pageOpen = false;
        repeatHeader = nullptr;
        currentSection = nullptr;
        currentRow = -1;
        for (auto& b : bands)
            for (CompiledElement& e : b->elements)
                e.expression.resetAggregates();
        openPage();
        place(title);
        for (CompiledSection& cs : sections) {
            currentSection = cs.data;
            currentRow = -1;
            for (CompiledBand* b : {cs.header, cs.detail, cs.footer})
                if (b) resetAggregates(*b);
            for (Group& g : cs.groups)
                for (CompiledBand* b : {g.header, g.footer})
                    if (b) resetAggregates(*b);
            // The section header needs room for at least one row below it.
            place(cs.header, false, height(cs.detail));
            repeatHeader = cs.header;
            QVector<QString> keys(int(cs.groups.size()));
            int previous = -1;
            for (int n = 0; n < cs.order.size(); ++n) {
                const int row = cs.order[n];
                currentRow = row;
                // The outermost group whose key changes closes the groups inside it too.
                int changed = previous < 0 ? 0 : int(cs.groups.size());
                for (int g = 0; g < int(cs.groups.size()); ++g) {
                    const QString key =
                        evaluate(cs.groups[g].key, cs.groups[g].line, cs.groups[g].what).text;
                    if (key != keys[g]) changed = std::min(changed, g);
                    keys[g] = key;
                }
                if (changed < int(cs.groups.size())) {
                    if (previous >= 0) {
                        currentRow = previous;
                        closeGroups(cs, changed);
                        currentRow = row;
                    }
                    for (int g = changed; g < int(cs.groups.size()); ++g) {
                        if (cs.groups[g].footer) resetAggregates(*cs.groups[g].footer);
                        double keep = height(cs.detail);
                        for (int inner = g + 1; inner < int(cs.groups.size()); ++inner)
                            keep += height(cs.groups[inner].header);
                        place(cs.groups[g].header, false, keep);
                    }
                }
                accumulate(cs);
                place(cs.detail, n % 2 == 1);
                previous = row;
            }
            if (previous >= 0) {
                currentRow = previous;
                closeGroups(cs, 0);
            }
            repeatHeader = nullptr;
            place(cs.footer);
        }
        currentSection = nullptr;
        currentRow = -1;
        place(summary);
        closePage();
    }

    void closeGroups(CompiledSection& cs, int downTo)
    {
        for (int g = int(cs.groups.size()) - 1; g >= downTo; --g)
            place(cs.groups[g].footer);
    }

    static void resetAggregates(CompiledBand& band)
    {
        for (CompiledElement& e : band.elements)
            e.expression.resetAggregates();
    }

    void accumulate(CompiledSection& cs)
    {
        const auto add = [this](CompiledBand* b) {
            if (!b) return;
            for (CompiledElement& e : b->elements) {
                if (!e.expression.hasAggregates()) continue;
                try {
                    e.expression.accumulate(*this);
                } catch (const EvaluationError& error) {
                    throw RenderError{
                        located(e.element->line, elementWhat(*e.element), error.message)};
                }
            }
        };
        add(cs.header);
        add(cs.detail);
        add(cs.footer);
        for (Group& g : cs.groups) {
            add(g.header);
            add(g.footer);
        }
        add(summary);
        add(pageFooter);
    }
};

Renderer::Renderer(ReportTemplate report, Datasets datasets)
    : m_report(std::move(report)), m_datasets(std::move(datasets))
{
}

Renderer::~Renderer() = default;

bool Renderer::prepare(QString* error)
{
    QString problem;
    d = std::make_unique<Impl>(m_report);
    d->picturePath = picturePath;
    d->templateFolder = templateFolder;
    d->templateName = templateName;
    d->moment = now;
    const QPageLayout layout = pageLayout();
    const QSizeF size = layout.fullRect(QPageLayout::Millimeter).size();
    d->pageWidthMm = size.width();
    d->pageHeightMm = size.height();
    if (!d->compile(m_datasets, &problem)) {
        d.reset();
        if (error) *error = problem;
        return false;
    }
    d->painter = nullptr;
    d->workLimit = BaseWork + PerRowWork * d->dataRows();
    try {
        d->run();
    } catch (const RenderError& e) {
        d.reset();
        if (error) *error = e.message;
        return false;
    }
    m_pages = d->pageNo - 1;
    d->pagesTotal = m_pages;
    return true;
}

int Renderer::rowCount() const
{
    int rows = 0;
    if (d)
        for (const CompiledSection& cs : d->sections)
            rows += cs.order.size();
    return rows;
}

QPageLayout Renderer::pageLayout() const
{
    return QPageLayout(QPageSize(pageSizeId(m_report.paper)),
                       m_report.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

void Renderer::setUpDevice(QPagedPaintDevice& device) const
{
    device.setPageLayout(pageLayout());
}

bool Renderer::render(QPagedPaintDevice& device, QString* error)
{
    if (!d && !prepare(error)) return false;
    QPainter painter;
    if (!painter.begin(&device)) {
        if (error) *error = QStringLiteral("The report cannot be printed on this device.");
        return false;
    }
    d->painter = &painter;
    d->device = &device;
    d->dpiX = device.logicalDpiX();
    d->dpiY = device.logicalDpiY();
    // The device's own page (the printer's paper when its settings rule).
    d->pageWidthMm = device.width() * 25.4 / d->dpiX;
    d->pageHeightMm = device.height() * 25.4 / d->dpiY;
    // Paged again on this device's paper, then painted.
    bool done = true;
    try {
        d->painter = nullptr;
        d->run();
        m_pages = d->pageNo - 1;
        d->pagesTotal = m_pages;
        d->painter = &painter;
        d->run();
    } catch (const RenderError& e) {
        if (error) *error = e.message;
        done = false;
    }
    d->painter = nullptr;
    d->device = nullptr;
    painter.end();
    return done;
}

bool Renderer::renderPdf(const QString& path, QString* error)
{
    if (!d && !prepare(error)) return false;
    // Written whole or not at all: a file that was there stays until the new one is complete.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("The PDF file %1 cannot be written: %2.")
                         .arg(path, file.errorString());
        return false;
    }
    QString problem;
    {
        QPdfWriter writer(&file);
        writer.setResolution(600);
        writer.setCreator(QStringLiteral("Corvane"));
        writer.setTitle(m_report.title);
        setUpDevice(writer);
        if (!render(writer, &problem)) {
            if (error)
                *error = problem.isEmpty()
                             ? QStringLiteral("The PDF file %1 cannot be written.").arg(path)
                             : problem;
            return false;
        }
    }
    if (!file.commit()) {
        if (error)
            *error = QStringLiteral("The PDF file %1 cannot be written: %2.")
                         .arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace corvane::report
