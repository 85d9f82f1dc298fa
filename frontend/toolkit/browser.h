#pragma once
// The table browser: the visible rows of the open table in a screen
// rectangle, one row per line, under column headings.
//
// Layout from (top, left): the headings on the top line; a double line under
// them with 209 below each column separator; the rows below. Each column is
// `width` wide (0: the wider of its heading and its field) and columns are
// split by " " 179 " ", so the separator of the first column stands at
// left + width + 1. The current cell is drawn in the highlight colour.
//
// Up, Down, PgUp, PgDn, Ctrl+PgUp, Ctrl+PgDn move through the rows, Left,
// Right, Home, End through the columns. After every key the browser calls the
// key handler with a status and the current column number (from 1):
//   0 idle: after a key it handled; also before waiting for a key when the
//     last call had another status (or none was made yet) and no key is waiting
//   1 a move above the first row was refused
//   2 a move below the last row was refused
//   3 the table has no visible rows: called once a waiting key is taken,
//     then after every key
//   4 a key the browser does not handle (last_key() tells which)
// and obeys the answer: 0 ends the browse, 1 goes on, 2 re-reads every row from
// the table and goes on. The highlight follows the table's current row, so a
// handler may move it.
//
// A click (clicks.h) on a row moves the highlight to that row and column (0
// idle); a click on the highlighted row once more acts as Enter, and a click
// on one of `clickable_keys` as that key: the key is put into the buffer, so
// that the handler hears it next, as if typed.
#include <functional>
#include <span>
#include <string>

#include "frontend/toolkit/clicks.h"

namespace frontend::toolkit {

struct BrowseColumn {
    std::string heading;
    std::string field;  // field name in the open table
    int width = 0;
    // What the column shows of a record (by its number); the field's text when unset.
    std::function<std::string(int record)> shown = {};
};

enum BrowseStatus : int { browse_idle = 0, browse_top = 1, browse_bottom = 2, browse_empty = 3, browse_exception = 4 };
enum BrowseAnswer : int { browse_stop = 0, browse_continue = 1, browse_refresh = 2 };

using BrowseHandler = std::function<int(int status, int column)>;

// Browses the open table (see table.h) until the handler answers 0.
void browse(int top, int left, int bottom, int right, std::span<const BrowseColumn> columns,
            const BrowseHandler& handler, std::span<const ClickableKey> clickable_keys = {});

}  // namespace frontend::toolkit
