#pragma once
// dBASE III tables (NAME.DBF by DOS name through the DOS names layer, or by
// host path, files.h), read and written with shapelib so that any dBASE reader opens them.
//
// Rows are numbered from 1 in file order. The current row is a record number,
// or record_count() + 1 past the end. Rows marked deleted stay in the file
// until pack(); while hide_deleted_rows(true) is in force they are left out of
// every walk (go_top, skip, find, replace_all, the browser). An order made by
// order_by() holds the rows sorted by a field as they were when it was made:
// later replaces do not move rows in it, so a walk that unmarks the rows it
// visits still reaches every one.
//
// The front end tests none of these for failure: on a table that is not open,
// or a field that does not exist, reads give "" or 0 and writes do nothing.
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace frontend::toolkit {

enum class FieldType : char { character = 'C', numeric = 'N' };

struct FieldDefinition {
    std::string name;  // up to 10 characters
    FieldType type = FieldType::character;
    int width = 1;
    int decimals = 0;
};

// One field of a text line to load: `width` characters from `first_column`
// (counted from 1); a short line gives blanks.
struct ColumnCut {
    std::string field;
    int first_column = 1;
    int width = 1;
};

class Table {
public:
    Table();
    ~Table();
    Table(Table&&) noexcept;
    Table& operator=(Table&&) noexcept;
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    // Opens an existing table by DOS name ("DATABASE" means "DATABASE.DBF").
    static std::optional<Table> open(std::string_view name);
    // Creates the table anew with these fields and no rows.
    static std::optional<Table> create(std::string_view name, std::span<const FieldDefinition> fields);

    bool is_open() const;
    const std::string& host_path() const;
    // Whether changes reach the disk: false for a table that takes no
    // writes (read as it is) or one held in memory for the run, a table the
    // disk refused (full, or over the file size limit) among them.
    bool saves_changes() const;
    std::vector<FieldDefinition> fields() const;
    // Width of a field, 0 when there is no such field.
    int field_width(std::string_view field) const;

    // Rows in the file, deleted ones included.
    int record_count() const;
    // Record number of the current row; record_count() + 1 past the end.
    int record_number() const;
    bool at_end() const;
    // The last skip tried to go above the first visible row.
    bool at_start() const;

    // Any row by number, hidden or not; past the end for a number out of range.
    void go_to(int record);
    void go_top();
    void go_bottom();
    // Moves `count` visible rows in the current order (negative: back).
    void skip(int count = 1);
    // Visible rows in the current order.
    std::vector<int> visible_records() const;
    bool is_visible(int record) const;

    // The current row's field as stored, blank-padded to its width; "" past the end.
    std::string text(std::string_view field) const;
    // The same for any row by number, without moving to it.
    std::string text_at(int record, std::string_view field) const;
    double number(std::string_view field) const;
    bool is_deleted() const;

    // Writes a field of the current row (text cut or blank-padded to the width).
    void replace(std::string_view field, std::string_view text);
    void replace(std::string_view field, double number);
    // Writes the field in every visible row; the current row stays.
    void replace_all(std::string_view field, std::string_view text);

    // Adds an all-blank row and makes it current.
    void append_blank();
    // Adds one row per line of a text file (CR LF or LF; character 26 ends
    // it), cut into fields by column; returns the number of rows added.
    int append_from_text(std::string_view dos_name, std::span<const ColumnCut> cuts);
    // Removes every row.
    void zap();
    void mark_deleted();
    // Removes the deleted rows for good; the others are renumbered from 1.
    void pack();

    // While deferred, changes are kept and saved once, at the end of the
    // deferral (see SavedTogether).
    void defer_saving(bool defer);

    // Orders the rows by a field (ties in record order), writes the order into
    // the index file (DOS name) and goes to the first visible row.
    bool order_by(std::string_view field, std::string_view index_name);
    // Back to record order.
    void plain_order();
    bool has_order() const;
    // In the current order: the first visible row whose field begins with
    // `value`; false (and past the end) when there is none or no order.
    bool find(std::string_view value);

private:
    struct State;
    explicit Table(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// While one lives, the table's changes are saved once, when it ends, rather
// than after each: a table rebuilt from the listing reaches the disk whole or
// not at all.
class SavedTogether {
public:
    explicit SavedTogether(Table& table);
    ~SavedTogether();
    SavedTogether(const SavedTogether&) = delete;
    SavedTogether& operator=(const SavedTogether&) = delete;

private:
    Table& table_;
};

// Whether deleted rows are hidden, for every table; off until set.
void hide_deleted_rows(bool hide);
bool hides_deleted_rows();

// The one open table of the front end. open_table closes the table that was
// open; on failure no table is open and table() is a closed table.
bool open_table(std::string_view name);
bool create_table(std::string_view name, std::span<const FieldDefinition> fields);
void close_table();
Table& table();

// "DATABASE" -> "DATABASE.DBF"; a name with an extension stays as it is.
std::string table_file_name(std::string_view name);

}  // namespace frontend::toolkit
