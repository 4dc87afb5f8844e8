#include "reports/designer/DesignerPropertyPanel.h"

#include "reports/ReportExpression.h"
#include "reports/designer/DesignerCanvas.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace corvane {

using namespace report;

namespace {

// A spin box of millimetres, two decimals.
QDoubleSpinBox* millimetres(QWidget* parent, double min, double max, const QString& name)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(name);
    box->setRange(min, max);
    box->setDecimals(2);
    box->setSingleStep(0.5);
    box->setSuffix(QStringLiteral(" mm"));
    box->setKeyboardTracking(false);
    box->setAccelerated(true);
    return box;
}

// A row of a form: the label names the control for screen readers too.
void addRow(QFormLayout* form, const QString& label, QWidget* field, QLabel** labelOut = nullptr)
{
    // No mnemonics in the panel: Alt and a letter belong to the menus.
    auto* text = new QLabel(label, form->parentWidget());
    text->setBuddy(field);
    form->addRow(text, field);
    QString name = label;
    if (name.endsWith(QLatin1Char(':'))) name.chop(1);
    field->setAccessibleName(name);
    if (labelOut) *labelOut = text;
}

} // namespace

DesignerPropertyPanel::DesignerPropertyPanel(ReportDocument* document, DesignerCanvas* canvas,
                                             const ReportSetup& setup, QWidget* parent)
    : QScrollArea(parent), m_document(document), m_canvas(canvas), m_setup(setup)
{
    setObjectName(QStringLiteral("PropertyPanel"));
    setAccessibleName(QStringLiteral("Properties"));
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* holder = new QWidget(this);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(6, 6, 6, 6);

    // The element.
    ElementGroup = new QGroupBox(QStringLiteral("Element"), holder);
    ElementGroup->setObjectName(QStringLiteral("ElementGroup"));
    auto* form = new QFormLayout(ElementGroup);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    KindLabel = new QLabel(ElementGroup);
    KindLabel->setObjectName(QStringLiteral("KindLabel"));
    addRow(form, QStringLiteral("Kind:"), KindLabel);
    XEdit = millimetres(ElementGroup, 0, 1000, QStringLiteral("XEdit"));
    YEdit = millimetres(ElementGroup, 0, 1000, QStringLiteral("YEdit"));
    WidthEdit = millimetres(ElementGroup, -1000, 1000, QStringLiteral("WidthEdit"));
    HeightEdit = millimetres(ElementGroup, -1000, 1000, QStringLiteral("HeightEdit"));
    addRow(form, QStringLiteral("Left:"), XEdit);
    addRow(form, QStringLiteral("Top:"), YEdit);
    addRow(form, QStringLiteral("Width:"), WidthEdit);
    addRow(form, QStringLiteral("Height:"), HeightEdit);
    ContentEdit = new QLineEdit(ElementGroup);
    ContentEdit->setObjectName(QStringLiteral("ContentEdit"));
    addRow(form, QStringLiteral("Content:"), ContentEdit, &ContentLabel);
    FromFileBox = new QCheckBox(QStringLiteral("Picture from a file"), ElementGroup);
    FromFileBox->setObjectName(QStringLiteral("FromFileBox"));
    form->addRow(QString(), FromFileBox);
    FontBox = new QComboBox(ElementGroup);
    FontBox->setObjectName(QStringLiteral("FontBox"));
    FontBox->addItem(QStringLiteral("(report font)"), QString());
    for (const QString& family : QFontDatabase::families())
        FontBox->addItem(family, family);
    FontBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    FontBox->setMinimumContentsLength(10);
    addRow(form, QStringLiteral("Font:"), FontBox);
    FontSizeEdit = new QDoubleSpinBox(ElementGroup);
    FontSizeEdit->setObjectName(QStringLiteral("FontSizeEdit"));
    FontSizeEdit->setRange(0, 200);
    FontSizeEdit->setDecimals(1);
    FontSizeEdit->setSuffix(QStringLiteral(" pt"));
    FontSizeEdit->setSpecialValueText(QStringLiteral("(report size)"));
    FontSizeEdit->setKeyboardTracking(false);
    addRow(form, QStringLiteral("Size:"), FontSizeEdit);
    auto* styleRow = new QWidget(ElementGroup);
    auto* styleLayout = new QHBoxLayout(styleRow);
    styleLayout->setContentsMargins(0, 0, 0, 0);
    BoldBox = new QCheckBox(QStringLiteral("Bold"), styleRow);
    BoldBox->setObjectName(QStringLiteral("BoldBox"));
    ItalicBox = new QCheckBox(QStringLiteral("Italic"), styleRow);
    ItalicBox->setObjectName(QStringLiteral("ItalicBox"));
    styleLayout->addWidget(BoldBox);
    styleLayout->addWidget(ItalicBox);
    styleLayout->addStretch();
    styleRow->setAccessibleName(QStringLiteral("Style"));
    form->addRow(QString(), styleRow);
    AlignBox = new QComboBox(ElementGroup);
    AlignBox->setObjectName(QStringLiteral("AlignBox"));
    AlignBox->addItems({QStringLiteral("Left"), QStringLiteral("Centre"), QStringLiteral("Right")});
    addRow(form, QStringLiteral("Alignment:"), AlignBox);
    auto* flagsRow = new QWidget(ElementGroup);
    auto* flagsLayout = new QHBoxLayout(flagsRow);
    flagsLayout->setContentsMargins(0, 0, 0, 0);
    WrapBox = new QCheckBox(QStringLiteral("Wrap"), flagsRow);
    WrapBox->setObjectName(QStringLiteral("WrapBox"));
    GrowBox = new QCheckBox(QStringLiteral("Grow"), flagsRow);
    GrowBox->setObjectName(QStringLiteral("GrowBox"));
    GrowBox->setToolTip(QStringLiteral("Break the text into lines and make the box as high as "
                                       "they need; what stands below moves down"));
    FrameBox = new QCheckBox(QStringLiteral("Frame"), flagsRow);
    FrameBox->setObjectName(QStringLiteral("FrameBox"));
    flagsLayout->addWidget(WrapBox);
    flagsLayout->addWidget(GrowBox);
    flagsLayout->addWidget(FrameBox);
    flagsLayout->addStretch();
    flagsRow->setAccessibleName(QStringLiteral("Wrap, grow and frame"));
    form->addRow(QString(), flagsRow);
    ColorEdit = new ColorButton(QStringLiteral("Black"), ElementGroup);
    ColorEdit->setObjectName(QStringLiteral("ColorEdit"));
    addRow(form, QStringLiteral("Colour:"), ColorEdit);
    FillEdit = new ColorButton(QStringLiteral("None"), ElementGroup);
    FillEdit->setObjectName(QStringLiteral("FillEdit"));
    addRow(form, QStringLiteral("Fill:"), FillEdit);
    PenWidthEdit = millimetres(ElementGroup, 0, 10, QStringLiteral("PenWidthEdit"));
    PenWidthEdit->setSingleStep(0.1);
    PenWidthEdit->setSpecialValueText(QStringLiteral("(thin, 0.2 mm)"));
    addRow(form, QStringLiteral("Pen width:"), PenWidthEdit);
    column->addWidget(ElementGroup);

    // The band.
    BandGroup = new QGroupBox(QStringLiteral("Band"), holder);
    BandGroup->setObjectName(QStringLiteral("BandGroup"));
    auto* bandForm = new QFormLayout(BandGroup);
    bandForm->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    BandLabel = new QLabel(BandGroup);
    BandLabel->setObjectName(QStringLiteral("BandLabel"));
    BandLabel->setWordWrap(true);
    addRow(bandForm, QStringLiteral("Band:"), BandLabel);
    BandHeightEdit = millimetres(BandGroup, 0, 1000, QStringLiteral("BandHeightEdit"));
    addRow(bandForm, QStringLiteral("Band height:"), BandHeightEdit);
    BandFillEdit = new ColorButton(QStringLiteral("None"), BandGroup);
    BandFillEdit->setObjectName(QStringLiteral("BandFillEdit"));
    addRow(bandForm, QStringLiteral("Band fill:"), BandFillEdit);
    AlternateFillEdit = new ColorButton(QStringLiteral("None"), BandGroup);
    AlternateFillEdit->setObjectName(QStringLiteral("AlternateFillEdit"));
    addRow(bandForm, QStringLiteral("Every 2nd row:"), AlternateFillEdit);
    DatasetBox = new QComboBox(BandGroup);
    DatasetBox->setObjectName(QStringLiteral("DatasetBox"));
    for (const auto& offered : m_setup.offeredDatasets())
        DatasetBox->addItem(offered.first);
    addRow(bandForm, QStringLiteral("Dataset:"), DatasetBox);
    SortEdit = new QLineEdit(BandGroup);
    SortEdit->setObjectName(QStringLiteral("SortEdit"));
    SortEdit->setPlaceholderText(QStringLiteral("as the dataset holds them"));
    addRow(bandForm, QStringLiteral("Sort by:"), SortEdit);
    GroupFieldBox = new QComboBox(BandGroup);
    GroupFieldBox->setObjectName(QStringLiteral("GroupFieldBox"));
    GroupFieldBox->setEditable(m_setup.UserSettings.testFlag(ReportSetup::NewCalculatedFields));
    GroupFieldBox->setInsertPolicy(QComboBox::NoInsert);
    addRow(bandForm, QStringLiteral("Group by:"), GroupFieldBox);
    column->addWidget(BandGroup);

    // The page.
    ReportGroup = new QGroupBox(QStringLiteral("Report"), holder);
    ReportGroup->setObjectName(QStringLiteral("ReportGroup"));
    auto* reportForm = new QFormLayout(ReportGroup);
    reportForm->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    TitleEdit = new QLineEdit(ReportGroup);
    TitleEdit->setObjectName(QStringLiteral("TitleEdit"));
    addRow(reportForm, QStringLiteral("Title:"), TitleEdit);
    PaperBox = new QComboBox(ReportGroup);
    PaperBox->setObjectName(QStringLiteral("PaperBox"));
    PaperBox->addItems({QStringLiteral("A4"), QStringLiteral("A3"), QStringLiteral("A5"),
                        QStringLiteral("Letter"), QStringLiteral("Legal")});
    addRow(reportForm, QStringLiteral("Paper:"), PaperBox);
    OrientationBox = new QComboBox(ReportGroup);
    OrientationBox->setObjectName(QStringLiteral("OrientationBox"));
    OrientationBox->addItems({QStringLiteral("Portrait"), QStringLiteral("Landscape")});
    addRow(reportForm, QStringLiteral("Orientation:"), OrientationBox);
    const QString marginNames[4] = {QStringLiteral("Left margin:"), QStringLiteral("Top margin:"),
                                    QStringLiteral("Right margin:"),
                                    QStringLiteral("Bottom margin:")};
    const QString marginObjects[4] = {
        QStringLiteral("MarginLeftEdit"), QStringLiteral("MarginTopEdit"),
        QStringLiteral("MarginRightEdit"), QStringLiteral("MarginBottomEdit")};
    for (int i = 0; i < 4; ++i) {
        MarginEdits[i] = millimetres(ReportGroup, 0, 100, marginObjects[i]);
        addRow(reportForm, marginNames[i], MarginEdits[i]);
    }
    ReportFontBox = new QComboBox(ReportGroup);
    ReportFontBox->setObjectName(QStringLiteral("ReportFontBox"));
    for (const QString& family : QFontDatabase::families())
        ReportFontBox->addItem(family);
    ReportFontBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ReportFontBox->setMinimumContentsLength(10);
    addRow(reportForm, QStringLiteral("Report font:"), ReportFontBox);
    ReportFontSizeEdit = new QDoubleSpinBox(ReportGroup);
    ReportFontSizeEdit->setObjectName(QStringLiteral("ReportFontSizeEdit"));
    ReportFontSizeEdit->setRange(1, 200);
    ReportFontSizeEdit->setDecimals(1);
    ReportFontSizeEdit->setSuffix(QStringLiteral(" pt"));
    ReportFontSizeEdit->setKeyboardTracking(false);
    addRow(reportForm, QStringLiteral("Font size:"), ReportFontSizeEdit);
    column->addWidget(ReportGroup);
    column->addStretch();
    setWidget(holder);
    setMinimumWidth(holder->sizeHint().width() + 20);

    // Edits become undoable changes of every selected element.
    const auto mm = [](double v) { return std::round(v * 1000) / 1000; };
    connect(XEdit, &QDoubleSpinBox::valueChanged, this, [this, mm](double v) {
        applyToSelection(QStringLiteral("Left"), QStringLiteral("x"),
                         [&](Element& e) { e.x = mm(v); });
    });
    connect(YEdit, &QDoubleSpinBox::valueChanged, this, [this, mm](double v) {
        applyToSelection(QStringLiteral("Top"), QStringLiteral("y"),
                         [&](Element& e) { e.y = mm(v); });
    });
    connect(WidthEdit, &QDoubleSpinBox::valueChanged, this, [this, mm](double v) {
        applyToSelection(QStringLiteral("Width"), QStringLiteral("w"),
                         [&](Element& e) { e.width = mm(v); });
    });
    connect(HeightEdit, &QDoubleSpinBox::valueChanged, this, [this, mm](double v) {
        applyToSelection(QStringLiteral("Height"), QStringLiteral("h"),
                         [&](Element& e) { e.height = mm(v); });
    });
    connect(ContentEdit, &QLineEdit::editingFinished, this, [this] {
        const QString text = ContentEdit->text();
        const QList<ElementRef> selection = m_canvas->selection();
        if (selection.isEmpty()) return;
        const ElementKind kind = m_document->element(selection.first()).kind;
        const bool needed = kind == ElementKind::Field || kind == ElementKind::Expression ||
                            kind == ElementKind::Image;
        if (needed && text.trimmed().isEmpty()) {
            // A field, expression or picture without content would make the file unreadable.
            emit statusMessage(QStringLiteral("A %1 needs a content; it was left as it was.")
                                   .arg(elementTitle(kind).toLower()));
            refresh();
            return;
        }
        // Fields, picture fields and expressions are read as expressions when the report runs;
        // a faulty one is kept in the box to be put right, not taken into the report.
        const bool parsed =
            kind == ElementKind::Field || kind == ElementKind::Expression ||
            (kind == ElementKind::Image && !m_document->element(selection.first()).file);
        if (parsed) {
            QString error;
            report::Expression::parse(text, &error);
            if (!error.isEmpty()) {
                emit statusMessage(QStringLiteral("Not taken: %1").arg(error));
                return;
            }
        }
        applyToSelection(ContentLabel->text().remove(QLatin1Char('&')).remove(QLatin1Char(':')),
                         QString(), [&](Element& e) {
                             if (e.kind == kind) e.text = text;
                         });
    });
    connect(FromFileBox, &QCheckBox::toggled, this, [this](bool on) {
        applyToSelection(QStringLiteral("Picture source"), QString(), [&](Element& e) {
            if (e.kind == ElementKind::Image) e.file = on;
        });
    });
    connect(FontBox, &QComboBox::activated, this, [this] {
        const QString family = FontBox->currentData().toString();
        applyToSelection(QStringLiteral("Font"), QString(), [&](Element& e) { e.font = family; });
    });
    connect(FontSizeEdit, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        applyToSelection(QStringLiteral("Font size"), QStringLiteral("size"),
                         [&](Element& e) { e.fontSize = v; });
    });
    connect(BoldBox, &QCheckBox::toggled, this, [this](bool on) {
        applyToSelection(QStringLiteral("Bold"), QString(), [&](Element& e) { e.bold = on; });
    });
    connect(ItalicBox, &QCheckBox::toggled, this, [this](bool on) {
        applyToSelection(QStringLiteral("Italic"), QString(), [&](Element& e) { e.italic = on; });
    });
    connect(AlignBox, &QComboBox::activated, this, [this](int index) {
        applyToSelection(QStringLiteral("Alignment"), QString(),
                         [&](Element& e) { e.align = Align(index); });
    });
    connect(WrapBox, &QCheckBox::toggled, this, [this](bool on) {
        applyToSelection(QStringLiteral("Wrap"), QString(), [&](Element& e) { e.wrap = on; });
    });
    connect(GrowBox, &QCheckBox::toggled, this, [this](bool on) {
        applyToSelection(QStringLiteral("Grow"), QString(), [&](Element& e) { e.grow = on; });
    });
    connect(FrameBox, &QCheckBox::toggled, this, [this](bool on) {
        applyToSelection(QStringLiteral("Frame"), QString(), [&](Element& e) { e.frame = on; });
    });
    connect(ColorEdit, &ColorButton::colorChosen, this, [this](const QColor& c) {
        applyToSelection(QStringLiteral("Colour"), QString(), [&](Element& e) { e.color = c; });
    });
    connect(FillEdit, &ColorButton::colorChosen, this, [this](const QColor& c) {
        applyToSelection(QStringLiteral("Fill"), QString(), [&](Element& e) { e.fill = c; });
    });
    connect(PenWidthEdit, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        applyToSelection(QStringLiteral("Pen width"), QStringLiteral("pen"),
                         [&](Element& e) { e.penWidth = v; });
    });

    connect(BandHeightEdit, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        if (m_updating) return;
        m_document->setBandHeight(m_canvas->currentBand(), v);
    });
    connect(BandFillEdit, &ColorButton::colorChosen, this, [this](const QColor& c) {
        editBand(QStringLiteral("Band fill"), [&](Band& b) { b.fill = c; });
    });
    connect(AlternateFillEdit, &ColorButton::colorChosen, this, [this](const QColor& c) {
        editBand(QStringLiteral("Band fill"), [&](Band& b) { b.alternateFill = c; });
    });
    connect(DatasetBox, &QComboBox::activated, this, [this] {
        const BandRef band = m_canvas->currentBand();
        if (band.section < 0) return;
        m_document->setSection(band.section, DatasetBox->currentText(),
                               m_document->report().sections[band.section].sort);
    });
    connect(SortEdit, &QLineEdit::editingFinished, this, [this] {
        const BandRef band = m_canvas->currentBand();
        if (m_updating || band.section < 0 || !m_document->isValid(band)) return;
        m_document->setSection(band.section, m_document->report().sections[band.section].dataset,
                               SortEdit->text().trimmed());
    });
    const auto groupChosen = [this] {
        const QString group = GroupFieldBox->currentText().trimmed();
        if (m_updating) return;
        if (group.isEmpty()) {
            refresh(); // a group band needs its field
            return;
        }
        editBand(QStringLiteral("Group"), [&](Band& b) {
            if (b.kind == BandKind::GroupHeader || b.kind == BandKind::GroupFooter) b.group = group;
        });
    };
    connect(GroupFieldBox, &QComboBox::activated, this, groupChosen);
    if (GroupFieldBox->lineEdit())
        connect(GroupFieldBox->lineEdit(), &QLineEdit::editingFinished, this, groupChosen);

    connect(TitleEdit, &QLineEdit::editingFinished, this, [this] {
        const QString title = TitleEdit->text();
        editReport([&](ReportTemplate& r) { r.title = title; });
    });
    connect(PaperBox, &QComboBox::activated, this, [this] {
        const QString paper = PaperBox->currentText();
        editReport([&](ReportTemplate& r) { r.paper = paper; });
    });
    connect(OrientationBox, &QComboBox::activated, this, [this](int index) {
        editReport([&](ReportTemplate& r) { r.landscape = index == 1; });
    });
    for (int i = 0; i < 4; ++i) {
        connect(MarginEdits[i], &QDoubleSpinBox::valueChanged, this, [this, i](double v) {
            editReport([&](ReportTemplate& r) {
                double* margins[4] = {&r.marginLeft, &r.marginTop, &r.marginRight, &r.marginBottom};
                *margins[i] = v;
            });
        });
    }
    connect(ReportFontBox, &QComboBox::activated, this, [this] {
        const QString family = ReportFontBox->currentText();
        editReport([&](ReportTemplate& r) { r.font = family; });
    });
    connect(ReportFontSizeEdit, &QDoubleSpinBox::valueChanged, this,
            [this](double v) { editReport([&](ReportTemplate& r) { r.fontSize = v; }); });
}

