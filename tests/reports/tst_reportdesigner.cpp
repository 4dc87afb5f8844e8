// The report designer, driven as a user drives it on a temporary shop: fields dragged from the
// field list onto bands, elements moved with the keyboard and the mouse, undo and redo, the file
// commands and their questions, and the saved template printed where the canvas showed it.

#include "PdfText.h"
#include "TemplateFiles.h"
#include "main/MainFixture.h"
#include "reports/designer/ReportDesigner.h"
#include "reports/preview/ReportPreview.h"
#include "reports/windows/ReportComponent.h"
#include "ui/FileDialog.h"

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QXmlStreamReader>

using namespace corvane;
using namespace corvane::report;
using namespace corvane::test;

namespace {

ReportTemplate loaded(const QString& path)
{
    const LoadResult result = loadTemplateFile(path);
    if (!result.ok) qWarning() << result.error;
    return result.report;
}

// A shop with one tool list of three tools, the delivered setup sheet as corvane.qr2 and the
// program started on it.
struct DesignerShop
{
    ShopRun run;
    QString sheet;

    bool start()
    {
        const qint64 id = run.shop.addProgram(QStringLiteral("P-100"), QStringLiteral("10"));
        run.shop.addTools(id, {1, 2, 3});
        sheet = run.folder() + QStringLiteral("corvane.qr2");
        copyTemplate(QStringLiteral("Corvane.qr2"), sheet);
        return run.start();
    }
    ReportComponent& component() const { return *run.main().Report1; }
};

BandRef bandOfKind(const ReportDocument& doc, BandKind kind)
{
    for (const BandRef& b : doc.bandsInOrder())
        if (doc.band(b).kind == kind) return b;
    return {};
}

// The viewport point of a page point (millimetres), scrolled into view first.
QPoint onScreen(DesignerCanvas* canvas, const QPointF& page)
{
    canvas->centerOn(page);
    return canvas->mapFromScene(page);
}

// Drops `mime` on the canvas at a page point, as a drag from the field list ends.
bool dropOn(DesignerCanvas* canvas, QMimeData* mime, const QPointF& page)
{
    const QPoint at = onScreen(canvas, page);
    QWidget* viewport = canvas->viewport();
    QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    if (!enter.isAccepted()) return false;
    QDragMoveEvent move(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    if (!move.isAccepted()) return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    return drop.isAccepted();
}

QTreeWidgetItem* fieldItem(DesignerFieldList* list, const QString& dataset, const QString& field)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = list->topLevelItem(i);
        if (top->text(0) != dataset) continue;
        for (int j = 0; j < top->childCount(); ++j)
            if (top->child(j)->text(0) == field) return top->child(j);
    }
    return nullptr;
}

// Mouse strokes on the canvas, in page millimetres.
void drag(DesignerCanvas* canvas, const QPointF& from, const QPointF& to,
          Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const QPoint a = onScreen(canvas, from);
    const QPoint b = canvas->mapFromScene(to);
    QTest::mousePress(canvas->viewport(), Qt::LeftButton, modifiers, a);
    QTest::mouseMove(canvas->viewport(), (a + b) / 2);
    QTest::mouseMove(canvas->viewport(), b);
    QTest::mouseRelease(canvas->viewport(), Qt::LeftButton, modifiers, b);
}

// The attributes of the elements of one kind in a template file, in file order.
QStringList elementLines(const QString& path, const QString& kind)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList lines;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.trimmed().startsWith('<' + kind.toUtf8() + ' ')) lines << QString::fromUtf8(line.trimmed());
    return lines;
}

} // namespace

class TestReportDesigner : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { ui::setFileDialogAnswer({}); }

    void editOpensTheDesignerOnTheTemplate();
    void droppedFieldMovedUndoneSavedAndReloaded();
    void mouseMovesResizesAndSelects();
    void clipboardAndBandsUndo();
    void missingFileBecomesANewReportSavedUnderItsName_data();
    void missingFileBecomesANewReportSavedUnderItsName();
    void closingWithChangesAsks_data();
    void closingWithChangesAsks();
    void saveAsWritesTheChosenFile();
    void savingUnchangedKeepsTheBytes_data();
    void savingUnchangedKeepsTheBytes();
    void unreadableFileIsNeverOverwritten();
    void savedTemplatePrintsWhereTheCanvasShows();
    void userSettingsDecideWhatIsOffered_data();
    void userSettingsDecideWhatIsOffered();
    void helpAsksForTheGuidesContents();
    void previewShowsTheDesignedReport();
    void everyControlHasAName();
};

