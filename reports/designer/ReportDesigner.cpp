/*
 * Implements a modal designer window for report templates. It builds a menu bar, a tool bar, an
 * element palette, a field list, a canvas framed by two rulers and a property panel. User actions
 * are passed to a ReportDocument, which holds the template and its undo stack. The document's
 * changed signal, together with the canvas's selection and current-band signals, refreshes the
 * property panel and reruns updateActions, which re-evaluates which actions are enabled. Templates
 * are read and written through template-file helpers, writes into the delivered folder are
 * refused, and maybeSave stands before New, Open and closing.
 */
#include "reports/designer/ReportDesigner.h"

#include "data/AppLayout.h"
#include "data/Dataset.h"
#include "reports/ReportRenderer.h"
#include "reports/designer/DesignerRuler.h"
#include "reports/preview/ReportPreview.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace corvane {

using namespace report;

namespace {

// The palette's elements, in its order.
const ElementKind PaletteKinds[] = {
    ElementKind::Text,       ElementKind::Field,     ElementKind::Expression,
    ElementKind::Image,      ElementKind::Line,      ElementKind::Box,
    ElementKind::PageNumber, ElementKind::PageCount, ElementKind::Date,
};

} // namespace

// Order matters here: buildMenus must run before the menu bar and tool bar are looked up by object
// name. m_properties is created before any signal that reaches updateActions is connected, because
// updateActions reads its DatasetBox.
ReportDesigner::ReportDesigner(const ReportSetup& setup, const QString& fileName, QWidget* parent)
    : QDialog(parent, Qt::Window), m_setup(setup), m_document(new ReportDocument(this)),
      m_name(fileName)
{
    setObjectName(QStringLiteral("ReportDesigner"));
    setModal(true);
    setSizeGripEnabled(true);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_canvas = new DesignerCanvas(m_document, this);
    // The same BlockEditing flag gates band adding and removal in updateActions.
    m_canvas->bandEditing = setup.UserSettings.testFlag(ReportSetup::BlockEditing);

    buildMenus();
    // buildMenus returns nothing, so the menu bar and tool bar are found by object name; those
    // names in buildMenus must stay in step with these lookups.
    column->setMenuBar(findChild<QMenuBar*>(QStringLiteral("DesignerMenuBar")));

    auto* toolBar = findChild<QToolBar*>(QStringLiteral("DesignerToolBar"));
    column->addWidget(toolBar);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("DesignerSplitter"));
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(buildLeftPanel());

    auto* page = new QWidget(splitter);
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    // The empty corner fills the top-left cell of the 2x2 grid, so the horizontal ruler sits
    // exactly above the canvas and the vertical ruler beside it.
    auto* corner = new QWidget(page);
    corner->setAccessibleName(QStringLiteral("Ruler corner"));
    grid->addWidget(corner, 0, 0);
    grid->addWidget(new DesignerRuler(Qt::Horizontal, m_canvas, page), 0, 1);
    grid->addWidget(new DesignerRuler(Qt::Vertical, m_canvas, page), 1, 0);
    grid->addWidget(m_canvas, 1, 1);
    splitter->addWidget(page);
    m_properties = new DesignerPropertyPanel(m_document, m_canvas, m_setup, this);
    splitter->addWidget(m_properties);
    // Only the page column (index 1) takes extra width when the window grows; the left panel and
    // the property panel keep theirs, starting at 170 and 300.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setStretchFactor(2, 0);
    splitter->setSizes({170, 800, 300});
    column->addWidget(splitter, 1);

    StatusLabel = new QLabel(this);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    StatusLabel->setAccessibleName(QStringLiteral("Status"));
    StatusLabel->setContentsMargins(8, 3, 8, 3);
    column->addWidget(StatusLabel);
    // A panel message stays in the label until updateActions next writes its own status text.
    connect(m_properties, &DesignerPropertyPanel::statusMessage, StatusLabel, &QLabel::setText);

    // Each of these three triggers does the same pair in the same order: the panel is refreshed
    // first, then updateActions works out enablement and status from the new state.
    connect(m_document, &ReportDocument::changed, this, [this] {
        m_properties->refresh();
        updateActions();
    });
    // updateActions also runs when the undo stack reaches or leaves its clean state, so the status
    // text follows saving and undoing.
    connect(m_document->undoStack(), &QUndoStack::cleanChanged, this,
            &ReportDesigner::updateActions);
    connect(m_canvas, &DesignerCanvas::selectionChanged, this, [this] {
        m_properties->refresh();
        updateActions();
    });
    connect(m_canvas, &DesignerCanvas::currentBandChanged, this, [this] {
        m_properties->refresh();
        updateActions();
    });
    // Placing only happens while a palette action is checked. Unchecking it first makes each
    // placement one-shot, and its toggled handler then stops placing mode because no action is
    // left checked.
    connect(m_canvas, &DesignerCanvas::placeRequested, this,
            [this](BandRef band, const QPointF& at) {
                QAction* chosen = m_paletteGroup->checkedAction();
                if (!chosen) return;
                chosen->setChecked(false);
                const ElementKind kind = ElementKind(chosen->data().toInt());
                placeElement(kind, band, at);
            });
    connect(m_canvas, &DesignerCanvas::fieldDropped, this,
            [this](BandRef band, const QPointF& at, const QString& field) {
                Element e = defaultElement(ElementKind::Field, band);
                // Inside a section a field of its own dataset is named without the dataset.
                const QString dataset = m_document->datasetOf(band);
                // Example: "ORDERS.TOTAL" dropped into a band whose dataset is "orders" becomes
                // "TOTAL". A name with no dot, a leading dot or another dataset's prefix stays
                // whole.
                const qsizetype dot = field.indexOf(QLatin1Char('.'));
                e.text = dot > 0 && field.left(dot).compare(dataset, Qt::CaseInsensitive) == 0
                             ? field.mid(dot + 1)
                             : field;
                e.x = at.x();
                // Dropped near the band's bottom, the element stays inside the band.
                e.y = std::max(0.0, std::min(at.y(), m_document->band(band).height - e.height));
                const ElementRef added =
                    m_document->addElement(band, e, QStringLiteral("Drop field"));
                // The new element becomes the only selection in its band, which through the
                // signals above refreshes the panel and the actions.
                m_canvas->setCurrentBand(band);
                m_canvas->setSelection({added});
                m_canvas->setFocus();
            });

    // A bare name is the working directory's file only: the templates an installed program
    // delivers are never edited in place.
    const QString path = findTemplateFile(fileName);
    // An empty result means there is no file to open. A new empty report starts with m_path set to
    // the given name, so the first Save writes there.
    if (!path.isEmpty()) {
        // With the path cleared, Save falls back to Save As, and the dialog never writes over the
        // file that failed to load.
        if (!load(path)) m_path.clear(); // a file that cannot be read is never overwritten
    } else {
        m_path = fileName;
        m_document->reset({});
    }
    fillFieldList();
    updateTitle();
    m_properties->refresh();
    updateActions();

    // Without a screen, a 1280x1024 area is assumed. The window is at most 1250x960 and keeps 40
    // and 60 pixels of margin: an available area of 1366x728 gives 1250x668.
    const QRect screen =
        this->screen() ? this->screen()->availableGeometry() : QRect(0, 0, 1280, 1024);
    resize(std::min(1250, screen.width() - 40), std::min(960, screen.height() - 60));
    m_canvas->setFocus();
}

