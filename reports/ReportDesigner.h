#pragma once

#include "reports/ReportDocument.h"
#include "reports/ReportSetup.h"

#include <QDialog>
#include <QGraphicsView>
#include <QHash>
#include <QToolButton>
#include <QTreeWidget>
#include <QWidget>

class QAction;
class QActionGroup;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGraphicsRectItem;
class QGraphicsLineItem;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;

namespace corvane {

namespace designer {
class ElementItem;
}

// The page of the report designer: the bands stacked as they print, at true scale (100 %
// zoom shows a millimetre as a millimetre of the screen), with a grid. Elements are chosen
// with the mouse (Shift-click adds, a rubber band takes every element it touches), moved by
// dragging or with the arrow keys (a grid step; Ctrl: a tenth of a millimetre; Shift: the size
// instead), resized at their lower right handle; a band is made higher or lower by dragging its
// lower edge. Fields dropped from the field list become field elements.
class DesignerCanvas : public QGraphicsView
{
    Q_OBJECT
public:
    explicit DesignerCanvas(report::ReportDocument* document, QWidget* parent = nullptr);

    QList<report::ElementRef> selection() const { return m_selection; }
    void setSelection(const QList<report::ElementRef>& selection);
    report::BandRef currentBand() const { return m_band; }
    void setCurrentBand(report::BandRef band);

    double grid = 1.0; // millimetres
    bool snapToGrid = true;
    bool bandEditing = true; // bands may be resized

    double zoom() const { return m_zoom; }
    void setZoom(double zoom);
    // Canvas millimetres per screen pixel, at the present zoom.
    double pixelsPerMm() const;

    // The next click on a band places an element there (placeRequested); Escape gives up.
    void startPlacing();
    void stopPlacing();
    bool isPlacing() const { return m_mode == Mode::Place; }

    // A point of the page in band coordinates: the band under it and the position inside.
    report::BandRef bandAtPage(const QPointF& page, QPointF* inBand) const;
    // The element on top at a point of the page (millimetres); invalid when none.
    report::ElementRef elementAt(const QPointF& page) const;

signals:
    void selectionChanged();
    void currentBandChanged();
    void placeRequested(report::BandRef band, const QPointF& inBand);
    void fieldDropped(report::BandRef band, const QPointF& inBand, const QString& field);
    void viewChanged(); // zoom or scrolling: the rulers follow

protected:
    void drawBackground(QPainter* painter, const QRectF& rect) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void focusInEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    enum class Mode { None, Move, Resize, BandResize, Rubber, Place };

    void rebuild();
    void updateSelectionMarks();
    double snapped(double value) const;
    report::BandRef bandEdgeAt(const QPointF& page) const;
    bool onHandle(const report::ElementRef& ref, const QPointF& page) const;
    void updateHoverCursor(const QPointF& page);
    QPointF moveOffset(const QPointF& delta) const;
    QString selectionTag() const;

    report::ReportDocument* m_document;
    QGraphicsScene* m_scene;
    QList<report::ElementRef> m_selection;
    report::BandRef m_band;
    QHash<int, designer::ElementItem*> m_items; // by position in flatRefs
    QList<report::ElementRef> m_itemRefs;
    double m_zoom = 1.0;

    Mode m_mode = Mode::None;
    QPointF m_pressPage;
    QPointF m_lastOffset;
    report::ElementRef m_resizing;
    report::BandRef m_bandResizing;
    QGraphicsRectItem* m_rubber = nullptr;
    QGraphicsLineItem* m_guide = nullptr;
    bool m_rubberAdds = false;
};

// A ruler beside the canvas, in millimetres from the page's edge.
class DesignerRuler : public QWidget
{
    Q_OBJECT
public:
    DesignerRuler(Qt::Orientation orientation, DesignerCanvas* canvas, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::Orientation m_orientation;
    DesignerCanvas* m_canvas;
};

// The fields of the offered datasets; a field dragged onto a band becomes a field element.
class DesignerFieldList : public QTreeWidget
{
    Q_OBJECT
public:
    explicit DesignerFieldList(QWidget* parent = nullptr);
    // The drag data of an item: a field's "Dataset.FIELD" (nullptr for a dataset's item).
    QMimeData* fieldMimeData(QTreeWidgetItem* item) const;

protected:
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;
    QStringList mimeTypes() const override;
};

// A colour chooser button: shows the colour, picks another, or none.
class ColorButton : public QToolButton
{
    Q_OBJECT
public:
    explicit ColorButton(const QString& noneText, QWidget* parent = nullptr);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);

signals:
    void colorChosen(const QColor& color);

private:
    QColor m_color;
    QString m_noneText;
};

// The report designer: a modal window over one template file, with the page canvas, a palette
// of elements, the fields of the offered datasets and the properties of what is selected.
// Every change can be undone; closing with unsaved changes asks "Save changes to <name>?".
class ReportDesigner : public QDialog
{
    Q_OBJECT
public:
    // `fileName` as the operation got it: an existing file is loaded, a missing one becomes a
    // new report bearing the name, an empty one a new unnamed report.
    ReportDesigner(const report::ReportSetup& setup, const QString& fileName,
                   QWidget* parent = nullptr);
    ~ReportDesigner() override;

