#pragma once

#include <QDialog>

namespace corvane {

class TDataModule1;
struct CorvaneTypes;

// The Picture Files window: a tool list's picture files or its setup data.
class TForm8 : public QDialog
{
    Q_OBJECT
public:
    TForm8(TDataModule1& dataModule, CorvaneTypes& state, QWidget* parent = nullptr);
};

} // namespace corvane
