/*
 * Turns a print job's result code into a message and a detail line for the screen. The message
 * comes from a scan of a fixed table, and the detail line joins the code to the first line of the
 * printer's reason.
 */
#include "frontend/result_words.h"

#include <array>

namespace frontend {

namespace {

struct CodeWords {
    std::string_view code;
    std::string_view words;
};

// Codes are compared as text, so "03" matches and "3" does not. The words are literals, so the
// views handed out stay valid.
constexpr std::array<CodeWords, 17> code_words{{
    {"03", "THE PICTURE DOES NOT FIT THE PAGE"},
    {"04", "THE PICTURE DOES NOT FIT THE PAGE"},
    {"05", "THE PICTURE DOES NOT FIT THE PAGE"},
    {"06", "THE PICTURE DOES NOT FIT THE PAGE"},
    {"07", "THE PICTURE'S PART IS OUTSIDE IT"},
    {"08", "THE PICTURE'S PART IS OUTSIDE IT"},
    {"13", "THE PICTURE COULD NOT BE READ"},
    {"14", "THE NUMBER OF COPIES IS WRONG"},
    {"16", "THE ROTATION IS NOT 0,90,180,270"},
    {"19", "THE PAPER SIZE IS NOT KNOWN"},
    {"20", "THE PRINT WAS STOPPED"},
    {"35", "THE MARGINS DO NOT FIT THE PAGE"},
    {"60", "THE PRINTER DID NOT TAKE THE JOB"},
    {"61", "THE PICTURE'S FILE WINDOW IS EMPTY"},
    {"71", "THE PRINT COMMAND IS NOT VALID"},
    {"80", "THERE IS NOT ENOUGH MEMORY"},
    {"81", "THE PICTURE'S DATA COULD NOT BE READ"},
}};

}  // namespace

std::string_view result_words(std::string_view code) {
    for (const CodeWords& entry : code_words)
        if (entry.code == code) return entry.words;
    return "THE PRINT JOB FAILED";
}

// Code "60" with the reason "no paper \r\nretry" gives "CODE 60 - no paper". A blank first line
// leaves "CODE 60" alone. The cut comes last, so a small width can shorten the code itself.
std::string code_line(std::string_view code, std::string_view reason, std::size_t width) {
    std::string line = "CODE " + std::string(code);
    // Only the first line of a reason, without its trailing blanks.
    reason = reason.substr(0, reason.find_first_of("\r\n"));
    while (!reason.empty() && (reason.back() == ' ' || reason.back() == '\t')) reason.remove_suffix(1);
    if (!reason.empty()) line += " - " + std::string(reason);
    if (line.size() > width) line.resize(width);
    return line;
}

}  // namespace frontend
