#pragma once

#include <QPlainTextEdit>
#include <QPointer>

namespace corvane {
class DataSource;
class Dataset;
} // namespace corvane

namespace corvane::ui {

// A data-aware memo box: it shows one field of the current row of its data source's view and
// follows the cursor. Typing puts the row into editing (a new row on an empty view) and writes
// the whole text into the field; the row is saved by whatever saves it next (the grid, a move of
// the cursor). Stored text keeps CR LF line ends; a bare LF reads as a line end too.
class DBMemo : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit DBMemo(DataSource* source, const QString& dataField = {}, QWidget* parent = nullptr);

    DataSource* dataSource() const { return m_source; }
    const QString& dataField() const { return m_field; }
    // Binds the memo to another field; its text is loaded at once.
    void setDataField(const QString& field);

    // Loads the field's text again (loading is not an edit).
    void reload();

signals:
    // The user changed the text and it was written into the field.
    void edited();

private:
    void attach(Dataset* dataset);
    void writeField();

    DataSource* m_source;
    QPointer<Dataset> m_dataset;
    QString m_field;
    bool m_loading = false;
    bool m_writing = false;
    QList<QMetaObject::Connection> m_links;
};

} // namespace corvane::ui