ReportDesigner::~ReportDesigner()
{
    // While the children go, the undo stack reports its clearing and a focused editor its
    // editing finished; nobody here listens by then.
    for (QObject* child : findChildren<QObject*>()) {
        QObject::disconnect(child, nullptr, this, nullptr);
        QObject::disconnect(child, nullptr, m_properties, nullptr);
    }
    // Every connection of the document and its undo stack is dropped here, including the
    // constructor's lambdas, whose context object is this dialog.
    m_document->undoStack()->disconnect();
    m_document->disconnect();
}

// Builds a vertical splitter with the palette above the field list and returns it to the
// constructor as the main splitter's first pane.
QWidget* ReportDesigner::buildLeftPanel()
{
    auto* panel = new QSplitter(Qt::Vertical, this);
    panel->setObjectName(QStringLiteral("LeftPanel"));
    panel->setChildrenCollapsible(false);

    auto* paletteBox = new QGroupBox(QStringLiteral("Elements"), panel);
    paletteBox->setObjectName(QStringLiteral("PaletteGroup"));
    auto* paletteLayout = new QVBoxLayout(paletteBox);
    paletteLayout->setContentsMargins(4, 4, 4, 4);
    auto* palette = new QToolBar(paletteBox);
    palette->setObjectName(QStringLiteral("Palette"));
    palette->setAccessibleName(QStringLiteral("Element palette"));
    palette->setOrientation(Qt::Vertical);
    palette->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_paletteGroup = new QActionGroup(this);
    // At most one palette action can be checked, but none is also allowed; placeRequested relies
    // on this to end placing by unchecking the chosen action.
    m_paletteGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (const ElementKind kind : PaletteKinds) {
        const QString title = elementTitle(kind);
        QAction* a = palette->addAction(title);
        // The object name is the title with its spaces removed, prefixed by "Palette".
        a->setObjectName(QStringLiteral("Palette") + QString(title).remove(QLatin1Char(' ')));
        a->setCheckable(true);
        // The kind is stored as an int and read back as ElementKind in the placeRequested handler.
        a->setData(int(kind));
        a->setToolTip(QStringLiteral("%1: click, then click on a band to place it").arg(title));
        m_paletteGroup->addAction(a);
        m_palette.insert(int(kind), a);
        // Because of the checkedAction test, an action being unchecked does not end placing while
        // another palette action is still checked.
        connect(a, &QAction::toggled, this, [this](bool on) {
            if (on)
                m_canvas->startPlacing();
            else if (!m_paletteGroup->checkedAction())
                m_canvas->stopPlacing();
            if (on) m_canvas->setFocus();
        });
    }
    // Each button stretches to the panel's width but keeps its natural height.
    for (QToolButton* button : palette->findChildren<QToolButton*>())
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    paletteLayout->addWidget(palette);
    panel->addWidget(paletteBox);

    auto* fieldsBox = new QGroupBox(QStringLiteral("Fields"), panel);
    fieldsBox->setObjectName(QStringLiteral("FieldsGroup"));
    auto* fieldsLayout = new QVBoxLayout(fieldsBox);
    fieldsLayout->setContentsMargins(4, 4, 4, 4);
    m_fields = new DesignerFieldList(fieldsBox);
    fieldsLayout->addWidget(m_fields);
    panel->addWidget(fieldsBox);
    // The field list (index 1) takes any extra height; the palette keeps its size.
    panel->setStretchFactor(1, 1);
    panel->setMinimumWidth(190);
    return panel;
}