// File > Edit Report opens the modal designer titled with the template's name, on its bands.
void TestReportDesigner::editOpensTheDesignerOnTheTemplate()
{
    DesignerShop shop;
    QVERIFY(shop.start());
    QString title;
    bool modal = false;
    QStringList captions;
    QStringList fieldsOfTable2;
    const auto connection = QObject::connect(
        &shop.component(), &ReportComponent::editorShown, [&](QWidget* window) {
            auto* designer = qobject_cast<ReportDesigner*>(window);
            QVERIFY(designer);
            title = designer->windowTitle();
            modal = designer->isModal() && QApplication::activeModalWidget() == designer;
            for (const BandRef& b : designer->document()->bandsInOrder())
                captions << designer->document()->caption(b);
            QTreeWidgetItem* tools = nullptr;
            for (int i = 0; i < designer->fieldList()->topLevelItemCount(); ++i)
                if (designer->fieldList()->topLevelItem(i)->text(0) == QLatin1String("Table2"))
                    tools = designer->fieldList()->topLevelItem(i);
            QVERIFY(tools);
            for (int i = 0; i < tools->childCount(); ++i)
                fieldsOfTable2 << tools->child(i)->text(0);
            designer->close();
        });
    shop.run.main().EditReportItem->trigger();
    QObject::disconnect(connection);
    QCOMPARE(title, QStringLiteral("corvane.qr2"));
    QVERIFY(modal);
    QCOMPARE(captions.first(), QStringLiteral("Page header"));
    QCOMPARE(captions.last(), QStringLiteral("Page footer"));
    QVERIFY(captions.contains(QStringLiteral("Detail: Table2")));
    QVERIFY(fieldsOfTable2.contains(QStringLiteral("T_DESCRIPT")));
    QVERIFY(ui::shownMessages().isEmpty());
}

// The main road: a field dragged from the list onto the detail band, moved with the arrow keys,
// undone and redone, saved; the file holds exactly that change.
void TestReportDesigner::droppedFieldMovedUndoneSavedAndReloaded()
{
    DesignerShop shop;
    QVERIFY(shop.start());
    const ReportTemplate before = loaded(shop.sheet);
    ReportDesigner designer(shop.component(), QStringLiteral("corvane.qr2"));
    designer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&designer));
    ReportDocument& doc = *designer.document();
    DesignerCanvas* canvas = designer.canvas();

    const BandRef detail = bandOfKind(doc, BandKind::Detail);
    QVERIFY(detail.isValid());
    const int count = int(doc.band(detail).elements.size());
    QTreeWidgetItem* item = fieldItem(designer.fieldList(), "Table2", "T_DESCRIPT");
    QVERIFY(item);
    std::unique_ptr<QMimeData> mime(designer.fieldList()->fieldMimeData(item));
    QVERIFY(mime);
    const ReportTemplate& r = doc.report();
    const QPointF page(r.marginLeft + 100.3, r.marginTop + doc.bandTop(detail) + 1.2);
    QVERIFY(dropOn(canvas, mime.get(), page));

    // Dropped on the grid, named without the section's own dataset, and selected.
    QCOMPARE(doc.band(detail).elements.size(), count + 1);
    const ElementRef added{detail, count};
    QCOMPARE(canvas->selection(), QList<ElementRef>{added});
    QCOMPARE(doc.element(added).kind, ElementKind::Field);
    QCOMPARE(doc.element(added).text, QStringLiteral("T_DESCRIPT"));
    QCOMPARE(doc.element(added).x, 100.0);
    QCOMPARE(doc.element(added).y, 1.0);
    QCOMPARE(designer.properties()->ContentEdit->text(), QStringLiteral("T_DESCRIPT"));

    // Arrow keys: a grid step; with Ctrl a tenth of a millimetre.
    canvas->setFocus();
    QTest::keyClick(canvas, Qt::Key_Right);
    QTest::keyClick(canvas, Qt::Key_Right);
    QTest::keyClick(canvas, Qt::Key_Down, Qt::ControlModifier);
    QCOMPARE(doc.element(added).x, 102.0);
    QCOMPARE(doc.element(added).y, 1.1);
    QCOMPARE(designer.properties()->XEdit->value(), 102.0);

    // The key moves are one step of the history; before it, the drop.
    QVERIFY(doc.isModified());
    designer.UndoAction->trigger();
    QCOMPARE(doc.element(added).x, 100.0);
    QCOMPARE(doc.element(added).y, 1.0);
    designer.UndoAction->trigger();
    QCOMPARE(doc.band(detail).elements.size(), count);
    QVERIFY(!doc.isModified());
    designer.RedoAction->trigger();
    designer.RedoAction->trigger();
    QCOMPARE(doc.element(added).x, 102.0);
    QCOMPARE(doc.element(added).y, 1.1);

    // Save: the file is the old template plus exactly this element.
    QVERIFY(designer.save());
    QVERIFY(!doc.isModified());
    ReportTemplate expected = before;
    Element field;
    field.kind = ElementKind::Field;
    field.text = QStringLiteral("T_DESCRIPT");
    field.x = 102, field.y = 1.1, field.width = 35, field.height = 5;
    expected.sections[detail.section].bands[detail.index].elements.append(field);
    QCOMPARE(loaded(shop.sheet), expected);
    QCOMPARE(fileBytes(shop.sheet), saveTemplate(expected));
    QVERIFY(elementLines(shop.sheet, "field")
                .contains(QStringLiteral(
                    "<field x=\"102\" y=\"1.1\" width=\"35\" height=\"5\">T_DESCRIPT</field>")));

    // Closing after the save asks nothing; a designer opened again shows the element.
    designer.close();
    QVERIFY(ui::shownMessages().isEmpty());
    ReportDesigner again(shop.component(), QStringLiteral("corvane.qr2"));
    QCOMPARE(again.document()->element(added), field);
}

