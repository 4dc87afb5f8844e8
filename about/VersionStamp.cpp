#include "about/VersionStamp.h"

#ifndef CORVANE_FILE_VERSION
#error "CORVANE_FILE_VERSION must name the file version, e.g. \"2.0.0.0\""
#endif

// The executable's file version, in a section of its own so that a reader finds it in the file
// without running the program. `used` keeps it although no code refers to it.
extern "C" {
__attribute__((used, section(".corvane.version"))) const char corvane_file_version_stamp[] =
    "CorvaneFileVersion=" CORVANE_FILE_VERSION;
}