void DesignerPropertyPanel::applyToSelection(const QString& text, const QString& property,
                                             const std::function<void(Element&)>& edit)
{
    if (m_updating) return;
    const QList<ElementRef> selection = m_canvas->selection();
    if (selection.isEmpty()) return;
    QList<Element> values;
    QString tag;
    for (const ElementRef& ref : selection) {
        Element e = m_document->element(ref);
        edit(e);
        values.append(e);
        tag += QStringLiteral("%1/%2/%3 ").arg(ref.band.section).arg(ref.band.index).arg(ref.index);
    }
    m_document->setElements(selection, values, text,
                            property.isEmpty() ? QString() : property + QLatin1Char(' ') + tag);
}

void DesignerPropertyPanel::editBand(const QString& text, const std::function<void(Band&)>& edit)
{
    if (m_updating) return;
    const BandRef ref = m_canvas->currentBand();
    if (!m_document->isValid(ref)) return;
    Band b = m_document->band(ref);
    edit(b);
    m_document->setBand(ref, b, text);
}

void DesignerPropertyPanel::editReport(const std::function<void(ReportTemplate&)>& edit)
{
    if (m_updating) return;
    ReportTemplate r = m_document->report();
    edit(r);
    m_document->setReport(r, QStringLiteral("Page set-up"));
}

