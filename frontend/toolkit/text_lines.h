#pragma once
// Text files as the table load reads them: lines end with LF or CR LF, and
// the end-of-file character 26 ends the text wherever it stands.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/toolkit/table.h"

namespace frontend::toolkit {

// The lines, without their line breaks; a last line without a break counts
// when it holds anything.
std::vector<std::string_view> split_text_lines(std::string_view text);

// The text of one cut: `width` characters from `first_column` (from 1),
// blank-padded where the line is short.
std::string cut_column(std::string_view line, const ColumnCut& cut);

}  // namespace frontend::toolkit
