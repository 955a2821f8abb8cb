// Whole input files (scripts, panel configurations, the resources table)
// read at once, with the reason when they cannot be: a folder, a missing
// file or a failed read is an error, never an empty file.
#pragma once

#include <string>

namespace panelhost {

// Reads `path` ("-" for standard input) into `text`; false with
// "cannot read PATH: reason" in `error`.
bool read_text_file(const std::string& path, std::string& text, std::string& error);

}  // namespace panelhost