void TestReportDesigner::mouseMovesResizesAndSelects()
{
    DesignerShop shop;
    QVERIFY(shop.start());
    ReportDesigner designer(shop.component(), shop.sheet);
    designer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&designer));
    ReportDocument& doc = *designer.document();
    DesignerCanvas* canvas = designer.canvas();
    const BandRef title = bandOfKind(doc, BandKind::Title);
    // The "SETUP SHEET" text at 0,0 (70 x 9) and the part number beside it at 70,0.
    const ElementRef text{title, 0};
    const ElementRef part{title, 1};
    QCOMPARE(doc.element(text).text, QStringLiteral("SETUP SHEET"));

    // Dragging an element moves it by whole grid steps.
    const QRectF rect = doc.canvasRect(text);
    drag(canvas, rect.center(), rect.center() + QPointF(5.3, 2.2));
    QCOMPARE(canvas->selection(), QList<ElementRef>{text});
    QCOMPARE(doc.element(text).x, 5.0);
    QCOMPARE(doc.element(text).y, 2.0);

    // Its lower right handle resizes it.
    const QRectF moved = doc.canvasRect(text);
    drag(canvas, moved.bottomRight(), moved.bottomRight() + QPointF(-10, 3));
    QCOMPARE(doc.element(text).width, 60.0);
    QCOMPARE(doc.element(text).height, 12.0);

    // The band's lower edge makes it higher.
    const double height = doc.band(title).height;
    const double bottom = doc.report().marginTop + doc.bandTop(title) + height;
    drag(canvas, QPointF(doc.report().marginLeft + 60, bottom),
         QPointF(doc.report().marginLeft + 60, bottom + 4));
    QCOMPARE(doc.band(title).height, height + 4);

    // Shift-click adds to the choice; Align Left lines both up on the first one.
    QTest::mouseClick(canvas->viewport(), Qt::LeftButton, Qt::NoModifier,
                      onScreen(canvas, doc.canvasRect(text).center()));
    QTest::mouseClick(canvas->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      onScreen(canvas, doc.canvasRect(part).center()));
    QCOMPARE(canvas->selection(), (QList<ElementRef>{text, part}));
    QVERIFY(designer.AlignTopAction->isEnabled());
    designer.SameWidthAction->trigger();
    QCOMPARE(doc.element(part).width, 60.0);
    designer.AlignTopAction->trigger();
    QCOMPARE(doc.element(part).y, 2.0);

    // A rubber band takes what it touches.
    const BandRef header = bandOfKind(doc, BandKind::PageHeader);
    const QRectF first = doc.canvasRect({header, 0});
    drag(canvas, QPointF(first.left() + 20, first.top() - 2.5),
         QPointF(first.left() + 150, first.top() + 1));
    QCOMPARE(canvas->selection(), (QList<ElementRef>{{header, 0}, {header, 1}}));

    // Tab walks the elements in print order and then leaves the page.
    canvas->setFocus();
    canvas->setSelection({});
    QTest::keyClick(canvas, Qt::Key_Tab);
    QCOMPARE(canvas->selection(), (QList<ElementRef>{{header, 0}}));
    QVERIFY(canvas->accessibleDescription().startsWith(QStringLiteral("expression join(")));
    QTest::keyClick(canvas, Qt::Key_Tab);
    QCOMPARE(canvas->selection(), (QList<ElementRef>{{header, 1}}));
    QTest::keyClick(canvas, Qt::Key_Backtab);
    QTest::keyClick(canvas, Qt::Key_Backtab);
    QVERIFY(canvas->selection().isEmpty());
    QVERIFY(!canvas->hasFocus());

    // Every stroke is one step back.
    for (int i = 0; i < 5; ++i)
        designer.UndoAction->trigger();
    QVERIFY(!doc.isModified());
    QCOMPARE(doc.report(), loaded(shop.sheet));
}