void DesignerPropertyPanel::refresh()
{
    m_updating = true;
    const QList<ElementRef> selection = m_canvas->selection();
    const bool calculated = m_setup.UserSettings.testFlag(ReportSetup::NewCalculatedFields);
    ElementGroup->setEnabled(!selection.isEmpty());
    if (!selection.isEmpty()) {
        const Element& e = m_document->element(selection.first());
        KindLabel->setText(selection.size() == 1 ? elementTitle(e.kind)
                                                 : QStringLiteral("%1 (and %2 more)")
                                                       .arg(elementTitle(e.kind))
                                                       .arg(selection.size() - 1));
        XEdit->setValue(e.x);
        YEdit->setValue(e.y);
        WidthEdit->setValue(e.width);
        HeightEdit->setValue(e.height);
        QString contentLabel = QStringLiteral("Content:");
        bool hasContent = true;
        switch (e.kind) {
        case ElementKind::Text:
            contentLabel = QStringLiteral("Text:");
            break;
        case ElementKind::Field:
            contentLabel = QStringLiteral("Field:");
            break;
        case ElementKind::Expression:
            contentLabel = QStringLiteral("Expression:");
            break;
        case ElementKind::Image:
            contentLabel = e.file ? QStringLiteral("File:") : QStringLiteral("Field:");
            break;
        case ElementKind::Date:
            contentLabel = QStringLiteral("Format:");
            break;
        default:
            hasContent = false;
            break;
        }
        ContentLabel->setText(contentLabel);
        ContentEdit->setAccessibleName(
            QString(contentLabel).remove(QLatin1Char('&')).remove(QLatin1Char(':')));
        ContentEdit->setText(e.text);
        ContentEdit->setCursorPosition(0);
        ContentEdit->setEnabled(hasContent);
        ContentEdit->setPlaceholderText(e.kind == ElementKind::Date
                                            ? QStringLiteral("dd.MM.yyyy; empty: the short date")
                                            : QString());
        // Expressions are calculated fields: only where the component allows them.
        ContentEdit->setReadOnly(e.kind == ElementKind::Expression && !calculated);
        FromFileBox->setVisible(e.kind == ElementKind::Image);
        FromFileBox->setChecked(e.file);
        const bool text = e.kind != ElementKind::Line && e.kind != ElementKind::Box &&
                          e.kind != ElementKind::Image;
        for (QWidget* w : {static_cast<QWidget*>(FontBox), static_cast<QWidget*>(FontSizeEdit),
                           static_cast<QWidget*>(BoldBox), static_cast<QWidget*>(ItalicBox),
                           static_cast<QWidget*>(AlignBox), static_cast<QWidget*>(WrapBox),
                           static_cast<QWidget*>(GrowBox)})
            w->setEnabled(text);
        const int font = e.font.isEmpty() ? 0 : FontBox->findData(e.font);
        if (font < 0) FontBox->addItem(e.font, e.font);
        FontBox->setCurrentIndex(font < 0 ? FontBox->count() - 1 : font);
        FontSizeEdit->setValue(e.fontSize);
        BoldBox->setChecked(e.bold);
        ItalicBox->setChecked(e.italic);
        AlignBox->setCurrentIndex(int(e.align));
        WrapBox->setChecked(e.wrap);
        GrowBox->setChecked(e.grow);
        FrameBox->setChecked(e.frame);
        FrameBox->setEnabled(e.kind != ElementKind::Line);
        ColorEdit->setColor(e.color);
        FillEdit->setColor(e.fill);
        FillEdit->setEnabled(e.kind != ElementKind::Line && e.kind != ElementKind::Image);
        PenWidthEdit->setValue(e.penWidth);
    } else {
        KindLabel->setText(QStringLiteral("nothing selected"));
        ContentEdit->clear();
    }

    const BandRef band = m_canvas->currentBand();
    const bool haveBand = m_document->isValid(band);
    const bool blocks = m_setup.UserSettings.testFlag(ReportSetup::BlockEditing);
    BandGroup->setEnabled(haveBand);
    if (haveBand) {
        const Band& b = m_document->band(band);
        BandLabel->setText(m_document->caption(band));
        BandHeightEdit->setValue(b.height);
        BandHeightEdit->setEnabled(blocks);
        BandFillEdit->setColor(b.fill);
        AlternateFillEdit->setColor(b.alternateFill);
        AlternateFillEdit->setEnabled(b.kind == BandKind::Detail);
        const bool inSection = band.section >= 0;
        const QString dataset = m_document->datasetOf(band);
        DatasetBox->setEnabled(inSection && blocks);
        if (inSection && DatasetBox->findText(dataset, Qt::MatchFixedString) < 0)
            DatasetBox->addItem(dataset);
        DatasetBox->setCurrentIndex(inSection ? DatasetBox->findText(dataset, Qt::MatchFixedString)
                                              : -1);
        SortEdit->setEnabled(inSection && m_setup.UserSettings.testFlag(ReportSetup::SqlEditing));
        SortEdit->setText(inSection ? m_document->report().sections[band.section].sort : QString());
        const bool group = b.kind == BandKind::GroupHeader || b.kind == BandKind::GroupFooter;
        GroupFieldBox->setEnabled(group && blocks);
        GroupFieldBox->clear();
        if (group) {
            GroupFieldBox->addItems(m_setup.fieldNamesOf(dataset));
            const int at = GroupFieldBox->findText(b.group, Qt::MatchFixedString);
            if (at < 0) GroupFieldBox->addItem(b.group);
            GroupFieldBox->setCurrentIndex(at < 0 ? GroupFieldBox->count() - 1 : at);
        }
    } else {
        BandLabel->setText(QStringLiteral("no band chosen"));
        DatasetBox->setCurrentIndex(-1);
        SortEdit->clear();
        GroupFieldBox->clear();
    }

    const ReportTemplate& r = m_document->report();
    TitleEdit->setText(r.title);
    TitleEdit->setCursorPosition(0);
    PaperBox->setCurrentIndex(std::max(0, PaperBox->findText(r.paper)));
    OrientationBox->setCurrentIndex(r.landscape ? 1 : 0);
    const double margins[4] = {r.marginLeft, r.marginTop, r.marginRight, r.marginBottom};
    for (int i = 0; i < 4; ++i)
        MarginEdits[i]->setValue(margins[i]);
    if (ReportFontBox->findText(r.font) < 0) ReportFontBox->addItem(r.font);
    ReportFontBox->setCurrentIndex(ReportFontBox->findText(r.font));
    ReportFontSizeEdit->setValue(r.fontSize);
    m_updating = false;
}

} // namespace corvane
