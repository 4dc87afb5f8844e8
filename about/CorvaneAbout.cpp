/*
 * Constructs a bare About dialog, setting only its object name and title.
 */
#include "about/CorvaneAbout.h"

namespace corvane {

TForm7::TForm7(TDataModule1&, CorvaneTypes&, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form7"));
    setWindowTitle(QStringLiteral("About"));
}

} // namespace corvane