    report::ReportDocument* document() const { return m_document; }
    DesignerCanvas* canvas() const { return m_canvas; }
    DesignerFieldList* fieldList() const { return m_fields; }
    // The file Save writes; empty for an unnamed report.
    QString filePath() const { return m_path; }

    // The commands, also reached from the menus (tests drive them).
    bool save();
    bool saveAs();
    void newReport();
    void openReport();
    void preview();
    bool load(const QString& path);
    // Places a new element of a kind at a point of a band (the palette's click on the canvas).
    report::ElementRef placeElement(report::ElementKind kind, report::BandRef band,
                                    const QPointF& inBand);
    // The action of each palette item.
    QAction* paletteAction(report::ElementKind kind) const { return m_palette.value(int(kind)); }

    QAction* NewAction = nullptr;
    QAction* OpenAction = nullptr;
    QAction* SaveAction = nullptr;
    QAction* SaveAsAction = nullptr;
    QAction* PreviewAction = nullptr;
    QAction* CloseAction = nullptr;
    QAction* HelpAction = nullptr;
    QAction* UndoAction = nullptr;
    QAction* RedoAction = nullptr;
    QAction* CutAction = nullptr;
    QAction* CopyAction = nullptr;
    QAction* PasteAction = nullptr;
    QAction* DeleteAction = nullptr;
    QAction* SelectAllAction = nullptr;
    QAction* AlignLeftAction = nullptr;
    QAction* AlignRightAction = nullptr;
    QAction* AlignTopAction = nullptr;
    QAction* AlignBottomAction = nullptr;
    QAction* SameWidthAction = nullptr;
    QAction* SameHeightAction = nullptr;
    QAction* RemoveBandAction = nullptr;
    QMenu* AddBandMenu = nullptr;

    // The property panel.
    QGroupBox* ElementGroup = nullptr;
    QLabel* KindLabel = nullptr;
    QDoubleSpinBox* XEdit = nullptr;
    QDoubleSpinBox* YEdit = nullptr;
    QDoubleSpinBox* WidthEdit = nullptr;
    QDoubleSpinBox* HeightEdit = nullptr;
    QLabel* ContentLabel = nullptr;
    QLineEdit* ContentEdit = nullptr;
    QCheckBox* FromFileBox = nullptr;
    QComboBox* FontBox = nullptr;
    QDoubleSpinBox* FontSizeEdit = nullptr;
    QCheckBox* BoldBox = nullptr;
    QCheckBox* ItalicBox = nullptr;
    QComboBox* AlignBox = nullptr;
    QCheckBox* WrapBox = nullptr;
    QCheckBox* FrameBox = nullptr;
    ColorButton* ColorEdit = nullptr;
    ColorButton* FillEdit = nullptr;
    QDoubleSpinBox* PenWidthEdit = nullptr;

    QGroupBox* BandGroup = nullptr;
    QLabel* BandLabel = nullptr;
    QDoubleSpinBox* BandHeightEdit = nullptr;
    ColorButton* BandFillEdit = nullptr;
    ColorButton* AlternateFillEdit = nullptr;
    QComboBox* DatasetBox = nullptr;
    QLineEdit* SortEdit = nullptr;
    QComboBox* GroupFieldBox = nullptr;

    QGroupBox* ReportGroup = nullptr;
    QLineEdit* TitleEdit = nullptr;
    QComboBox* PaperBox = nullptr;
    QComboBox* OrientationBox = nullptr;
    QDoubleSpinBox* MarginEdits[4] = {};
    QComboBox* ReportFontBox = nullptr;
    QDoubleSpinBox* ReportFontSizeEdit = nullptr;

    QLabel* StatusLabel = nullptr;

signals:
    void previewShown(QWidget* window);

public slots:
    void reject() override; // closing asks about unsaved changes

private:
    void buildMenus();
    QWidget* buildPropertyPanel();
    QWidget* buildLeftPanel();
    void fillFieldList();
    void updateTitle();
    void updatePanel();
    void updateActions();
    bool maybeSave();
    bool writeTo(const QString& path);
    QString fileFilter() const;

    void applyToSelection(const QString& text, const QString& property,
                          const std::function<void(report::Element&)>& edit);
    void editBand(const QString& text, const std::function<void(report::Band&)>& edit);
    void editReport(const std::function<void(report::ReportTemplate&)>& edit);
    void copySelection();
    void paste();
    void removeSelection();
    void align(int how);
    void addBand(report::BandKind kind);
    report::Element defaultElement(report::ElementKind kind, report::BandRef band) const;

    const report::ReportSetup& m_setup;
    report::ReportDocument* m_document;
    DesignerCanvas* m_canvas = nullptr;
    DesignerFieldList* m_fields = nullptr;
    QHash<int, QAction*> m_palette;
    QActionGroup* m_paletteGroup = nullptr;
    QHash<int, QAction*> m_bandActions;
    QString m_name; // as titled
    QString m_path; // where Save writes
    bool m_updating = false;
};

} // namespace corvane
