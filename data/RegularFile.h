#pragma once

#include <QString>

class QFile;

namespace corvane {

// Opening a file the program only reads (a picture, a report template) without ever waiting:
// a name that turns out to be a pipe, a device, a socket or a folder is refused at once instead
// of blocking until something writes to it.
enum class OpenResult {
    Opened,   // the file is open for reading
    Missing,  // it cannot be opened (not there, no right to read it): `error` says why
    NotAFile, // it is there but is no plain file: `error` says what it is ("it is a pipe")
};

// Opens `file` (its fileName()) read-only when it names a plain file.
OpenResult openRegularFile(QFile& file, QString* error = nullptr);

} // namespace corvane
