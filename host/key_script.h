#pragma once
// A key script: space-separated tokens, each a single character or a key name
// (ESC ENTER TAB BKSP SPACE UP DOWN LEFT RIGHT HOME END PGUP PGDN INS DEL
// F1..F12), optionally prefixed by CTRL+, ALT+ or SHIFT+; names in any case.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/bios_keys.h"

namespace host {

// The keys as the BIOS would code them; nothing and a one-line error for a
// token that is no key.
std::optional<std::vector<machine::Key>> parse_key_script(std::string_view script, std::string* error);

}  // namespace host
