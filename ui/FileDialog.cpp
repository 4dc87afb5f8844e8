/*
 * Wraps QFileDialog for choosing a file to open, a file to save and a folder, converting the
 * bar-form filters to Qt's form. One function-local answer function, replaced by
 * setFileDialogAnswer, is checked first by each chooser: while it is set, the request goes to it,
 * its result is returned unchanged and no dialog is built.
 */
#include "ui/FileDialog.h"

#include <QFileDialog>
#include <QFileInfo>

namespace corvane::ui {

namespace {

FileDialogAnswer& answerFunction()
{
    static FileDialogAnswer answer;
    return answer;
}

} // namespace

// For "Pictures (*.bmp,*.jpg)|*.bmp;*.jpg" the description loses its "(*.bmp,*.jpg)", the patterns
// split on ';' are joined with spaces, and the result is "Pictures (*.bmp *.jpg)"; empty pieces
// such as those from ";;" are skipped.
QString qtNameFilter(const QString& filter)
{
    const qsizetype bar = filter.indexOf(QLatin1Char('|'));
    if (bar < 0) return filter;
    QString description = filter.left(bar).trimmed();
    // The description's own list of patterns gives way to the real one.
    if (description.endsWith(QLatin1Char(')'))) {
        // Only the last parenthesised group is cut, so "Data (old) (*.x)" keeps "Data (old)"; a
        // ')' ending without any '(' leaves the description whole.
        const qsizetype open = description.lastIndexOf(QLatin1Char('('));
        if (open >= 0) description = description.left(open).trimmed();
    }
    const QStringList patterns = filter.mid(bar + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    return description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
           QLatin1Char(')');
}

QString chooseFile(QWidget* parent, const QString& caption, const QString& filter,
                   const QString& directory)
{
    // The answer function gets the filter in bar form, not converted, and its result is returned
    // without being made absolute.
    if (answerFunction())
        return answerFunction()(
            {FileDialogRequest::Kind::OpenFile, caption, directory, filter, {}});
    QFileDialog dialog(parent, caption, directory, qtNameFilter(filter));
    dialog.setObjectName(QStringLiteral("OpenDialog"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setOption(QFileDialog::ReadOnly, false);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    // The pick is made absolute, so callers get a full path whatever the dialog reports.
    return QFileInfo(dialog.selectedFiles().constFirst()).absoluteFilePath();
}

QString chooseSaveFile(QWidget* parent, const QString& caption, const QString& filter,
                       const QString& directory, const QString& defaultSuffix)
{
    if (answerFunction())
        return answerFunction()(
            {FileDialogRequest::Kind::SaveFile, caption, directory, filter, defaultSuffix});
    QFileDialog dialog(parent, caption, directory, qtNameFilter(filter));
    dialog.setObjectName(QStringLiteral("SaveDialog"));
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The suffix is added by QFileDialog only to a name typed without one; an empty suffix adds
    // nothing.
    dialog.setDefaultSuffix(defaultSuffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return QFileInfo(dialog.selectedFiles().constFirst()).absoluteFilePath();
}

QString chooseFolder(QWidget* parent, const QString& caption, const QString& directory)
{
    if (answerFunction())
        return answerFunction()({FileDialogRequest::Kind::Folder, caption, directory, {}, {}});
    QFileDialog dialog(parent, caption, directory);
    dialog.setObjectName(QStringLiteral("FolderDialog"));
    // Directory mode with ShowDirsOnly lists folders alone.
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().constFirst();
}

void setFileDialogAnswer(FileDialogAnswer answer)
{
    answerFunction() = std::move(answer);
}

} // namespace corvane::ui
