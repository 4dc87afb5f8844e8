#pragma once

#include <QString>
#include <functional>

class QWidget;

// The file and folder choosers of the program. Filters are written the way the windows name
// them, a description and its patterns separated by a vertical bar ("MSAccess Database
// (*.mdb)|*.mdb", patterns separated by ';'); the dialogs show them in Qt's form.
namespace corvane::ui {

struct FileDialogRequest
{
    enum class Kind { OpenFile, Folder, SaveFile };
    Kind kind = Kind::OpenFile;
    QString caption;
    QString directory; // where the dialog starts; empty: the working directory
    QString filter;    // as given by the caller, bar form; empty for a folder
    QString defaultSuffix; // SaveFile: added to a name typed without one ("QR2")
};

// Shows an open-file dialog; the chosen file's full path, or an empty string when cancelled.
QString chooseFile(QWidget* parent, const QString& caption, const QString& filter,
                   const QString& directory = {});
// Shows a save-file dialog that asks before replacing a file; the chosen path (with
// `defaultSuffix` added when the name has none), or an empty string when cancelled.
QString chooseSaveFile(QWidget* parent, const QString& caption, const QString& filter,
                       const QString& directory = {}, const QString& defaultSuffix = {});
// Shows a folder chooser; the chosen folder's path, or an empty string when cancelled.
QString chooseFolder(QWidget* parent, const QString& caption, const QString& directory = {});

// For tests and unattended runs: while a function is set, no dialog is shown; the function gets
// the request and returns the answer (empty: cancelled). An empty function shows dialogs again.
using FileDialogAnswer = std::function<QString(const FileDialogRequest& request)>;
void setFileDialogAnswer(FileDialogAnswer answer);

// "Pictures (*.bmp,*.jpg)|*.bmp;*.jpg" gives "Pictures (*.bmp *.jpg)"; a filter without a bar
// is taken as Qt's form already.
QString qtNameFilter(const QString& filter);

} // namespace corvane::ui
