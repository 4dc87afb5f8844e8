#include "main/CopyListDialog.h"

#include "data/DataError.h"
#include "data/SessionState.h"
#include "data/ShopData.h"
#include "main/ToolListCopy.h"
#include "ui/Guard.h"
#include "ui/Placement.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

namespace corvane {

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
    corvane::copyToolList(m_dm, newPartNumber);
}

} // namespace corvane
