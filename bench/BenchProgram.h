#pragma once

// Starting the whole program for the benchmarks' start-up and window figures.

#include "data/DataError.h"
#include "main/MainWindow.h"
#include "main/Program.h"

#include <QApplication>
#include <QDir>
#include <memory>

namespace corvane::bench {

// The program started in `dir` as a user starts it: all windows made, the main window shown and
// painted.
inline std::unique_ptr<Program> startProgram(const QString& dir)
{
    QDir::setCurrent(dir);
    Program::Options options;
    options.programFolder = dir + QLatin1Char('/');
    auto program = std::make_unique<Program>(options);
    if (!program->start({}))
        throw DataError(QStringLiteral("Corvane did not start in %1").arg(dir));
    program->mainWindow()->show();
    QApplication::processEvents();
    return program;
}

} // namespace corvane::bench