// Creates the menu bar and the tool bar under the object names the constructor looks up. The tool
// bar reuses the menu actions, so enabling an action in updateActions affects both places.
void ReportDesigner::buildMenus()
{
    auto* bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("DesignerMenuBar"));
    bar->setAccessibleName(QStringLiteral("Menu bar"));

    // Every action made here gets a window-wide shortcut context, so its key works wherever focus
    // is inside the dialog, for example on the canvas or in the property panel.
    const auto action = [this](QMenu* menu, const QString& text, const QString& name,
                               const QKeySequence& key = {}) {
        QAction* a = menu->addAction(text);
        a->setObjectName(name);
        if (!key.isEmpty()) a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
        return a;
    };

    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("FileMenu"));
    NewAction =
        action(file, QStringLiteral("&New"), QStringLiteral("NewAction"), QKeySequence::New);
    OpenAction =
        action(file, QStringLiteral("&Open..."), QStringLiteral("OpenAction"), QKeySequence::Open);
    SaveAction =
        action(file, QStringLiteral("&Save"), QStringLiteral("SaveAction"), QKeySequence::Save);
    SaveAsAction = action(file, QStringLiteral("Save &As..."), QStringLiteral("SaveAsAction"),
                          QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    file->addSeparator();
    PreviewAction = action(file, QStringLiteral("Pre&view"), QStringLiteral("PreviewAction"),
                           QKeySequence(Qt::Key_F9));
    file->addSeparator();
    CloseAction = action(file, QStringLiteral("&Close"), QStringLiteral("CloseAction"));
    connect(NewAction, &QAction::triggered, this, &ReportDesigner::newReport);
    connect(OpenAction, &QAction::triggered, this, &ReportDesigner::openReport);
    connect(SaveAction, &QAction::triggered, this, [this] { save(); });
    connect(SaveAsAction, &QAction::triggered, this, [this] { saveAs(); });
    connect(PreviewAction, &QAction::triggered, this, &ReportDesigner::preview);
    connect(CloseAction, &QAction::triggered, this, &QDialog::close);

    QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
    edit->setObjectName(QStringLiteral("EditMenu"));
    // The undo stack creates these actions and keeps their enabled state and text in step with
    // itself; updateActions never touches them.
    UndoAction = m_document->undoStack()->createUndoAction(this, QStringLiteral("&Undo"));
    UndoAction->setObjectName(QStringLiteral("UndoAction"));
    UndoAction->setShortcut(QKeySequence::Undo);
    RedoAction = m_document->undoStack()->createRedoAction(this, QStringLiteral("&Redo"));
    RedoAction->setObjectName(QStringLiteral("RedoAction"));
    // Ctrl+Y is added next to the platform's own redo keys.
    RedoAction->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence::Redo});
    edit->addAction(UndoAction);
    edit->addAction(RedoAction);
    edit->addSeparator();
    CutAction =
        action(edit, QStringLiteral("Cu&t"), QStringLiteral("CutAction"), QKeySequence::Cut);
    CopyAction =
        action(edit, QStringLiteral("&Copy"), QStringLiteral("CopyAction"), QKeySequence::Copy);
    PasteAction =
        action(edit, QStringLiteral("&Paste"), QStringLiteral("PasteAction"), QKeySequence::Paste);
    DeleteAction = action(edit, QStringLiteral("&Delete"), QStringLiteral("DeleteAction"),
                          QKeySequence::Delete);
    edit->addSeparator();
    SelectAllAction = action(edit, QStringLiteral("Select &All"), QStringLiteral("SelectAllAction"),
                             QKeySequence::SelectAll);
    // Copy must come first, because removeSelection clears the selection it would copy.
    connect(CutAction, &QAction::triggered, this, [this] {
        copySelection();
        removeSelection();
    });
    connect(CopyAction, &QAction::triggered, this, &ReportDesigner::copySelection);
    connect(PasteAction, &QAction::triggered, this, &ReportDesigner::paste);
    connect(DeleteAction, &QAction::triggered, this, &ReportDesigner::removeSelection);
    // Elements are collected band by band in the document's band order.
    connect(SelectAllAction, &QAction::triggered, this, [this] {
        QList<ElementRef> all;
        for (const BandRef& b : m_document->bandsInOrder())
            all += m_document->elementsOf(b);
        m_canvas->setSelection(all);
    });

    QMenu* band = bar->addMenu(QStringLiteral("&Band"));
    band->setObjectName(QStringLiteral("BandMenu"));
    AddBandMenu = band->addMenu(QStringLiteral("&Add Band"));
    AddBandMenu->setObjectName(QStringLiteral("AddBandMenu"));
    const QList<QPair<BandKind, QString>> kinds = {
        {BandKind::PageHeader, QStringLiteral("Page Header")},
        {BandKind::Title, QStringLiteral("Title")},
        {BandKind::Header, QStringLiteral("Column Header")},
        {BandKind::GroupHeader, QStringLiteral("Group Header")},
        {BandKind::Detail, QStringLiteral("Detail (new section)")},
        {BandKind::GroupFooter, QStringLiteral("Group Footer")},
        {BandKind::Footer, QStringLiteral("Section Footer")},
        {BandKind::Summary, QStringLiteral("Summary")},
        {BandKind::PageFooter, QStringLiteral("Page Footer")},
    };
    for (const auto& [kind, text] : kinds) {
        QAction* a = AddBandMenu->addAction(text);
        // The name is built from the first two words with their spaces removed: "Page Header"
        // gives "AddBandPageHeader" and "Title" gives "AddBandTitle".
        a->setObjectName(QStringLiteral("AddBand") +
                         QString(text).section(QLatin1Char(' '), 0, 1).remove(QLatin1Char(' ')));
        connect(a, &QAction::triggered, this, [this, kind = kind] { addBand(kind); });
        // Keyed by the BandKind value, so updateActions can enable each kind separately.
        m_bandActions.insert(int(kind), a);
    }
    RemoveBandAction =
        action(band, QStringLiteral("&Remove Band"), QStringLiteral("RemoveBandAction"));
    // The selection is cleared before the band goes, so the canvas holds no references to its
    // elements. The current band is reset afterwards.
    connect(RemoveBandAction, &QAction::triggered, this, [this] {
        const BandRef current = m_canvas->currentBand();
        if (!m_document->isValid(current)) return;
        m_canvas->setSelection({});
        m_document->removeBand(current);
        m_canvas->setCurrentBand({});
    });

    QMenu* arrange = bar->addMenu(QStringLiteral("&Arrange"));
    arrange->setObjectName(QStringLiteral("ArrangeMenu"));
    AlignLeftAction =
        action(arrange, QStringLiteral("Align &Left"), QStringLiteral("AlignLeftAction"));
    AlignRightAction =
        action(arrange, QStringLiteral("Align &Right"), QStringLiteral("AlignRightAction"));
    AlignTopAction =
        action(arrange, QStringLiteral("Align &Top"), QStringLiteral("AlignTopAction"));
    AlignBottomAction =
        action(arrange, QStringLiteral("Align &Bottom"), QStringLiteral("AlignBottomAction"));
    arrange->addSeparator();
    SameWidthAction =
        action(arrange, QStringLiteral("Same &Width"), QStringLiteral("SameWidthAction"));
    SameHeightAction =
        action(arrange, QStringLiteral("Same &Height"), QStringLiteral("SameHeightAction"));
    arrange->addSeparator();
    QAction* snap = action(arrange, QStringLiteral("&Snap to Grid"), QStringLiteral("SnapAction"));
    snap->setCheckable(true);
    snap->setChecked(true);
    connect(snap, &QAction::toggled, this, [this](bool on) { m_canvas->snapToGrid = on; });
    QAction* alignActions[] = {AlignLeftAction,   AlignRightAction, AlignTopAction,
                               AlignBottomAction, SameWidthAction,  SameHeightAction};
    // The index i is both the position in alignActions and the mode number that align expects (0
    // to 5).
    for (int i = 0; i < 6; ++i)
        connect(alignActions[i], &QAction::triggered, this, [this, i] { align(i); });

    QMenu* view = bar->addMenu(QStringLiteral("&View"));
    view->setObjectName(QStringLiteral("ViewMenu"));
    QAction* zoomIn = action(view, QStringLiteral("Zoom &In"), QStringLiteral("ZoomInAction"),
                             QKeySequence::ZoomIn);
    QAction* zoomOut = action(view, QStringLiteral("Zoom &Out"), QStringLiteral("ZoomOutAction"),
                              QKeySequence::ZoomOut);
    QAction* actual =
        action(view, QStringLiteral("&Actual Size"), QStringLiteral("ActualSizeAction"),
               QKeySequence(Qt::CTRL | Qt::Key_0));
    // Each step multiplies or divides by 1.25: 1.0 becomes 1.25, then 1.5625; zooming out twice
    // returns to 1.0.
    connect(zoomIn, &QAction::triggered, this,
            [this] { m_canvas->setZoom(m_canvas->zoom() * 1.25); });
    connect(zoomOut, &QAction::triggered, this,
            [this] { m_canvas->setZoom(m_canvas->zoom() / 1.25); });
    connect(actual, &QAction::triggered, this, [this] { m_canvas->setZoom(1.0); });

    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("HelpMenu"));
    HelpAction = action(help, QStringLiteral("Report Designer &Help"), QStringLiteral("HelpAction"),
                        QKeySequence::HelpContents);
    // Nothing happens without a showHelp callback. updateActions disables the action when HelpFile
    // is empty.
    connect(HelpAction, &QAction::triggered, this, [this] {
        if (m_setup.showHelp) m_setup.showHelp(m_setup.HelpFile, QStringLiteral("content"));
    });

    auto* toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("DesignerToolBar"));
    toolBar->setAccessibleName(QStringLiteral("Designer tool bar"));
    toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    toolBar->addAction(SaveAction);
    toolBar->addAction(PreviewAction);
    toolBar->addSeparator();
    toolBar->addAction(UndoAction);
    toolBar->addAction(RedoAction);
    toolBar->addSeparator();
    toolBar->addAction(CutAction);
    toolBar->addAction(CopyAction);
    toolBar->addAction(PasteAction);
    toolBar->addAction(DeleteAction);
    toolBar->addSeparator();
    for (QAction* a : alignActions)
        toolBar->addAction(a);
    toolBar->addSeparator();
    // The Add Band entry is a tool button that opens AddBandMenu at once on click, so the tool bar
    // offers the same band kinds as the menu.
    auto* addBandButton = new QToolButton(toolBar);
    addBandButton->setObjectName(QStringLiteral("AddBandButton"));
    addBandButton->setText(QStringLiteral("Add Band"));
    addBandButton->setAccessibleName(QStringLiteral("Add Band"));
    addBandButton->setMenu(AddBandMenu);
    addBandButton->setPopupMode(QToolButton::InstantPopup);
    toolBar->addWidget(addBandButton);
    toolBar->addAction(RemoveBandAction);
    toolBar->addSeparator();
    toolBar->addAction(zoomIn);
    toolBar->addAction(zoomOut);
    // Tool buttons say what they do, without the menus' mnemonics.
    for (QAction* a : toolBar->actions())
        if (a->toolTip().contains(QLatin1Char('&')))
            a->setToolTip(QString(a->toolTip()).remove(QLatin1Char('&')));
    // Accessible names come from the action text without mnemonics: "&Save" becomes "Save".
    for (QToolButton* button : toolBar->findChildren<QToolButton*>())
        if (button->defaultAction())
            button->setAccessibleName(
                QString(button->defaultAction()->text()).remove(QLatin1Char('&')));
}

