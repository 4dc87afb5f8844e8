#pragma once

#include "data/TableView.h"
#include "reports/windows/RequirementsList.h"

#include <QStringList>
#include <QWidget>

class QAction;
class QMenuBar;
class QPushButton;

namespace corvane {

class ReportComponent;
class ShopData;
struct SessionState;

// The Tooling Requirements window: the tool lists of the shop, each with a tick, and the
// requirements report over the ticked ones. Printing copies the header data of the ticked lists
// into FixtureRpt and their tools into ToolRpt, then previews "requirement.qr2", whose data are
// those two tables only. Made hidden at start-up, when it also lists the tool lists once; "&Close"
// hides it and the ticks stay.
class RequirementsWindow : public QWidget
{
    Q_OBJECT
public:
    // Opens its three views on the data module's connection: the tool lists in part-number order
    // (which fill the list), FixtureRpt and ToolRpt. Throws DataError when one cannot be opened.
    RequirementsWindow(ShopData& dataModule, SessionState& state, QWidget* parent = nullptr);
    ~RequirementsWindow() override;

    static QString templateFile() { return QStringLiteral("requirement.qr2"); }

    ProgramListView DAOTable1;
    TableView DAOTable2; // FixtureRpt
    TableView DAOTable3; // ToolRpt
    ReportComponent* ReportComponent1 = nullptr;

    QMenuBar* MenuBar = nullptr;
    QAction* EditReportItem = nullptr;
    QAction* PreviewReportItem = nullptr;
    RequirementsListView* List = nullptr;
    RequirementsListModel* ListModel = nullptr;
    QPushButton* PrintReportButton = nullptr;
    QPushButton* EditReportButton = nullptr;
    QPushButton* CloseButton = nullptr;

    // The print command: fills the report tables, then previews the template. Tool lists ticked
    // here but deleted since are left out and named in a message first.
    void PrintReportClick();
    // Edit Report: the designer on the template, the report tables as they are.
    void EditReportClick();

    // The filling part of the print command. FixtureRpt and ToolRpt are emptied, then get one
    // row per ticked list and one per tool of those lists, in the list's order; the main window
    // ends on the last ticked list. Returns the ticked lists that no longer exist, which are
    // left out, as "part number / operation (ID n)".
    QStringList fillReportTables();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildWindow();
    // Opens the window's view of the tool lists and fills the list once it has all its keys.
    void openProgramList();
    QList<QMetaObject::Connection> m_waitingForKeys; // for the main window's view's keys
    // Fills the list once: at start-up, or for a long tool-list table once its view has read
    // all its keys, so that the start does not wait for them.
    void fillListOnce();
    bool m_listFilled = false;
    // Deletes the rows of a report table one by one; a deletion that fails ends it quietly.
    static void emptyTable(Dataset& table);
    // Whether the tool list with this P_ID still exists.
    bool listExists(qint64 id);

    ShopData& m_dm;
};

} // namespace corvane
