#pragma once
// The paper the system prints on: PIXMATE_PAPER ("letter", "a4", "legal",
// ...), else the system's own (libpaper: PAPERSIZE, PAPERCONF,
// /etc/papersize), else the default media of the CUPS destination that the
// standard printer goes to. Names come back in lower case.
#include <functional>
#include <optional>
#include <string>

namespace machine {

// `lookup` reads a setting (the environment); `cups_destination` names the
// CUPS queue the standard printer goes to, if any ("" its default).
std::string system_paper_name(const std::function<std::optional<std::string>(const char*)>& lookup,
                              const std::optional<std::string>& cups_destination);

// The paper name of a CUPS media keyword ("iso_a4_210x297mm" is "a4",
// "na_letter_8.5x11in" is "letter"); empty when it is none we know.
std::string paper_of_media(const std::string& media);

}  // namespace machine