// Whether a dataset is in use is decided by a text search of the saved XML. A name counts as used
// if it appears in double quotes or followed by a dot, in any letter case: "Orders" matches
// "\"orders\"" or "ORDERS.".
void ReportDesigner::fillFieldList()
{
    // The datasets the template uses come first, opened; the others follow, closed.
    const QString xml = QString::fromUtf8(saveTemplate(m_document->report()));
    const auto used = [&xml](const QString& name) {
        return xml.contains(QStringLiteral("\"%1\"").arg(name), Qt::CaseInsensitive) ||
               xml.contains(name + QLatin1Char('.'), Qt::CaseInsensitive);
    };
    auto offered = m_setup.offeredDatasets();
    // stable_partition keeps the setup's order inside both the used and the unused group.
    std::stable_partition(offered.begin(), offered.end(),
                          [&](const auto& entry) { return used(entry.first); });
    m_fields->clear();
    for (const auto& [name, dataset] : offered) {
        auto* top = new QTreeWidgetItem(m_fields, {name});
        // Dataset headings carry only ItemIsEnabled, so they cannot be selected; the field items
        // below them keep their default flags.
        top->setFlags(Qt::ItemIsEnabled);
        // A dataset entry without a Dataset object still gets a heading, just with no fields under
        // it.
        if (dataset)
            for (const QString& field : dataset->fieldNames())
                new QTreeWidgetItem(top, {field});
        // A single offered dataset is always opened, used or not.
        top->setExpanded(used(name) || offered.size() == 1);
    }
}

