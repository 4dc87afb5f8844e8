#pragma once

#include <QString>

namespace corvane {

// The program's fixed file names are found case-insensitively: when `name` does not exist in
// `dir` with that exact spelling, the first entry of `dir` that matches it without regard to
// letter case is returned. Without a match the exact path is returned. `dir` empty means the
// working directory; a `name` that carries a folder is resolved in that folder.
QString resolveFileName(const QString& dir, const QString& name);

// The folder of the running executable, ending in '/'.
QString programFolder();

// A file delivered with the program (help, report templates): `name` in `programFolder`
// (case-insensitively, as resolveFileName), else in the installed data folder beside it
// (AppLayout::findDeliveredFile). Without either, the path in the program folder.
QString findProgramFile(const QString& programFolder, const QString& name);

} // namespace corvane
