#pragma once

#include <QString>
#include <QStringList>

namespace corvane {

// The file version the build stamped into an executable (VersionStamp.h), read from the file's
// ELF section headers; empty when the file is missing, is no ELF file, or carries no readable
// stamp.
QString readFileVersion(const QString& executable);

// Where the system finds a program file named without a folder: the folder of the running
// executable, then the working directory, then each folder of PATH. Empty when none holds an
// ordinary file of that name.
QString findOnProgramSearchPath(const QString& name);

// The file version of the file named `name` found on that search; empty when there is none.
QString programFileVersion(const QString& name = QStringLiteral("corvane"));

} // namespace corvane
