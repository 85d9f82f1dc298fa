/*
 * Moves through and edits a table of fixed-length records, in record order or in the order of one
 * field's text. Moves walk State::sequence() and pass over records that State::visible() rejects;
 * edits read a whole record, change bytes in it, write it back and commit. Packing and zapping
 * renumber or drop records, so they rewrite the file first, then rebuild the order, then go to the
 * top. A Table without a State answers as an empty one, and its changing calls do nothing.
 */
#include "frontend/toolkit/table.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <numeric>

#include "frontend/toolkit/dbf_file.h"
#include "frontend/toolkit/files.h"
#include "frontend/toolkit/index_file.h"
#include "frontend/toolkit/text_lines.h"
#include "machine/machine.h"

namespace frontend::toolkit {
namespace {

// One setting for all tables. It is consulted at each move or listing, so changing it doesn't move
// the current record of an open table.
bool hide_deleted = false;

constexpr char deleted_flag = '*';

// The host path of a table's name, existing or to be created.
std::optional<std::string> host_path_of(std::string_view name) {
    return file_host_path(table_file_name(name));
}

// A number in a numeric field: right-aligned, stars when it does not fit.
std::string format_number(double number, const FieldDefinition& definition) {
    // Width 6 with 2 decimals turns 3.14159 into "  3.14", while 12345.6 would need "12345.60", 8
    // characters, and becomes "******".
    char buffer[64];
    int decimals = std::clamp(definition.decimals, 0, 15);
    int length = std::snprintf(buffer, sizeof buffer, "%*.*f", definition.width, decimals, number);
    if (length < 0 || length > definition.width) return std::string(static_cast<std::size_t>(definition.width), '*');
    return std::string(buffer, static_cast<std::size_t>(length));
}

}  // namespace

// What an open table holds, kept behind a pointer so that moving a Table leaves it in place.
// `current` is a record number from 1, or end(), one past the last record, when there is no
// current row.
struct Table::State {
    State(DbfFile opened, std::string path) : file(std::move(opened)), host_path(std::move(path)) {}

    DbfFile file;
    std::string host_path;
    int current = 1;
    bool at_start = false;
    // Record numbers in the order of `order_field`; unused while it is empty.
    std::string order_field;
    std::string index_name;
    // Filled by build_order() and extended by the appending calls. It lists deleted records too;
    // hiding them is left to visible().
    std::vector<int> order;