// Returns the starting size and content for each element kind; the field and image defaults draw
// on the band's dataset.
Element ReportDesigner::defaultElement(ElementKind kind, BandRef band) const
{
    Element e;
    e.kind = kind;
    const QString dataset = m_document->datasetOf(band);
    QString firstField;
    QString pictureField;
    // Inside a section, the first field is named bare, and the picture field is the first whose
    // name contains PICTURE in any case. Outside a section, the first offered dataset's first
    // field is qualified: dataset Customers with field CUSTNO gives "Customers.CUSTNO".
    if (!dataset.isEmpty()) {
        const QStringList fields = m_setup.fieldNamesOf(dataset);
        if (!fields.isEmpty()) firstField = fields.first();
        for (const QString& f : fields)
            if (pictureField.isEmpty() &&
                f.contains(QStringLiteral("PICTURE"), Qt::CaseInsensitive))
                pictureField = f;
    } else {
        const auto offered = m_setup.offeredDatasets();
        if (!offered.isEmpty() && offered.first().second &&
            offered.first().second->fieldCount() > 0)
            firstField = offered.first().first + QLatin1Char('.') +
                         offered.first().second->fieldNames().first();
    }
    switch (kind) {
    case ElementKind::Text:
        e.width = 30, e.height = 5, e.text = QStringLiteral("Text");
        break;
    case ElementKind::Field:
        e.width = 35, e.height = 5;
        // "FIELD" stands in when no dataset offers a field.
        e.text = firstField.isEmpty() ? QStringLiteral("FIELD") : firstField;
        break;
    case ElementKind::Expression:
        e.width = 40, e.height = 5, e.text = QStringLiteral("count()");
        break;
    case ElementKind::Image:
        e.width = 30, e.height = 20;
        // Without a picture field, the image points to a file (file = true) named logo.png rather
        // than to a field.
        if (pictureField.isEmpty()) {
            e.file = true;
            e.text = QStringLiteral("logo.png");
        } else {
            e.text = pictureField;
        }
        break;
    case ElementKind::Line:
        // Zero height makes the line flat.
        e.width = 50, e.height = 0;
        break;
    case ElementKind::Box:
        e.width = 40, e.height = 15;
        break;
    case ElementKind::PageNumber:
    case ElementKind::PageCount:
        e.width = 15, e.height = 5;
        break;
    case ElementKind::Date:
        e.width = 25, e.height = 5;
        break;
    }
    return e;
}

