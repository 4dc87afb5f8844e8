#include "main/Program.h"
#include "ui/Icons.h"
#include "ui/Style.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvane"));
    QApplication::setWindowIcon(corvane::ui::icon(QStringLiteral("app")));
    corvane::ui::applyStyle(app);

    corvane::Program::Options options;
    options.automation = true;
    corvane::Program program(options);
    if (!program.start(QApplication::arguments())) return program.exitCode();
    return program.run();
}
