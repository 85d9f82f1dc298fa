#pragma once
// What a print job's result code means, in the screen's own words: the one
// table from code to words.
#include <string>
#include <string_view>

namespace frontend {

// The words for a two-digit result code ("13": "THE PICTURE COULD NOT BE
// READ"); a code without words of its own gets "THE PRINT JOB FAILED".
std::string_view result_words(std::string_view code);

// The line under the words: "CODE 60", and the printer's own reason after
// it when there is one, cut to `width` characters.
std::string code_line(std::string_view code, std::string_view reason, std::size_t width);

}  // namespace frontend
