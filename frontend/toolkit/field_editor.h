#pragma once
// The one-field editor under an input mask. Mask characters: "!" takes any
// character and turns a letter into upper case, "9" takes a digit, any other
// character stands fixed in the field and the cursor passes over it. Positions
// beyond the end of the mask take any character. The field is shown in the
// highlight colour while it is edited and in the current colour afterwards.
//
// Keys: characters overwrite at the cursor; Left, Right, Home, End move;
// Backspace and Del remove; Enter, Up and Down end the edit and keep what was
// typed; Esc ends it and keeps the value as it was. A field wider than the
// cells it is shown in scrolls sideways with the cursor.
#include <string>
#include <string_view>

namespace frontend::toolkit {

// `tab` when Tab ended the edit (only where asked for), keeping what was typed.
enum class EditEnd { accepted, escaped, tab };

struct EditView {
    int shown_width = 0;    // cells on the screen; 0 (or more than the field): the whole field
    bool tab_ends = false;  // Tab ends the edit
    bool from_end = false;  // the cursor starts where End puts it, after the text
};

// Edits a text field at (row, column); its width is the value's length (the
// mask's length when the value is empty). An untouched field shows and keeps
// its value as it was; with the first change the mask's fixed characters take
// their places. Afterwards the field's start is shown.
EditEnd edit_text(int row, int column, std::string& value, std::string_view mask, EditView view = {});

// Edits a whole number in a field as wide as the mask ("999"), right-aligned;
// zero shows as an empty field. The first digit typed at the start clears the
// field. The result is the digits shown, 0 when none are.
EditEnd edit_number(int row, int column, long& value, std::string_view mask);

}  // namespace frontend::toolkit