// Returns an invalid ElementRef and adds nothing when the band is not valid. The y position is
// clamped into the band as in the field-drop handler.
ElementRef ReportDesigner::placeElement(ElementKind kind, BandRef band, const QPointF& inBand)
{
    if (!m_document->isValid(band)) return {};
    Element e = defaultElement(kind, band);
    e.x = inBand.x();
    e.y = std::max(0.0, std::min(inBand.y(), m_document->band(band).height - e.height));
    const ElementRef added =
        m_document->addElement(band, e, QStringLiteral("Add %1").arg(elementTitle(kind).toLower()));
    m_canvas->setCurrentBand(band);
    m_canvas->setSelection({added});
    // A new text or field is named at once.
    if (kind == ElementKind::Text || kind == ElementKind::Field ||
        kind == ElementKind::Expression) {
        // setSelection has already refreshed the panel through selectionChanged, so the editor
        // shows the new element's text when it is selected for overwriting.
        m_properties->ContentEdit->setFocus();
        m_properties->ContentEdit->selectAll();
    }
    return added;
}

// Recomputes every enabled state except undo and redo, and rebuilds the status text from the
// selection, the current band and the settings.
void ReportDesigner::updateActions()
{
    const bool selected = !m_canvas->selection().isEmpty();
    // The arrange actions need two or more selected elements, the same limit align checks.
    const bool several = m_canvas->selection().size() > 1;
    CutAction->setEnabled(selected);
    CopyAction->setEnabled(selected);
    DeleteAction->setEnabled(selected);
    for (QAction* a : {AlignLeftAction, AlignRightAction, AlignTopAction, AlignBottomAction,
                       SameWidthAction, SameHeightAction})
        a->setEnabled(several);
    const BandRef band = m_canvas->currentBand();
    const bool blocks = m_setup.UserSettings.testFlag(ReportSetup::BlockEditing);
    // Band removal and adding require BlockEditing as well as a valid current band, or a kind that
    // canAddBand accepts.
    RemoveBandAction->setEnabled(blocks && m_document->isValid(band));
    for (auto it = m_bandActions.begin(); it != m_bandActions.end(); ++it) {
        const BandKind kind = BandKind(it.key());
        bool possible = blocks && m_document->canAddBand(kind, band);
        // A new Detail starts a section, which needs a dataset taken from DatasetBox by addBand,
        // so an empty box disables it.
        if (kind == BandKind::Detail) possible = possible && m_properties->DatasetBox->count() > 0;
        it.value()->setEnabled(possible);
    }
    AddBandMenu->setEnabled(blocks);
    const bool calculated = m_setup.UserSettings.testFlag(ReportSetup::NewCalculatedFields);
    // The Expression entry always exists, because PaletteKinds contains it.
    m_palette.value(int(ElementKind::Expression))->setEnabled(calculated);
    HelpAction->setEnabled(!m_setup.HelpFile.isEmpty());
    SaveAction->setEnabled(true);

    // Example result: "<caption>   2 selected   (changed)". trimmed removes the leading spaces
    // when no band is current.
    QString status;
    if (m_document->isValid(band)) status = m_document->caption(band);
    if (selected) status += QStringLiteral("   %1 selected").arg(m_canvas->selection().size());
    if (m_document->isModified()) status += QStringLiteral("   (changed)");
    StatusLabel->setText(status.trimmed());
}

void ReportDesigner::updateTitle()
{
    setWindowTitle(m_name.isEmpty() ? QStringLiteral("New report") : m_name);
}

// Puts the selected elements on the clipboard as XML, both under ElementsMimeType and as plain
// text. The clipboard takes ownership of the QMimeData.
void ReportDesigner::copySelection()
{
    const QList<ElementRef> selection = m_canvas->selection();
    if (selection.isEmpty()) return;
    QList<Element> elements;
    for (const ElementRef& ref : selection)
        elements.append(m_document->element(ref));
    auto* data = new QMimeData;
    const QByteArray xml = elementsToXml(elements);
    data->setData(ElementsMimeType, xml);
    data->setText(QString::fromUtf8(xml));
    QApplication::clipboard()->setMimeData(data);
}

// Pastes into the current band or, if there is none, the band of the first selected element.
// Nothing happens without such a band or without elements of ElementsMimeType on the clipboard.
void ReportDesigner::paste()
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data || !data->hasFormat(ElementsMimeType)) return;
    QList<Element> elements = elementsFromXml(data->data(ElementsMimeType));
    BandRef band = m_canvas->currentBand();
    if (!m_document->isValid(band) && !m_canvas->selection().isEmpty())
        band = m_canvas->selection().first().band;
    if (!m_document->isValid(band) || elements.isEmpty()) return;
    // Pasted over the originals, the copies move off by two grid steps so both can be seen.
    bool covers = false;
    for (const Element& e : elements)
        for (const Element& there : m_document->band(band).elements)
            if (qFuzzyCompare(e.x + 1, there.x + 1) && qFuzzyCompare(e.y + 1, there.y + 1))
                covers = true;
    // If any copy lands on an element's exact position, all copies shift. With grid 1, a copy at
    // (10,5) over an original at (10,5) moves to (12,7).
    if (covers)
        for (Element& e : elements) {
            e.x += 2 * m_canvas->grid;
            e.y += 2 * m_canvas->grid;
        }
    // The pasted copies become the new selection.
    m_canvas->setSelection(m_document->addElements(band, elements, QStringLiteral("Paste")));
}

