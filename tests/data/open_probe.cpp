// Opens a tool-list database as the program does, through the data module, and prints "opened"
// or the message the program would show; exit code 0 or 1. Tests run it as another user.
#include "data/DataError.h"
#include "data/ShopData.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: corvane_open_probe FILE\n");
        return 2;
    }
    try {
        corvane::ShopData dm(QString::fromLocal8Bit(argv[1]), nullptr);
        std::printf("opened: %d tool lists\n", dm.Table1.recordCount());
        return 0;
    } catch (const corvane::DataError& e) {
        std::printf("%s\n", qPrintable(e.message()));
        return 1;
    }
}
