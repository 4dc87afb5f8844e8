#pragma once

#include <QWidget>

namespace corvane {

class TDataModule1;
struct CorvaneTypes;

// The Tooling Requirements window.
class TForm6 : public QWidget
{
    Q_OBJECT
public:
    TForm6(TDataModule1& dataModule, CorvaneTypes& state, QWidget* parent = nullptr);
};

} // namespace corvane