void TestReportDesigner::clipboardAndBandsUndo()
{
    DesignerShop shop;
    QVERIFY(shop.start());
    ReportDesigner designer(shop.component(), shop.sheet);
    designer.show();
    ReportDocument& doc = *designer.document();
    DesignerCanvas* canvas = designer.canvas();
    const BandRef summary = bandOfKind(doc, BandKind::Summary);
    const int count = int(doc.band(summary).elements.size());

    canvas->setCurrentBand(summary);
    canvas->setSelection({{summary, 0}});
    designer.CopyAction->trigger();
    designer.PasteAction->trigger();
    QCOMPARE(doc.band(summary).elements.size(), count + 1);
    Element copy = doc.element({summary, count});
    QCOMPARE(copy.text, doc.element({summary, 0}).text);
    QCOMPARE(copy.x, doc.element({summary, 0}).x + 2); // off the original by two grid steps
    designer.CutAction->trigger();
    QCOMPARE(doc.band(summary).elements.size(), count);

    // A property edit of the panel is a step too.
    canvas->setSelection({{summary, 0}});
    designer.properties()->BoldBox->setChecked(false);
    QVERIFY(!doc.element({summary, 0}).bold);
    // The setup notes grow with their text; the panel shows it and takes it back as a step.
    int notes = 0;
    while (doc.element({summary, notes}).text != QLatin1String("Table1.P_SET_DATA"))
        ++notes;
    canvas->setSelection({{summary, notes}});
    QVERIFY(designer.properties()->GrowBox->isChecked());
    QVERIFY(designer.properties()->GrowBox->isEnabled());
    designer.properties()->GrowBox->setChecked(false);
    QVERIFY(!doc.element({summary, notes}).grow);

    // A faulty expression is not taken; the box keeps it to be put right.
    const BandRef footer = bandOfKind(doc, BandKind::PageFooter);
    canvas->setSelection({{footer, 1}});
    const QString expression = doc.element({footer, 1}).text;
    designer.properties()->ContentEdit->setText(QStringLiteral("'Printed ' & date("));
    emit designer.properties()->ContentEdit->editingFinished();
    QCOMPARE(doc.element({footer, 1}).text, expression);
    QVERIFY(designer.StatusLabel->text().startsWith(QStringLiteral("Not taken: ")));
    QCOMPARE(designer.properties()->ContentEdit->text(), QStringLiteral("'Printed ' & date("));
    designer.properties()->ContentEdit->setText(QStringLiteral("'Printed ' & date('yyyy-MM-dd')"));
    emit designer.properties()->ContentEdit->editingFinished();
    QCOMPARE(doc.element({footer, 1}).text, QStringLiteral("'Printed ' & date('yyyy-MM-dd')"));

    // A group band over a field of the section, then removed again.
    const BandRef detail = bandOfKind(doc, BandKind::Detail);
    canvas->setCurrentBand(detail);
    QAction* group = designer.AddBandMenu->findChild<QAction*>(QStringLiteral("AddBandGroupHeader"));
    QVERIFY(group && group->isEnabled());
    group->trigger();
    const BandRef added = canvas->currentBand();
    QCOMPARE(doc.band(added).kind, BandKind::GroupHeader);
    QVERIFY(doc.caption(added).startsWith(QStringLiteral("Group header: ")));
    designer.properties()->GroupFieldBox->setCurrentText(QStringLiteral("T_TYPE"));
    emit designer.properties()->GroupFieldBox->activated(
        designer.properties()->GroupFieldBox->currentIndex());
    QCOMPARE(doc.band(added).group, QStringLiteral("T_TYPE"));
    // The title band exists already: it cannot be added twice.
    QVERIFY(!designer.AddBandMenu->findChild<QAction*>(QStringLiteral("AddBandTitle"))->isEnabled());
    designer.RemoveBandAction->trigger();
    QVERIFY(bandOfKind(doc, BandKind::GroupHeader) == BandRef{});

    while (designer.UndoAction->isEnabled())
        designer.UndoAction->trigger();
    QCOMPARE(doc.report(), loaded(shop.sheet));
    QVERIFY(!doc.isModified());
}