    int count() const { return file.record_count(); }
    int end() const { return count() + 1; }
    bool deleted(int record) const {
        std::string raw = file.read(record);
        // The first byte of a raw record is its deletion mark. A record that reads back empty
        // counts as not deleted.
        return !raw.empty() && raw[0] == deleted_flag;
    }
    // The range is tested first, so end() is never visible and no record outside the table is read
    // here.
    bool visible(int record) const { return record >= 1 && record <= count() && !(hide_deleted && deleted(record)); }
    // Every record in the current order.
    std::vector<int> sequence() const {
        // Without an order this is 1, 2, 3 up to count(), so callers needn't tell the two cases
        // apart.
        if (!order_field.empty()) return order;
        std::vector<int> all(static_cast<std::size_t>(count()));
        std::iota(all.begin(), all.end(), 1);
        return all;
    }
    std::string field_text(int record, const DbfField& field) const {
        std::string raw = file.read(record);
        if (raw.empty()) return {};
        // The field's offset counts from the start of the raw record, deletion mark included. The
        // text keeps its padding blanks.
        return raw.substr(static_cast<std::size_t>(field.offset), static_cast<std::size_t>(field.definition.width));
    }
    // Cuts or pads the text to exactly the field's width, so the record keeps its length and the
    // fields behind it stay in place: "AB" in a field of 5 becomes "AB" and three blanks.
    // Committing is left to the caller, which lets replace_all() commit once for many rows.
    void write_field(int record, const DbfField& field, std::string_view text) {
        std::string raw = file.read(record);
        if (raw.empty()) return;
        std::string value(text.substr(0, static_cast<std::size_t>(field.definition.width)));
        value.resize(static_cast<std::size_t>(field.definition.width), ' ');
        raw.replace(static_cast<std::size_t>(field.offset), value.size(), value);
        file.write(record, raw);
    }
    // Sorts the records by the field's raw text and writes the result as the index file. Numbers
    // are compared as text as well; right-aligned ones without a sign still sort by value, because
    // a blank comes before any digit and " 9" therefore before "10".
    void build_order() {
        order.clear();
        const DbfField* field = file.field(order_field);
        if (!field) return;
        std::vector<std::pair<std::string, int>> keys;
        for (int record = 1; record <= count(); ++record) keys.emplace_back(field_text(record, *field), record);
        // The stable sort keeps records with equal keys in record order.
        std::stable_sort(keys.begin(), keys.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        IndexFile index{field->definition.name, field->definition.width, {}};
        for (auto& [key, record] : keys) {
            order.push_back(record);
            // The key is moved out of the list, which isn't used again after this loop.
            index.entries.push_back({static_cast<uint32_t>(record), std::move(key)});
        }
        write_index_file(index_name, index);
    }
};

// These are defined here because destroying or replacing the State needs its full type, which is
// complete from this point on.
Table::Table() = default;
Table::~Table() = default;
Table::Table(Table&&) noexcept = default;
Table& Table::operator=(Table&&) noexcept = default;
Table::Table(std::unique_ptr<State> state) : state_(std::move(state)) {}

std::optional<Table> Table::open(std::string_view name) {
    std::optional<std::string> path = host_path_of(name);
    if (!path) return std::nullopt;
    std::optional<DbfFile> file = DbfFile::open(*path);
    if (!file) return std::nullopt;
    Table table(std::make_unique<State>(std::move(*file), *path));
    // A new State starts at record 1, which may be hidden or not exist; going to the top settles
    // on a visible row or on the end.
    table.go_top();
    return table;
}

std::optional<Table> Table::create(std::string_view name, std::span<const FieldDefinition> fields) {
    std::optional<std::string> path = host_path_of(name);
    if (!path) return std::nullopt;
    std::optional<DbfFile> file = DbfFile::create(*path, fields);
    if (!file) return std::nullopt;
    Table table(std::make_unique<State>(std::move(*file), *path));
    table.go_top();
    return table;
}

bool Table::is_open() const { return state_ != nullptr; }

const std::string& Table::host_path() const {
    // The result is a reference, so a table that isn't open needs an empty string that outlives
    // the call.
    static const std::string none;
    return state_ ? state_->host_path : none;
}

bool Table::saves_changes() const { return state_ && state_->file.storage() == DbfStorage::disk; }

std::vector<FieldDefinition> Table::fields() const {
    std::vector<FieldDefinition> definitions;
    if (state_) {
        for (const DbfField& field : state_->file.fields()) definitions.push_back(field.definition);
    }
    return definitions;
}

int Table::field_width(std::string_view field) const {
    const DbfField* found = state_ ? state_->file.field(field) : nullptr;
    return found ? found->definition.width : 0;
}

int Table::record_count() const { return state_ ? state_->count() : 0; }

int Table::record_number() const { return state_ ? state_->current : 1; }

// Also true for an empty table, where `current` is 1 and the count 0.
bool Table::at_end() const { return !state_ || state_->current > state_->count(); }

bool Table::at_start() const { return state_ && state_->at_start; }

void Table::go_to(int record) {
    if (!state_) return;
    state_->at_start = false;
    // A record hidden as deleted can still be made current by its number; a number outside the
    // table leads to the end.
    state_->current = record >= 1 && record <= state_->count() ? record : state_->end();
}

// The first visible row of the current order, which need not be record 1. With no visible row the
// position is the end.
void Table::go_top() {
    if (!state_) return;
    std::vector<int> rows = visible_records();
    state_->current = rows.empty() ? state_->end() : rows.front();
    state_->at_start = false;
}

void Table::go_bottom() {
    if (!state_) return;
    std::vector<int> rows = visible_records();
    state_->current = rows.empty() ? state_->end() : rows.back();
    state_->at_start = false;
}

// Counts visible rows only. With records 1 to 5 and 3 hidden, skip(2) from record 1 passes 2,
// steps over 3 and stops on 4. Running off the bottom gives the end; running off the top gives the
// first visible row with at_start() true.
void Table::skip(int count) {
    if (!state_) return;
    state_->at_start = false;
    std::vector<int> rows = state_->sequence();
    auto size = static_cast<long>(rows.size());
    auto found = std::find(rows.begin(), rows.end(), state_->current);
    // At the end this equals the size, so skip(-1) from there finds the last visible row.
    long position = found - rows.begin();  // past the end when the row is not in the order
    int step = count < 0 ? -1 : 1;
    for (int moved = 0; moved != count;) {
        position += step;
        if (position >= size) {
            state_->current = state_->end();
            return;
        }
        if (position < 0) {
            go_top();
            // Set after go_top(), which clears it.
            state_->at_start = true;
            return;
        }
        if (state_->visible(rows[static_cast<std::size_t>(position)])) moved += step;
    }
    // skip(0) comes here without having moved; at the end the position lies outside the list and
    // `current` stays as it is.
    if (position >= 0 && position < size) state_->current = rows[static_cast<std::size_t>(position)];
}

// Moves to the top and bottom, searches and replace_all() all work from this list. It is built
// anew at each call, and while deleted rows are hidden that means reading every record.
std::vector<int> Table::visible_records() const {
    std::vector<int> rows;
    if (!state_) return rows;
    for (int record : state_->sequence()) {
        if (state_->visible(record)) rows.push_back(record);
    }
    return rows;
}

bool Table::is_visible(int record) const { return state_ && state_->visible(record); }

std::string Table::text(std::string_view field) const { return state_ ? text_at(state_->current, field) : std::string(); }

std::string Table::text_at(int record, std::string_view field) const {
    if (!state_) return {};
    const DbfField* found = state_->file.field(field);
    return found ? state_->field_text(record, *found) : std::string();
}

double Table::number(std::string_view field) const {
    std::string value = text(field);
    // strtod skips leading blanks and gives 0 for a field that is blank or filled with stars.
    return std::strtod(value.c_str(), nullptr);
}

bool Table::is_deleted() const { return state_ && state_->deleted(state_->current); }

// Text is stored left-aligned, numbers in the other overload right-aligned. Neither rebuilds the
// order: after a change to the field it sorts by, the row keeps its place until order_by(), pack()
// or zap() runs.
void Table::replace(std::string_view field, std::string_view text) {
    if (!state_) return;
    const DbfField* found = state_->file.field(field);
    if (!found) return;
    state_->write_field(state_->current, *found, text);
    state_->file.commit();
}

void Table::replace(std::string_view field, double number) {
    if (!state_) return;
    const DbfField* found = state_->file.field(field);
    if (!found) return;
    state_->write_field(state_->current, *found, format_number(number, found->definition));
    state_->file.commit();
}

void Table::replace_all(std::string_view field, std::string_view text) {
    if (!state_) return;
    const DbfField* found = state_->file.field(field);
    if (!found) return;
    // The rows are gathered before the first write, so the writes can't change which rows are
    // visited.
    for (int record : visible_records()) state_->write_field(record, *found, text);
    state_->file.commit();
}

void Table::append_blank() {
    if (!state_) return;
    // Writing at end() is what makes the table one record longer; if that fails, the position and
    // the order stay as they were.
    int record = state_->end();
    if (!state_->file.write(record, blank_record(state_->file.record_length()))) return;
    state_->file.commit();
    // The new record goes last in the order, not where its key would sort. Without this entry,
    // moves in that order would never reach it.
    if (!state_->order_field.empty()) state_->order.push_back(record);
    go_to(record);
}

int Table::append_from_text(std::string_view dos_name, std::span<const ColumnCut> cuts) {
    if (!state_) return 0;
    std::optional<std::string> text = read_whole_file(dos_name);
    if (!text) return 0;
    int added = 0;
    for (std::string_view line : split_text_lines(*text)) {
        // Starts from a blank record, so fields without a cut stay blank.
        std::string raw = blank_record(state_->file.record_length());
        for (const ColumnCut& cut : cuts) {
            const DbfField* field = state_->file.field(cut.field);
            if (!field) continue;
            std::string value = cut_column(line, cut);
            // Too long a value is cut to the field; a shorter one replaces just its own length and
            // leaves the blanks behind it.
            value.resize(std::min(value.size(), static_cast<std::size_t>(field->definition.width)));
            raw.replace(static_cast<std::size_t>(field->offset), value.size(), value);
        }
        int record = state_->end();
        // Ends the import at the first failed write; the records added before it are kept,
        // committed and counted.
        if (!state_->file.write(record, raw)) break;
        if (!state_->order_field.empty()) state_->order.push_back(record);
        ++added;
    }
    state_->file.commit();
    go_bottom();
    return added;
}

void Table::zap() {
    if (!state_) return;
    if (!state_->file.rewrite({})) return;
    // Rebuilding over no records empties the order in memory and writes an index file without
    // entries.
    if (!state_->order_field.empty()) state_->build_order();
    go_top();
}

void Table::mark_deleted() {
    if (!state_) return;
    std::string raw = state_->file.read(state_->current);
    // At the end there may be no record to mark; an empty read means nothing to do.
    if (raw.empty()) return;
    // Just the mark changes. The record keeps its number and its contents, and stays current even
    // when deleted rows are hidden, until the next move.
    raw[0] = deleted_flag;
    state_->file.write(state_->current, raw);
    state_->file.commit();
}

void Table::pack() {
    if (!state_) return;
    std::vector<int> keep;
    for (int record = 1; record <= state_->count(); ++record) {
        if (!state_->deleted(record)) keep.push_back(record);
    }
    // The kept records are numbered anew: of 1, 2 and 3 with 2 deleted, record 3 becomes 2. The
    // old order would then name wrong rows, so it is rebuilt, but not when the rewrite fails and
    // the numbers stand.
    if (!state_->file.rewrite(keep)) return;
    if (!state_->order_field.empty()) state_->build_order();
    go_top();
}

void Table::defer_saving(bool defer) {
    if (state_) state_->file.defer_saving(defer);
}

// Defers the table's saving for the life of this object. It holds a reference, so the table must
// outlive it.
SavedTogether::SavedTogether(Table& table) : table_(table) { table_.defer_saving(true); }

SavedTogether::~SavedTogether() { table_.defer_saving(false); }

bool Table::order_by(std::string_view field, std::string_view index_name) {
    if (!state_) return false;
    const DbfField* found = state_->file.field(field);
    if (!found) return false;
    // The name is taken from the table's own definition, not from the caller's spelling. An
    // unknown field has already returned false and left the former order in force.
    state_->order_field = found->definition.name;
    state_->index_name = index_name;
    state_->build_order();
    go_top();
    return true;
}

void Table::plain_order() {
    if (!state_) return;
    // The position stays on the same record; just the rows around it change. The index file is not
    // touched.
    state_->order_field.clear();
    state_->order.clear();
}

bool Table::has_order() const { return state_ && !state_->order_field.empty(); }

// Looks through the visible rows one by one for the first whose order field begins with the value,
// so "AB" finds "ABC". Case and blanks count as they stand. A failed search leaves the table at
// the end, as does a search without a field to order by.
bool Table::find(std::string_view value) {
    if (!state_) return false;
    state_->at_start = false;
    const DbfField* field = state_->file.field(state_->order_field);
    if (!field) {
        state_->current = state_->end();
        return false;
    }
    for (int record : visible_records()) {
        if (state_->field_text(record, *field).starts_with(value)) {
            state_->current = record;
            return true;
        }
    }
    state_->current = state_->end();
    return false;
}

void hide_deleted_rows(bool hide) { hide_deleted = hide; }

bool hides_deleted_rows() { return hide_deleted; }

std::string table_file_name(std::string_view name) {
    // Just the part behind the last separator decides: "C:\A.B\PICS" has a dot in its folder but
    // still becomes "C:\A.B\PICS.DBF", while "PICS.OLD" stays as it is.
    std::size_t folder_end = name.find_last_of("\\/:");
    std::string_view base = folder_end == std::string_view::npos ? name : name.substr(folder_end + 1);
    std::string file(name);
    if (base.find('.') == std::string_view::npos) file += ".DBF";
    return file;
}

}  // namespace frontend::toolkit
