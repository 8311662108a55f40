#pragma once
// The command line's save-file dump: the record of a save file as JSON.

#include <filesystem>
#include <iosfwd>

/// Prints the GameData of `file` to `out` as JSON (members in file order, arrays in order) and
/// returns 0; or prints why the file cannot be read to `err` and returns 1.
int DumpSaveFile(const std::filesystem::path& file, std::ostream& out, std::ostream& err);
