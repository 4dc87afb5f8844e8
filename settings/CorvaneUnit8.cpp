#include "settings/CorvaneUnit8.h"

namespace corvane {

TForm8::TForm8(TDataModule1&, CorvaneTypes&, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form8"));
    setWindowTitle(QStringLiteral("Picture Files"));
}

} // namespace corvane
