// Prints the manual folder the desktop program's help window opens, as the
// program finds it from where it is installed.

#include "common/help.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::puts(qPrintable(corvane::app::ManualFolder()));
    return 0;
}
