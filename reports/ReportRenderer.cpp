#include "reports/ReportRenderer.h"

#include "data/Dataset.h"
#include "data/Field.h"
#include "reports/ReportExpression.h"

#include <QCollator>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImageReader>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>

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

double mmToPx(double mm, double dpi)
{
    return mm * dpi / 25.4;
}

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
    QDateTime moment;
    QHash<QString, QImage> images;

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

    explicit Impl(const ReportTemplate& r) : report(r) {}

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
                         .arg(name, names.isEmpty() ? QStringLiteral("none")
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
                           Expression& out, QString* error)
    {
        QString problem;
        out = Expression::parse(source, &problem);
        if (out.isEmpty()) {
            *error = QStringLiteral("The report holds a faulty expression: %1.").arg(problem);
            return false;
        }
        for (const FieldRef& ref : out.fields()) {
            Snapshot* s = section;
            if (!ref.dataset.isEmpty()) {
                s = take(ref.dataset, offered, false, error);
                if (!s) return false;
            } else if (!s) {
                *error = QStringLiteral("The field %1 stands outside a section; name its dataset "
                                        "(as in Table1.%1).")
                             .arg(ref.name);
                return false;
            }
            if (s->dataset->isOpen() && s->column(ref.name) < 0) {
                *error =
                    QStringLiteral("The dataset \"%1\" has no field %2.").arg(s->name, ref.name);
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
            if (!source.isEmpty() &&
                !compileExpression(source, section, offered, ce.expression, error))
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
            cs.data = take(section.dataset, offered, true, error);
            if (!cs.data) return false;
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
                        if (!compileExpression(band.group, cs.data, offered, g.key, error))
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
        if (!compileExpression(cs.section->sort, cs.data, offered, key, error)) return false;
        QVector<Value> keys(count);
        bool numeric = true;
        currentSection = cs.data;
        for (int i = 0; i < count; ++i) {
            currentRow = i;
            keys[i] = key.evaluate(*this);
            if (!keys[i].isNumber) numeric = false;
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

    QImage image(const QString& path)
    {
        auto it = images.find(path);
        if (it != images.end()) return *it;
        QImageReader reader(path);
        reader.setAutoTransform(true);
        QImage img = reader.read();
        images.insert(path, img);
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

    void paintElement(const CompiledElement& ce, double top)
    {
        const Element& e = *ce.element;
        QPainter& p = *painter;
        const double left = report.marginLeft;
        const QRectF rect(px(left + e.x), py(top + e.y), px(e.width), py(e.height));
        const QColor ink = e.color.isValid() ? e.color : QColor(Qt::black);
        const double pen = px(e.penWidth > 0 ? e.penWidth : 0.2);

        switch (e.kind) {
        case ElementKind::Line:
            p.setPen(QPen(ink, pen, Qt::SolidLine, Qt::FlatCap));
            p.drawLine(QPointF(px(left + e.x), py(top + e.y)),
                       QPointF(px(left + e.x + e.width), py(top + e.y + e.height)));
            return;
        case ElementKind::Box:
            p.setPen(e.frame || !e.fill.isValid() ? QPen(ink, pen) : QPen(Qt::NoPen));
            p.setBrush(e.fill.isValid() ? QBrush(e.fill) : QBrush(Qt::NoBrush));
            p.drawRect(rect);
            p.setBrush(Qt::NoBrush);
            return;
        case ElementKind::Image: {
            const QString name = (e.file ? e.text : ce.expression.text(*this)).trimmed();
            if (!name.isEmpty()) {
                const QImage img = image(picturePathOf(name, e.file));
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

        QString text;
        switch (e.kind) {
        case ElementKind::Text:
            text = e.text;
            break;
        case ElementKind::Field:
        case ElementKind::Expression:
            text = ce.expression.text(*this);
            break;
        case ElementKind::PageNumber:
            text = QString::number(pageNo);
            break;
        case ElementKind::PageCount:
            text = QString::number(pagesTotal);
            break;
        case ElementKind::Date:
            text = e.text.isEmpty() ? QLocale().toString(moment.date(), QLocale::ShortFormat)
                                    : moment.date().toString(e.text);
            break;
        default:
            break;
        }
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
        if (e.wrap) {
            text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
            p.save();
            p.setClipRect(rect);
            p.drawText(inner, int(align | Qt::AlignTop | Qt::TextWordWrap), text);
            p.restore();
        } else {
            // One line; what does not fit ends in an ellipsis.
            text.replace(QLatin1String("\r\n"), QLatin1String(" "));
            text.replace(QLatin1Char('\n'), QLatin1Char(' '));
            const QFontMetricsF metrics(font, device);
            text = metrics.elidedText(text, Qt::ElideRight, inner.width());
            p.drawText(inner, int(align | Qt::AlignVCenter | Qt::TextSingleLine), text);
        }
    }

    void paintBand(const CompiledBand& band, double top, bool alternate)
    {
        if (!painter) return;
        const Band& b = *band.band;
        const QColor fill = alternate && b.alternateFill.isValid() ? b.alternateFill : b.fill;
        if (fill.isValid())
            painter->fillRect(QRectF(px(report.marginLeft), py(top),
                                     px(pageWidthMm - report.marginLeft - report.marginRight),
                                     py(b.height)),
                              fill);
        for (const CompiledElement& e : band.elements)
            paintElement(e, top);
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
        y = report.marginTop;
        bottom = pageHeightMm - report.marginBottom - height(pageFooter);
        if (pageHeader) {
            paintBand(*pageHeader, y, false);
            y += height(pageHeader);
        }
        if (repeatHeader) {
            paintBand(*repeatHeader, y, false);
            y += height(repeatHeader);
        }
    }

    void closePage()
    {
        if (!pageOpen) return;
        if (pageFooter)
            paintBand(*pageFooter, pageHeightMm - report.marginBottom - height(pageFooter), false);
        pageOpen = false;
        ++pageNo;
    }

    // Places a band below the last one, on a new page when it does not fit; `keep` is the room
    // the bands that must follow it on the same page need.
    void place(const CompiledBand* band, bool alternate = false, double keep = 0)
    {
        if (!band) return;
        openPage();
        const double h = band->band->height;
        const double top = report.marginTop + height(pageHeader) + height(repeatHeader);
        // A band that cannot fit even on an empty page is printed where it stands.
        if (y + h + keep > bottom + 1e-6 && y > top + 1e-6) {
            closePage();
            openPage();
        }
        paintBand(*band, y, alternate);
        y += h;
    }

    void run()
    {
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
                    const QString key = cs.groups[g].key.text(*this);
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
            for (CompiledElement& e : b->elements)
                if (e.expression.hasAggregates()) e.expression.accumulate(*this);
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
    d->moment = now;
    if (!d->compile(m_datasets, &problem)) {
        d.reset();
        if (error) *error = problem;
        return false;
    }
    const QPageLayout layout = pageLayout();
    const QSizeF size = layout.fullRect(QPageLayout::Millimeter).size();
    d->pageWidthMm = size.width();
    d->pageHeightMm = size.height();
    d->painter = nullptr;
    d->run();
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
    d->painter = nullptr;
    d->run();
    m_pages = d->pageNo - 1;
    d->pagesTotal = m_pages;
    d->painter = &painter;
    d->run();
    d->painter = nullptr;
    d->device = nullptr;
    painter.end();
    return true;
}

bool Renderer::renderPdf(const QString& path, QString* error)
{
    if (!d && !prepare(error)) return false;
    QPdfWriter writer(path);
    writer.setResolution(600);
    writer.setCreator(QStringLiteral("Corvane"));
    writer.setTitle(m_report.title);
    setUpDevice(writer);
    QString problem;
    if (!render(writer, &problem)) {
        if (error) *error = QStringLiteral("The PDF file %1 cannot be written.").arg(path);
        return false;
    }
    return true;
}

} // namespace corvane::report
