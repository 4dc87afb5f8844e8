#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace corvane {

class ShopData;
struct SessionState;

// The Copy Program dialog: copies the current tool list, its header and all its tools, to a new
// part number. The box keeps its text between uses and is fully selected whenever the dialog
// is shown.
class CopyListDialog : public QDialog
{
    Q_OBJECT
public:
    CopyListDialog(ShopData& dataModule, SessionState& state, QWidget* parent = nullptr);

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
    void copyList();

    ShopData& m_dm;
};

} // namespace corvane