void TestReportDesigner::missingFileBecomesANewReportSavedUnderItsName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("chosen");   // what the save dialog answers
    QTest::addColumn<QString>("written");  // the file that must exist afterwards
    QTest::newRow("missing file") << "fresh.qr2"
                                  << "fresh.qr2" << QString() << "fresh.qr2";
    QTest::newRow("no name") << ""
                             << "New report"
                             << "named"
                             << "named.QR2";
}

void TestReportDesigner::missingFileBecomesANewReportSavedUnderItsName()
{
    QFETCH(QString, name);
    QFETCH(QString, title);
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    DesignerShop shop;
    QVERIFY(shop.start());
    QList<ui::FileDialogRequest> requests;
    ui::setFileDialogAnswer([&](const ui::FileDialogRequest& request) {
        requests << request;
        return chosen.isEmpty() ? QString() : shop.run.folder() + chosen;
    });
    ReportDesigner designer(shop.component(), name);
    designer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&designer));
    QCOMPARE(designer.windowTitle(), title);
    ReportDocument& doc = *designer.document();
    QVERIFY(doc.bandsInOrder().isEmpty());

    // A title band, and a text placed from the palette with a click on it.
    designer.AddBandMenu->findChild<QAction*>(QStringLiteral("AddBandTitle"))->trigger();
    const BandRef title_ = bandOfKind(doc, BandKind::Title);
    QVERIFY(title_.isValid());
    designer.paletteAction(ElementKind::Text)->trigger();
    QVERIFY(designer.canvas()->isPlacing());
    QTest::mouseClick(designer.canvas()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      onScreen(designer.canvas(), QPointF(doc.report().marginLeft + 20.2,
                                                          doc.report().marginTop + 3.1)));
    QVERIFY(!designer.canvas()->isPlacing());
    QCOMPARE(doc.band(title_).elements.size(), 1);
    QCOMPARE(doc.element({title_, 0}).x, 20.0);
    // The new text is named at once in the panel.
    QCOMPARE(QApplication::focusWidget(), designer.properties()->ContentEdit);
    designer.properties()->ContentEdit->setText(QStringLiteral("Job card"));
    emit designer.properties()->ContentEdit->editingFinished();
    QCOMPARE(doc.element({title_, 0}).text, QStringLiteral("Job card"));

    QVERIFY(designer.save());
    const QString path = shop.run.folder() + written;
    QVERIFY(QFile::exists(path));
    const ReportTemplate saved = loaded(path);
    QCOMPARE(saved, doc.report());
    QCOMPARE(saved.bands.first().elements.first().text, QStringLiteral("Job card"));
    if (name.isEmpty()) {
        // An unnamed report asks where to go, offering the component's file type.
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].kind, ui::FileDialogRequest::Kind::SaveFile);
        QCOMPARE(requests[0].defaultSuffix, QStringLiteral("QR2"));
        QCOMPARE(ui::qtNameFilter(requests[0].filter), QStringLiteral("Reports (*.QR2 *.qr2)"));
        QCOMPARE(designer.windowTitle(), path);
    } else {
        QVERIFY(requests.isEmpty());
    }
}

void TestReportDesigner::closingWithChangesAsks_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<bool>("saved");
    QTest::newRow("yes") << int(QMessageBox::Yes) << true << true;
    QTest::newRow("no") << int(QMessageBox::No) << true << false;
    QTest::newRow("cancel") << int(QMessageBox::Cancel) << false << false;
}

