#pragma once

#include <QDialog>

namespace corvane {

class TDataModule1;
struct CorvaneTypes;

// The picture viewer.
class TForm4 : public QDialog
{
    Q_OBJECT
public:
    TForm4(TDataModule1& dataModule, CorvaneTypes& state, QWidget* parent = nullptr);
};

} // namespace corvane
