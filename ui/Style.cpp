#include "ui/Style.h"

#include <QApplication>
#include <QFile>
#include <QPalette>
#include <QStyleFactory>

// The resources live in a static library; this pulls them into the program.
static void initResources()
{
    Q_INIT_RESOURCE(corvane);
}

namespace corvane::ui {

namespace {

QPalette corvanePalette()
{
    const QColor window(0xf4, 0xf5, 0xf7);
    const QColor text(0x1f, 0x25, 0x2d);
    const QColor disabledText(0x9a, 0xa1, 0xa9);
    const QColor highlight(0x2b, 0x6c, 0xb0);

    QPalette p;
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::AlternateBase, QColor(0xf7, 0xf8, 0xfa));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::PlaceholderText, QColor(0x8a, 0x93, 0x9d));
    p.setColor(QPalette::Button, QColor(0xf7, 0xf8, 0xfa));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Highlight, highlight);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, highlight);
    p.setColor(QPalette::LinkVisited, QColor(0x6b, 0x46, 0xc1));
    p.setColor(QPalette::ToolTipBase, QColor(0x2d, 0x33, 0x3b));
    p.setColor(QPalette::ToolTipText, Qt::white);
    p.setColor(QPalette::Light, Qt::white);
    p.setColor(QPalette::Midlight, QColor(0xe6, 0xe9, 0xed));
    p.setColor(QPalette::Mid, QColor(0xc3, 0xc9, 0xd0));
    p.setColor(QPalette::Dark, QColor(0x9a, 0xa3, 0xad));
    p.setColor(QPalette::Shadow, QColor(0x5c, 0x64, 0x6e));
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabledText);
    p.setColor(QPalette::Disabled, QPalette::Base, window);
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0xb8, 0xc2, 0xcc));
    return p;
}

} // namespace

void applyStyle(QApplication& app)
{
    initResources();
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) app.setStyle(fusion);
    app.setPalette(corvanePalette());
    QFile sheet(QStringLiteral(":/corvane.qss"));
    if (sheet.open(QIODevice::ReadOnly | QIODevice::Text))
        app.setStyleSheet(QString::fromUtf8(sheet.readAll()));
}

} // namespace corvane::ui
