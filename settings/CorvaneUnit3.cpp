#include "settings/CorvaneUnit3.h"

namespace corvane {

TForm3::TForm3(TDataModule1&, CorvaneTypes&, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Settings"));
}

} // namespace corvane