// The selection is cleared before removal, so the canvas keeps no references to deleted elements.
void ReportDesigner::removeSelection()
{
    const QList<ElementRef> selection = m_canvas->selection();
    if (selection.isEmpty()) return;
    m_canvas->setSelection({});
    m_document->removeElements(selection, QStringLiteral("Delete"));
}

// 0 left, 1 right, 2 top, 3 bottom edges on the first chosen element; 4 width, 5 height.
void ReportDesigner::align(int how)
{
    // Uses the first selected element as anchor. Edges are compared in canvas coordinates, and the
    // difference is added to each element's own x or y, so elements in different bands line up on
    // screen. Example: anchor left 20, element canvas left 35 and x 30 gives x 15.
    const QList<ElementRef> selection = m_canvas->selection();
    if (selection.size() < 2) return;
    // normalized keeps left, right, top and bottom meaningful for rects with negative width or
    // height.
    const QRectF anchor = m_document->canvasRect(selection.first()).normalized();
    const Element& first = m_document->element(selection.first());
    QList<Element> values;
    for (const ElementRef& ref : selection) {
        Element e = m_document->element(ref);
        const QRectF rect = m_document->canvasRect(ref).normalized();
        switch (how) {
        case 0:
            e.x += anchor.left() - rect.left();
            break;
        case 1:
            e.x += anchor.right() - rect.right();
            break;
        case 2:
            e.y += anchor.top() - rect.top();
            break;
        case 3:
            e.y += anchor.bottom() - rect.bottom();
            break;
        case 4:
            e.width = first.width;
            break;
        case 5:
            e.height = first.height;
            break;
        }
        // Rounding to three decimals removes floating-point residue (12.34567 becomes 12.346). The
        // max stops a move past the band's left or top edge.
        e.x = std::max(0.0, std::round(e.x * 1000) / 1000);
        e.y = std::max(0.0, std::round(e.y * 1000) / 1000);
        values.append(e);
    }
    // Indexed by how, in the same 0 to 5 order as the switch.
    static const char* names[] = {"Align left",   "Align right", "Align top",
                                  "Align bottom", "Same width",  "Same height"};
    m_document->setElements(selection, values, QLatin1String(names[how]));
}

// The detail argument depends on the kind: a dataset name for Detail, a group value for group
// bands, and empty for all others.
void ReportDesigner::addBand(BandKind kind)
{
    const BandRef near = m_canvas->currentBand();
    QString detail;
    if (kind == BandKind::Detail) {
        // A dataset no section prints yet, or the first one offered.
        QStringList used;
        for (const Section& s : m_document->report().sections)
            used << s.dataset.toLower();
        // Takes the first DatasetBox entry that no section uses yet, compared in any case,
        // otherwise the first entry. With sections for Orders and a box of Orders and Items, the
        // result is Items.
        for (int i = 0; i < m_properties->DatasetBox->count() && detail.isEmpty(); ++i)
            if (!used.contains(m_properties->DatasetBox->itemText(i).toLower()))
                detail = m_properties->DatasetBox->itemText(i);
        if (detail.isEmpty() && m_properties->DatasetBox->count() > 0)
            detail = m_properties->DatasetBox->itemText(0);
    } else if (kind == BandKind::GroupHeader || kind == BandKind::GroupFooter) {
        // Grouped by the first field of the section's dataset until the user picks another.
        const QStringList fields = m_setup.fieldNamesOf(m_document->datasetOf(near));
        // "1" is the group value when the section's dataset has no fields.
        detail = fields.isEmpty() ? QStringLiteral("1") : fields.first();
        // If the section already has the opposite group band, the new band takes its group value
        // so header and footer pair up. When there are several, the last one wins. An out-of-range
        // section index gives an empty Section here.
        for (const Band& b : m_document->report().sections.value(near.section).bands)
            if ((b.kind == BandKind::GroupHeader || b.kind == BandKind::GroupFooter) &&
                kind != b.kind)
                detail = b.group; // the partner of an existing group band
    }
    const BandRef added = m_document->addBand(kind, near, detail);
    // The current band moves only when the document actually added one.
    if (added.isValid()) m_canvas->setCurrentBand(added);
}

// On failure, shows the reason, resets to an empty report and returns false; callers then clear
// m_path. On success, the canvas's selection and current band are cleared before the reset, so it
// holds nothing from the old report.
bool ReportDesigner::load(const QString& path)
{
    const LoadResult loaded = loadTemplateFile(path);
    if (!loaded.ok) {
        ui::showMessage(
            this, QStringLiteral("Report file %1 cannot be read: %2").arg(path, loaded.error));
        m_document->reset({});
        return false;
    }
    m_canvas->setSelection({});
    m_canvas->setCurrentBand({});
    m_document->reset(loaded.report);
    m_path = path;
    fillFieldList();
    return true;
}