void TestReportDesigner::closingWithChangesAsks()
{
    QFETCH(int, answer);
    QFETCH(bool, closed);
    QFETCH(bool, saved);
    DesignerShop shop;
    QVERIFY(shop.start());
    const QByteArray before = fileBytes(shop.sheet);
    QStringList asked;
    ui::setAutoAnswer([&](const QString& text, ui::Buttons buttons) {
        asked << text;
        return buttons == ui::Buttons::YesNoCancel ? QMessageBox::StandardButton(answer)
                                                   : QMessageBox::Ok;
    });
    ReportDesigner designer(shop.component(), QStringLiteral("corvane.qr2"));
    designer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&designer));
    ReportDocument& doc = *designer.document();
    const BandRef title = bandOfKind(doc, BandKind::Title);
    designer.canvas()->setSelection({{title, 0}});
    QTest::keyClick(designer.canvas(), Qt::Key_Down);

    designer.CloseAction->trigger();
    QCOMPARE(asked, QStringList{QStringLiteral("Save changes to corvane.qr2?")});
    QCOMPARE(designer.isVisible(), !closed);
    QCOMPARE(fileBytes(shop.sheet) != before, saved);
    if (saved) QCOMPARE(loaded(shop.sheet).bands[title.index].elements[0].y, 1.0);

    // Without changes nothing is asked.
    asked.clear();
    if (!closed) {
        designer.UndoAction->trigger();
        designer.CloseAction->trigger();
        QVERIFY(asked.isEmpty());
        QVERIFY(!designer.isVisible());
    }
}

void TestReportDesigner::saveAsWritesTheChosenFile()
{
    DesignerShop shop;
    QVERIFY(shop.start());
    const QByteArray before = fileBytes(shop.sheet);
    const QString other = shop.run.folder() + QStringLiteral("copy.qr2");
    ui::setFileDialogAnswer([&](const ui::FileDialogRequest&) { return other; });
    ReportDesigner designer(shop.component(), QStringLiteral("corvane.qr2"));
    ReportDocument& doc = *designer.document();
    const BandRef title = bandOfKind(doc, BandKind::Title);
    designer.canvas()->setSelection({{title, 0}});
    designer.DeleteAction->trigger();
    QVERIFY(designer.saveAs());
    QCOMPARE(designer.windowTitle(), other);
    QCOMPARE(designer.filePath(), other);
    QCOMPARE(fileBytes(shop.sheet), before);
    QCOMPARE(loaded(other), doc.report());
    // Save goes on writing to the new file.
    designer.canvas()->setSelection({{title, 0}});
    designer.DeleteAction->trigger();
    QVERIFY(designer.save());
    QCOMPARE(loaded(other), doc.report());
    QCOMPARE(fileBytes(shop.sheet), before);
}

void TestReportDesigner::savingUnchangedKeepsTheBytes_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("setup sheet") << "Corvane.qr2";
    QTest::newRow("requirements") << "requirement.qr2";
}

// The delivered templates come back byte for byte: the designer loses nothing it does not show.
void TestReportDesigner::savingUnchangedKeepsTheBytes()
{
    QFETCH(QString, name);
    DesignerShop shop;
    QVERIFY(shop.start());
    const QString path = shop.run.folder() + QStringLiteral("copy-") + name;
    copyTemplate(name, path);
    const QByteArray before = fileBytes(path);
    ReportDesigner designer(shop.component(), path);
    // A change and its undo leave the report as it was.
    designer.canvas()->setSelection({{designer.document()->bandsInOrder().first(), 0}});
    QTest::keyClick(designer.canvas(), Qt::Key_Right);
    designer.UndoAction->trigger();
    QVERIFY(designer.save());
    QCOMPARE(fileBytes(path), before);
}

// A file that is not a template is reported and kept: Save asks for another name instead.
void TestReportDesigner::unreadableFileIsNeverOverwritten()
{
    DesignerShop shop;
    QVERIFY(shop.start());
    const QByteArray garbage = "<report><band kind=\"nonsense\" height=\"5\"/></report>";
    {
        QFile file(shop.sheet);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(garbage);
    }
    int dialogs = 0;
    ui::setFileDialogAnswer([&](const ui::FileDialogRequest&) {
        ++dialogs;
        return QString(); // cancelled
    });
    ReportDesigner designer(shop.component(), QStringLiteral("corvane.qr2"));
    QCOMPARE(ui::shownMessages().size(), 1);
    QVERIFY(ui::shownMessages()[0].contains(QStringLiteral("unknown band kind \"nonsense\"")));
    QVERIFY(designer.document()->bandsInOrder().isEmpty());
    QVERIFY(designer.filePath().isEmpty());
    designer.AddBandMenu->findChild<QAction*>(QStringLiteral("AddBandTitle"))->trigger();
    QVERIFY(!designer.save());
    QCOMPARE(dialogs, 1);
    QCOMPARE(fileBytes(shop.sheet), garbage);
}

