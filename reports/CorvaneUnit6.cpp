#include "reports/CorvaneUnit6.h"

namespace corvane {

TForm6::TForm6(TDataModule1&, CorvaneTypes&, QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Form6"));
    setWindowTitle(QStringLiteral("Tooling Requirements"));
}

} // namespace corvane
