#pragma once

#include <QDialog>

namespace corvane {

class TDataModule1;
struct CorvaneTypes;

// The About window.
class TForm7 : public QDialog
{
    Q_OBJECT
public:
    TForm7(TDataModule1& dataModule, CorvaneTypes& state, QWidget* parent = nullptr);
};

} // namespace corvane