// The canvas and the printed page agree: a text placed on the canvas prints at the same place.
void TestReportDesigner::savedTemplatePrintsWhereTheCanvasShows()
{
    if (!hasPdfText()) QSKIP("pdftotext (poppler-utils) is not installed");
    DesignerShop shop;
    QVERIFY(shop.start());
    ReportDesigner designer(shop.component(), shop.sheet);
    ReportDocument& doc = *designer.document();
    // In the title, below the page header: bands that print once, where the canvas has them.
    const BandRef title = bandOfKind(doc, BandKind::Title);
    const ElementRef marker = designer.placeElement(ElementKind::Text, title, QPointF(100, 57.5));
    Element e = doc.element(marker);
    e.text = QStringLiteral("MARKERWORD");
    e.width = 40;
    e.height = 4;
    doc.setElements({marker}, {e}, QStringLiteral("Text"));
    QVERIFY(designer.save());

    const QRectF canvas = doc.canvasRect(marker);
    const QString pdf = shop.run.folder() + QStringLiteral("sheet.pdf");
    QString error;
    QVERIFY2(shop.component().renderToPdf(shop.sheet, pdf, &error), qPrintable(error));
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    QVERIFY(process.waitForFinished(60000));
    QXmlStreamReader html(process.readAllStandardOutput());
    QRectF printed;
    while (!html.atEnd()) {
        html.readNext();
        if (html.isStartElement() && html.name() == QLatin1String("word")) {
            const auto a = html.attributes();
            const QString word = html.readElementText();
            if (word != QLatin1String("MARKERWORD")) continue;
            const double k = 25.4 / 72; // points to millimetres
            printed = QRectF(QPointF(a.value("xMin").toDouble() * k, a.value("yMin").toDouble() * k),
                             QPointF(a.value("xMax").toDouble() * k, a.value("yMax").toDouble() * k));
        }
    }
    QVERIFY2(!printed.isNull(), "the marker is not in the PDF");
    // The word starts at the box's left edge and is centred in its height.
    QVERIFY2(std::abs(printed.left() - canvas.left()) < 0.6,
             qPrintable(QStringLiteral("%1 / %2").arg(printed.left()).arg(canvas.left())));
    QVERIFY2(std::abs(printed.center().y() - canvas.center().y()) < 0.8,
             qPrintable(QStringLiteral("%1 / %2").arg(printed.center().y()).arg(canvas.center().y())));
}

void TestReportDesigner::userSettingsDecideWhatIsOffered_data()
{
    QTest::addColumn<int>("settings");
    QTest::addColumn<bool>("expressions");
    QTest::addColumn<bool>("bands");
    QTest::addColumn<bool>("sort");
    using C = ReportComponent;
    QTest::newRow("main window") << int(C::SqlEditing | C::NewCalculatedFields | C::BlockEditing |
                                        C::ScriptEditing)
                                 << true << true << true;
    QTest::newRow("requirements window")
        << int(C::SqlEditing | C::DatasetEditing | C::BlockEditing | C::ScriptEditing) << false
        << true << true;
    QTest::newRow("nothing") << 0 << false << false << false;
}

void TestReportDesigner::userSettingsDecideWhatIsOffered()
{
    QFETCH(int, settings);
    QFETCH(bool, expressions);
    QFETCH(bool, bands);
    QFETCH(bool, sort);
    DesignerShop shop;
    QVERIFY(shop.start());
    ReportComponent& component = shop.component();
    component.UserSettings = ReportComponent::DesignerOptions(settings);
    ReportDesigner designer(component, shop.sheet);
    ReportDocument& doc = *designer.document();
    QCOMPARE(designer.paletteAction(ElementKind::Expression)->isEnabled(), expressions);
    QVERIFY(designer.paletteAction(ElementKind::Field)->isEnabled());

    // An expression of the template: its text is editable only with calculated fields.
    const BandRef footer = bandOfKind(doc, BandKind::PageFooter);
    designer.canvas()->setSelection({{footer, 1}});
    QCOMPARE(doc.element({footer, 1}).kind, ElementKind::Expression);
    QCOMPARE(designer.properties()->ContentEdit->isReadOnly(), !expressions);

    const BandRef detail = bandOfKind(doc, BandKind::Detail);
    designer.canvas()->setCurrentBand(detail);
    QCOMPARE(designer.AddBandMenu->isEnabled(), bands);
    QCOMPARE(designer.RemoveBandAction->isEnabled(), bands);
    QCOMPARE(designer.properties()->BandHeightEdit->isEnabled(), bands);
    QCOMPARE(designer.properties()->DatasetBox->isEnabled(), bands);
    QCOMPARE(designer.properties()->SortEdit->isEnabled(), sort);
    QCOMPARE(designer.canvas()->bandEditing, bands);
}

