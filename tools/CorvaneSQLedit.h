#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace corvane {

struct CorvaneTypes;

// The editor of the query buttons' statements, "SQL ": it works on the button clicked last
// (CorvaneTypes::queryButtonNumber). Each time it opens it shows that number and loads the
// button's statement from the configuration file; "OK" writes the text back, whatever it is, and
// closes. Closing it from the title bar writes nothing. Modal; made once and kept.
class TForm9 : public QDialog
{
    Q_OBJECT
public:
    explicit TForm9(CorvaneTypes& state, QWidget* parent = nullptr);

    QLabel* numberLabel() const { return m_number; }
    QLineEdit* statementEdit() const { return m_edit; }
    QPushButton* okButton() const { return m_ok; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormActivate();
    void TeThemeButton1Click();

    CorvaneTypes& m_state;
    QLabel* m_number;
    QLineEdit* m_edit;
    QPushButton* m_ok;
};

} // namespace corvane
