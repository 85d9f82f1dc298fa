/*
 * Keeps one table in a function-local static, which the calls here reach through the_table().
 * Opening and creating both close the old table first, so a failure leaves a closed one. New
 * tables are moved into the same object, so a reference from table() goes on to mean whichever
 * table is open.
 */
#include "frontend/toolkit/table.h"

namespace frontend::toolkit {
namespace {

Table& the_table() {
    static Table open;
    return open;
}

}  // namespace

bool open_table(std::string_view name) {
    close_table();
    std::optional<Table> opened = Table::open(name);
    if (!opened) return false;
    the_table() = std::move(*opened);
    return true;
}

bool create_table(std::string_view name, std::span<const FieldDefinition> fields) {
    close_table();
    std::optional<Table> created = Table::create(name, fields);
    if (!created) return false;
    the_table() = std::move(*created);
    return true;
}

void close_table() { the_table() = Table(); }

Table& table() { return the_table(); }

}  // namespace frontend::toolkit
