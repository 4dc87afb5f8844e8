#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace corvane {

struct SessionState;

// The editor of the query buttons' statements, "SQL ": it works on the button clicked last
// (SessionState::queryButtonNumber). Each time it opens it shows that number and loads the
// button's statement from the configuration file; "OK" writes the text back, whatever it is, and
// closes. Closing it from the title bar writes nothing. Modal; made once and kept.
class QueryEditor : public QDialog
{
    Q_OBJECT
public:
    explicit QueryEditor(SessionState& state, QWidget* parent = nullptr);

    QLabel* numberLabel() const { return m_number; }
    QLineEdit* statementEdit() const { return m_edit; }
    QPushButton* okButton() const { return m_ok; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void loadStatement();
    void saveStatement();

    SessionState& m_state;
    QLabel* m_number;
    QLineEdit* m_edit;
    QPushButton* m_ok;
};

} // namespace corvane
