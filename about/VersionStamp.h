#pragma once

// The stamp the build writes into an executable: the bytes of `VersionStampMarker` followed by
// the file version ("2.0.0.0") and a NUL, kept in the ELF section `VersionStampSection`.
// VersionStamp.cpp holds it; only the program's executable is built with it, and the About
// window reads it back from the file (FileVersion.h).
namespace corvane {

inline constexpr char VersionStampSection[] = ".corvane.version";
inline constexpr char VersionStampMarker[] = "CorvaneFileVersion=";

} // namespace corvane
