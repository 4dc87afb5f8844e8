#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace corvane {

class TDataModule1;
struct CorvaneTypes;

// The Copy Program dialog: copies the current tool list, its header and all its tools, to a new
// part number. The box keeps its text between uses and is fully selected whenever the dialog
// is shown.
class TForm2 : public QDialog
{
    Q_OBJECT
public:
    TForm2(TDataModule1& dataModule, CorvaneTypes& state, QWidget* parent = nullptr);

    QLabel* Label1; // "Copy"
    QLabel* Label2; // the part number of the current tool list
    QLabel* Label3; // "To New Part Number:"
    QLineEdit* Edit1;
    QPushButton* Button1; // OK
    QPushButton* Button2; // Cancel

    // Copies the current tool list to part number `newPartNumber` (empty: the list's own part
    // number; still empty: nothing is copied) and makes the first list at or after that part
    // number current.
    void copyToolList(const QString& newPartNumber);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Button1Click();

    TDataModule1& m_dm;
};

} // namespace corvane
