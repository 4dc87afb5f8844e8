#include "tools/QueryEditor.h"

#include "data/Config.h"
#include "data/SessionState.h"
#include "ui/MessageBox.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

namespace corvane {

QueryEditor::QueryEditor(SessionState& state, QWidget* parent)
    : QDialog(parent), m_state(state), m_number(new QLabel(this)), m_edit(new QLineEdit(this)),
      m_ok(new QPushButton(QStringLiteral("OK"), this))
{
    setObjectName(QStringLiteral("Form9"));
    setWindowTitle(QStringLiteral("SQL "));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);

    auto* caption = new QLabel(QStringLiteral("SQL Statement for Button"), this);
    caption->setObjectName(QStringLiteral("CaptionLabel"));
    m_number->setObjectName(QStringLiteral("NumberLabel"));
    m_edit->setObjectName(QStringLiteral("StatementEdit"));
    m_edit->setAccessibleName(QStringLiteral("SQL statement"));
    m_edit->setFixedWidth(277);
    caption->setBuddy(m_edit);
    m_ok->setObjectName(QStringLiteral("OkButton"));
    m_ok->setDefault(true);
    m_ok->setAutoDefault(true);
    m_ok->setMinimumWidth(75);

    auto* top = new QHBoxLayout;
    top->setSpacing(4);
    top->addWidget(caption);
    top->addWidget(m_number);
    top->addStretch();
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(m_ok);
    bottom->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);
    layout->addLayout(top);
    layout->addWidget(m_edit);
    layout->addLayout(bottom);

    connect(m_ok, &QPushButton::clicked, this, &QueryEditor::saveStatement);

    // A small fixed dialog, centred on the screen.
    setFixedSize(QSize(293, 99).expandedTo(layout->minimumSize()));
    if (QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void QueryEditor::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous()) loadStatement();
}

// The number and the statement of the button clicked last, read afresh each time.
void QueryEditor::loadStatement()
{
    const int n = m_state.queryButtonNumber;
    m_number->setText(QString::number(n));
    // Read out with its meaning: "Button number 5".
    m_number->setAccessibleName(QStringLiteral("Button number %1").arg(n));
    m_edit->setText(Config(m_state.configFolder()).sqlStatement(n));
    m_edit->selectAll();
    m_edit->setFocus(Qt::OtherFocusReason);
}

void QueryEditor::saveStatement()
{
    const Config config(m_state.configFolder());
    if (!config.setSqlStatement(m_state.queryButtonNumber, m_edit->text())) {
        ui::showMessage(
            this,
            QStringLiteral("The statement could not be written to %1.").arg(config.filePath()));
        return;
    }
    accept();
}

} // namespace corvane
