#pragma once

#include <QDialog>

namespace corvane {

class TDataModule1;
struct CorvaneTypes;

// The Settings window: the grid layouts, the pick lists and the configured files.
class TForm3 : public QDialog
{
    Q_OBJECT
public:
    TForm3(TDataModule1& dataModule, CorvaneTypes& state, QWidget* parent = nullptr);
};

} // namespace corvane