void TestReportDesigner::helpAsksForTheGuidesContents()
{
    DesignerShop shop;
    QVERIFY(shop.start());
    ReportComponent& component = shop.component();
    QVERIFY(component.HelpFile.endsWith(QStringLiteral("qrduser.qch")));
    QSignalSpy help(&component, &ReportComponent::helpRequested);
    {
        ReportDesigner designer(component, shop.sheet);
        QVERIFY(designer.HelpAction->isEnabled());
        designer.HelpAction->trigger();
    }
    QCOMPARE(help.size(), 1);
    QCOMPARE(help[0][0].toString(), component.HelpFile);
    QCOMPARE(help[0][1].toString(), QStringLiteral("content"));
    // Without a help file (the requirements window's component) there is no help to ask for.
    component.HelpFile.clear();
    ReportDesigner designer(component, shop.sheet);
    QVERIFY(!designer.HelpAction->isEnabled());
}

// Preview runs the designed report, unsaved changes included, over the live data.
void TestReportDesigner::previewShowsTheDesignedReport()
{
    DesignerShop shop;
    QVERIFY(shop.start());
    ReportDesigner designer(shop.component(), shop.sheet);
    ReportDocument& doc = *designer.document();
    const BandRef title = bandOfKind(doc, BandKind::Title);
    Element e = doc.element({title, 0});
    e.text = QStringLiteral("CHANGED SHEET");
    doc.setElements({{title, 0}}, {e}, QStringLiteral("Text"));
    QString pdfText;
    int pages = 0;
    connect(&designer, &ReportDesigner::previewShown, this, [&](QWidget* window) {
        auto* preview = qobject_cast<ReportPreview*>(window);
        QVERIFY(preview);
        pages = preview->pageCount();
        const QString pdf = shop.run.folder() + QStringLiteral("preview.pdf");
        QVERIFY(preview->exportPdf(pdf));
        if (hasPdfText()) pdfText = corvane::test::pdfText(pdf);
        preview->close();
    });
    designer.PreviewAction->trigger();
    QCOMPARE(pages, 1);
    if (hasPdfText()) {
        QVERIFY(pdfText.contains(QStringLiteral("CHANGED SHEET")));
        QVERIFY(pdfText.contains(QStringLiteral("P-100")));
    }
    QVERIFY(doc.isModified()); // previewing saves nothing
    QVERIFY(ui::shownMessages().isEmpty());
}

// Screen readers (and the tools that drive the program through them) name every control.
void TestReportDesigner::everyControlHasAName()
{
    DesignerShop shop;
    QVERIFY(shop.start());
    ReportDesigner designer(shop.component(), shop.sheet);
    designer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&designer));
    designer.canvas()->setSelection({{bandOfKind(*designer.document(), BandKind::Title), 0}});
    QStringList unnamed;
    for (QWidget* w : designer.findChildren<QWidget*>()) {
        if (!w->isVisible() || !(w->focusPolicy() & Qt::TabFocus)) continue;
        // The editors inside spin and combo boxes speak through their box.
        if (qobject_cast<QAbstractSpinBox*>(w->parentWidget()) ||
            qobject_cast<QComboBox*>(w->parentWidget()))
            continue;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        if (!a || a->text(QAccessible::Name).trimmed().isEmpty())
            unnamed << QStringLiteral("%1 (%2 in %3)")
                           .arg(w->objectName(), w->metaObject()->className(),
                                w->parentWidget()->metaObject()->className());
    }
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral(", "))));
}

QTEST_MAIN(TestReportDesigner)
#include "tst_reportdesigner.moc"
