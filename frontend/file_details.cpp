/*
 * Writes the highlighted file's host name, size and time into the panel, and works out what a
 * row's DEL column shows. Both start from a table record, whose FILES and EXT are joined to a name
 * and looked up in the listing; a record without a listed file gives blank lines or its plain DEL
 * field. The open table is shared state and is only read here.
 */
#include "frontend/file_details.h"

#include <array>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string_view>

#include "frontend/file_table.h"
#include "frontend/message_box.h"
#include "frontend/toolkit/listing.h"
#include "frontend/toolkit/screen.h"
#include "frontend/toolkit/table.h"
#include "machine/cp437.h"

namespace frontend {

namespace tk = toolkit;

namespace {

constexpr int details_column = 43;
constexpr int name_row = 18;
constexpr int name_rows = 2;
constexpr int size_row = name_row + name_rows;
// As wide as the print lines, so that the preferences menu's prompts cover
// these rows whole while it is open.
constexpr std::size_t details_width = 31;
// What the listing's size columns 14-21 hold without reaching column 14 (DEL).
constexpr uint64_t largest_unmarked_size = 9999999;
constexpr std::size_t del_column_width = 5;

void details_line(int row, std::string_view text) {
    tk::blank_rect(row, details_column, row, details_column + int(details_width) - 1);
    tk::write_text(row, details_column, fit_width(text, int(details_width)));
}

// "06-12-24 18:34": the listing's date and the time of day.
std::string time_text(std::time_t modified) {
    std::tm local{};
    if (!localtime_r(&modified, &local)) return tk::listing_date(modified) + " 00:00";
    char clock[8];
    // The remainders leave a real time as it is and hold each number to two digits, so that the
    // text fits `clock`.
    std::snprintf(clock, sizeof clock, "%02d:%02d", local.tm_hour % 100, local.tm_min % 100);
    return tk::listing_date(modified) + " " + clock;
}

// "12582912 BYTES", or in units where the bytes leave no room for the time.
std::string size_text(uint64_t bytes) {
    // Ten digits and " BYTES" take 16 cells; a blank and the 14 of the date and time fill the
    // line's 31 exactly.
    constexpr uint64_t largest_in_bytes = 9999999999;
    if (bytes > largest_in_bytes) return short_size(bytes);
    return std::to_string(bytes) + " BYTES";
}

std::optional<tk::ListedFile> file_of_record(int record) {
    const tk::Table& table = tk::table();
    return tk::listed_file(row_picture_name(table.text_at(record, "FILES"), table.text_at(record, "EXT")));
}

}  // namespace

std::string short_size(uint64_t bytes) {
    constexpr std::array<char, 5> units{'K', 'M', 'G', 'T', 'P'};
    constexpr uint64_t most_digits = 9999;
    uint64_t amount = bytes >> 10;
    std::size_t unit = 0;
    // 12582912 bytes are 12288 K, too many digits, so one more shift gives "12M". Shifts round
    // down, and the last unit has no larger one to move to.
    while (amount > most_digits && unit + 1 < units.size()) {
        amount >>= 10;
        ++unit;
    }
    return std::to_string(amount) + units[unit];
}

void file_details(const Globals& g) {
    // The browse goes on in its own colour.
    const tk::ColourPair browse_colour = tk::current_colour();
    tk::set_colour(g.COL);
    const tk::Table& table = tk::table();
    std::optional<tk::ListedFile> file;
    if (table.is_open() && !table.at_end()) file = file_of_record(table.record_number());
    const std::string name =
        file ? fit_middle(machine::utf8_to_cp437(file->host_name), int(details_width) * name_rows) : std::string();
    for (int line = 0; line < name_rows; ++line) {
        // A name of 40 characters puts 31 on the first row and 9 on the second. The first row is
        // handed the whole name and relies on details_line to cut it.
        const std::size_t from = std::size_t(line) * details_width;
        details_line(name_row + line, from < name.size() ? std::string_view(name).substr(from) : std::string_view());
    }
    details_line(size_row, file ? size_text(file->size) + " " + time_text(file->modified) : std::string());
    tk::set_colour(browse_colour);
}

std::string del_column_text(int record) {
    const std::string field = tk::table().text_at(record, "DEL");
    const std::optional<tk::ListedFile> file = file_of_record(record);
    if (!file || file->size <= largest_unmarked_size) return field;
    const std::string size = short_size(file->size);
    // The min keeps the unsigned subtraction from wrapping when the size is wider than the column.
    // 12345678 bytes become "11M" behind two blanks, 10000000 fill all five cells as "9765K".
    return std::string(del_column_width - std::min(size.size(), del_column_width), ' ') + size;
}

}  // namespace frontend
