#include "settings/CorvaneUnit4.h"

namespace corvane {

TForm4::TForm4(TDataModule1&, CorvaneTypes&, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("Image"));
}

} // namespace corvane