// A filter without '|' is returned unchanged. "Reports|*.QR2;*.txt" gives
// "Reports|*.QR2;*.txt;*.qr2;*.TXT".
QString ReportDesigner::fileFilter() const
{
    // The component's filter, with the patterns in both letter cases for case-sensitive
    // file systems: "Reports|*.QR2" offers *.QR2 and *.qr2.
    const QString filter = m_setup.Filter;
    const qsizetype bar = filter.indexOf(QLatin1Char('|'));
    if (bar < 0) return filter;
    QStringList patterns = filter.mid(bar + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // The loop runs over a copy because patterns grows inside it.
    for (const QString& p : QStringList(patterns)) {
        for (const QString& other : {p.toLower(), p.toUpper()})
            if (!patterns.contains(other)) patterns.append(other);
    }
    return filter.left(bar) + QLatin1Char('|') + patterns.join(QLatin1Char(';'));
}

// Writes only outside the delivered folder. On success, the path is adopted and the document is
// marked saved; m_name and the title are left to saveAs.
bool ReportDesigner::writeTo(const QString& path)
{
    if (AppLayout::liesIn(path, m_setup.deliveredFolder())) {
        ui::showMessage(this, QStringLiteral("The report could not be saved: %1 is a template "
                                             "delivered with Corvane, which is never changed. "
                                             "Save your own copy with Save As, in the shop "
                                             "folder.")
                                  .arg(QDir::toNativeSeparators(path)));
        return false;
    }
    QString error;
    if (!saveTemplateFile(m_document->report(), path, &error)) {
        ui::showMessage(this, QStringLiteral("The report could not be saved: %1").arg(error));
        return false;
    }
    m_path = path;
    m_document->markSaved();
    updateActions();
    return true;
}

bool ReportDesigner::save()
{
    // A report without a path goes through Save As.
    if (m_path.isEmpty()) return saveAs();
    return writeTo(m_path);
}

bool ReportDesigner::saveAs()
{
    // DefaultExtension works with or without a leading dot: ".qr2" becomes "qr2".
    QString suffix = m_setup.DefaultExtension;
    if (suffix.startsWith(QLatin1Char('.'))) suffix.remove(0, 1);
    // The dialog opens in the current file's folder, or with no folder given when there is no
    // path.
    const QString directory = m_path.isEmpty() ? QString() : QFileInfo(m_path).absolutePath();
    const QString path =
        ui::chooseSaveFile(this, QStringLiteral("Save Report As"), fileFilter(), directory, suffix);
    if (path.isEmpty()) return false;
    QString chosen = path;
    // The suffix is only added to a name without one: "weekly" becomes "weekly.qr2", while
    // "weekly.txt" stays as it is.
    if (!suffix.isEmpty() && QFileInfo(chosen).suffix().isEmpty())
        chosen += QLatin1Char('.') + suffix;
    if (!writeTo(chosen)) return false;
    m_name = chosen;
    updateTitle();
    return true;
}

// Returns true when the caller may go on: nothing changed, the user answered No, or the save
// succeeded. Returns false on Cancel or when the save fails or its dialog is abandoned.
bool ReportDesigner::maybeSave()
{
    if (!m_document->isModified()) return true;
    const QString name = m_name.isEmpty() ? QStringLiteral("New report") : m_name;
    const QMessageBox::StandardButton answer =
        ui::askYesNoCancel(this, QStringLiteral("Save changes to %1?").arg(name));
    if (answer == QMessageBox::Cancel) return false;
    if (answer == QMessageBox::No) return true;
    return save();
}

// Starts an empty report with no path or name, after any unsaved changes have been dealt with.
void ReportDesigner::newReport()
{
    if (!maybeSave()) return;
    m_canvas->setSelection({});
    m_canvas->setCurrentBand({});
    m_document->reset({});
    m_path.clear();
    m_name.clear();
    updateTitle();
}

void ReportDesigner::openReport()
{
    if (!maybeSave()) return;
    const QString directory = m_path.isEmpty() ? QString() : QFileInfo(m_path).absolutePath();
    const QString path =
        ui::chooseFile(this, QStringLiteral("Open Report"), fileFilter(), directory);
    if (path.isEmpty()) return;
    // After a failed load the document is already empty. Clearing path and name means a later Save
    // asks for a file instead of writing over the unreadable one.
    if (load(path)) {
        m_name = path;
    } else {
        m_path.clear();
        m_name.clear();
    }
    updateTitle();
}

// Builds a renderer over the current template and the offered datasets, then shows it in a modal
// preview window.
void ReportDesigner::preview()
{
    auto renderer = std::make_unique<Renderer>(m_document->report(), m_setup.offeredDatasets());
    renderer->picturePath = m_setup.PicturePath;
    // templateFolder is only set when the template has a path, and it ends with '/'.
    if (!m_path.isEmpty())
        renderer->templateFolder = QFileInfo(m_path).absolutePath() + QLatin1Char('/');
    QString error;
    // If prepare fails, the error is shown and no window opens.
    if (!renderer->prepare(&error)) {
        ui::showMessage(this, QStringLiteral("The report cannot be run: %1").arg(error));
        return;
    }
    ReportPreview window(std::move(renderer),
                         m_name.isEmpty() ? QStringLiteral("New report") : m_name,
                         m_setup.UsePrinterSettings, this);
    window.setWindowModality(Qt::ApplicationModal);
    // The queued call runs once exec's event loop is processing events, so receivers of
    // previewShown get the window while it is open. The window is local and lives until exec
    // returns.
    QMetaObject::invokeMethod(
        this, [this, &window] { emit previewShown(&window); }, Qt::QueuedConnection);
    window.exec();
}

// QDialog routes Escape and window closing through reject, so both offer to save unsaved changes;
// answering Cancel, or a failed save, keeps the dialog open.
void ReportDesigner::reject()
{
    if (!maybeSave()) return;
    QDialog::reject();
}

} // namespace corvane
