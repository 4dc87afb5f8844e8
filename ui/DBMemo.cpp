/*
 * Binds a plain-text editor to one field of the current row of its data source's dataset. attach
 * subscribes to the dataset's reset, cursor, state and row signals, which reload the text, and
 * each text change writes the whole text back. Two flags keep these paths apart: m_loading stops a
 * reload from counting as typing, and m_writing stops the dataset's own signals during a write
 * from reloading the text under the user's hands.
 */
#include "ui/DBMemo.h"

#include "data/DataError.h"
#include "data/DataSource.h"
#include "data/Dataset.h"
#include "ui/Guard.h"

namespace corvane::ui {

namespace {

// CR LF pairs are replaced first so each pair becomes one LF, then any lone CR; "a\r\nb\rc" gives
// "a\nb\nc".
QString fromStored(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

QString toStored(QString text)
{
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

} // namespace

DBMemo::DBMemo(DataSource* source, const QString& dataField, QWidget* parent)
    : QPlainTextEdit(parent), m_source(source), m_field(dataField)
{
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_loading) writeField();
    });
    // A new dataset on the source runs attach again, which drops the old dataset's connections
    // before making new ones.
    if (m_source) connect(m_source, &DataSource::datasetChanged, this, &DBMemo::attach);
    attach(m_source ? m_source->dataset() : nullptr);
}

void DBMemo::setDataField(const QString& field)
{
    m_field = field;
    reload();
}

void DBMemo::attach(Dataset* dataset)
{
    for (const auto& link : std::as_const(m_links))
        disconnect(link);
    m_links.clear();
    m_dataset = dataset;
    if (dataset) {
        const auto load = [this] {
            if (!m_writing) reload();
        };
        m_links << connect(dataset, &Dataset::reset, this, load);
        m_links << connect(dataset, &Dataset::currentChanged, this, load);
        m_links << connect(dataset, &Dataset::stateChanged, this, load);
        m_links << connect(dataset, &Dataset::rowRemoved, this, load);
        // Only a change to the row the cursor is on reloads; changes to other rows leave the text
        // alone.
        m_links << connect(dataset, &Dataset::rowChanged, this, [this, load](int row) {
            if (m_dataset && row == m_dataset->currentDisplayRow()) load();
        });
    }
    reload();
}

void DBMemo::reload()
{
    QString text;
    bool bound = false;
    // An unknown field throws DataError; the memo then shows empty text and turns read-only, as it
    // does with no open dataset or no field.
    if (m_dataset && m_dataset->isOpen() && !m_field.isEmpty()) {
        try {
            text = fromStored(m_dataset->fieldByName(m_field).asString());
            bound = true;
        } catch (const DataError&) {
        }
    }
    setReadOnly(!bound);
    // Identical text is not set again, so the editor's caret and undo history survive reloads that
    // change nothing.
    if (text == toPlainText()) return;
    m_loading = true;
    setPlainText(text);
    m_loading = false;
}

void DBMemo::writeField()
{
    if (!m_dataset || !m_dataset->isOpen() || m_field.isEmpty()) return;
    m_writing = true;
    const bool ok = guarded(this, [this] {
        m_dataset->edit();
        m_dataset->fieldByName(m_field).setAsString(toStored(toPlainText()));
    });
    m_writing = false;
    // On failure the field's stored value is loaded back, so the box never shows text the row does
    // not hold.
    if (ok)
        emit edited();
    else
        reload();
}

} // namespace corvane::ui
