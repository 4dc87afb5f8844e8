#include "main/CopyListDialog.h"

#include "data/DataError.h"
#include "data/SessionState.h"
#include "data/ShopData.h"
#include "data/WriteBatch.h"
#include "ui/Guard.h"
#include "ui/Placement.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

namespace corvane {

namespace {

// Fields of Programs copied by position: P_OPERATION to P_DIRECTORY.
constexpr int FirstProgramField = 2;
constexpr int LastProgramField = 17;
// Fields of Tool8 copied by position: S_ID (replaced by the copy's key) to T_LIFE.
constexpr int FirstToolField = 1;
constexpr int LastToolField = 14;

} // namespace

CopyListDialog::CopyListDialog(ShopData& dataModule, SessionState&, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      m_dm(dataModule)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Copy Program"));
    setFixedSize(224, 162);

    Label1 = new QLabel(QStringLiteral("Copy"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(24, 18, 32, 18);

    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(60, 18, 150, 18);
    QFont bold = Label2->font();
    bold.setBold(true);
    Label2->setFont(bold);

    Label3 = new QLabel(QStringLiteral("To New Part Number:"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setGeometry(24, 46, 180, 18);

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(24, 68, 129, 24);
    Label3->setBuddy(Edit1);

    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(24, 120, 80, 28);
    Button1->setDefault(true);
    Button1->setAutoDefault(true);

    Button2 = new QPushButton(QStringLiteral("Cancel"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(120, 120, 80, 28);
    Button2->setAutoDefault(false);

    setTabOrder(Edit1, Button1);
    setTabOrder(Button1, Button2);

    connect(Button1, &QPushButton::clicked, this, &CopyListDialog::copyList);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

void CopyListDialog::showEvent(QShowEvent* event)
{
    QString part;
    if (m_dm.Table1.isOpen())
        ui::guarded(this, [&] { part = m_dm.Table1.fieldByName("P_PART_NUMBER").asString(); });
    Label2->setText(part);
    Edit1->selectAll();
    Edit1->setFocus();
    ui::centreOnScreen(this);
    QDialog::showEvent(event);
}

void CopyListDialog::copyList()
{
    ui::guarded(this, [this] { copyToolList(Edit1->text()); });
    accept();
}

void CopyListDialog::copyToolList(const QString& newPartNumber)
{
    TableView& programs = m_dm.Table1;
    DetailView& tools = m_dm.Table2;

    QString partNumber = newPartNumber;
    if (partNumber.isEmpty()) partNumber = programs.fieldByName("P_PART_NUMBER").asString();
    if (partNumber.isEmpty()) return;

    const int toolCount = tools.recordCount();

    // The source list: its header fields and, in tool order, its tool rows.
    const QString sourceId = programs.fieldByName("P_ID").asString();
    QStringList header;
    for (int f = FirstProgramField; f <= LastProgramField; ++f)
        header << programs.field(f).asString();
    QList<QStringList> toolRows;
    tools.first();
    for (int i = 0; i < toolCount; ++i) {
        QStringList row;
        for (int f = FirstToolField; f <= LastToolField; ++f)
            row << tools.field(f).asString();
        toolRows << row;
        tools.next();
    }

    // The copy is written as one: another station sees the whole list or none of it, and a
    // failure leaves no half list behind (the views, which took the rows for saved, are read
    // again).
    try {
        WriteBatch batch(m_dm.DAODatabase1, WriteBatch::OnError::WriteNothing);
        // The new header row.
        programs.insert();
        for (int f = FirstProgramField; f <= LastProgramField; ++f)
            programs.field(f).setAsString(header[f - FirstProgramField]);
        programs.fieldByName("P_PART_NUMBER").setAsString(partNumber);
        programs.post();
        const QString newKey = programs.fieldByName("P_ID").asString();

        // Back on the source; its tools are copied under the new key.
        programs.locate(QStringLiteral("P_ID"), sourceId, 0);
        for (const QStringList& row : std::as_const(toolRows)) {
            tools.append();
            for (int f = FirstToolField; f <= LastToolField; ++f)
                tools.field(f).setAsString(row[f - FirstToolField]);
            tools.fieldByName("S_ID").setAsString(newKey);
            tools.post();
        }
        batch.commit();
    } catch (...) {
        try {
            programs.cancel();
            tools.cancel();
            programs.refresh();
        } catch (const DataError&) {
            // The first failure is the one reported.
        }
        throw;
    }

    // The list is read again so that the copy stands in its part-number place, then the first
    // list at or after the new part number becomes current.
    programs.refresh();
    if (!toolRows.isEmpty()) tools.refresh();
    programs.findNearest({partNumber});
}

} // namespace corvane
