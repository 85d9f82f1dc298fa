/*
 * Finds the name of the system's paper by asking one source after another; a source that yields
 * nothing passes the question on, and an empty string means that none answered. CUPS media
 * keywords go through paper_of_media(), which reduces them to the same short names.
 */
#include "machine/system_paper.h"

#include <paper.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string_view>

#include "machine/ascii.h"
#include "machine/dos/cups_printing.h"

namespace machine {

namespace {

constexpr const char* system_paper_file = "/etc/papersize";

// libpaper's choice, only when the system names one: its own fallback is
// its build's default, which says nothing about this system.
std::string libpaper_choice() {
    paperinit();
    // The string is allocated with malloc and belongs to the caller, so it outlives paperdone()
    // and is released with free.
    std::unique_ptr<char, decltype(&std::free)> name(systempapername(), &std::free);
    paperdone();
    return name ? ascii_lower(name.get()) : std::string();
}

}  // namespace

std::string paper_of_media(const std::string& media) {
    struct MediaName {
        std::string_view keyword_start;
        std::string_view paper;
    };
    // Entries match as prefixes. The closing underscore keeps "na_legal-extra_9.5x15in" from
    // passing as legal.
    static constexpr MediaName known[] = {
        {"na_letter_", "letter"}, {"na_legal_", "legal"}, {"iso_a4_", "a4"},   {"na_executive_", "executive"},
        {"na_ledger_", "ledger"}, {"na_number-10_", "com10"}, {"na_monarch_", "monarch"}, {"iso_dl_", "dl"},
        {"iso_c5_", "c5"},        {"letter", "letter"},   {"legal", "legal"}, {"a4", "a4"},
    };
    const std::string keyword = ascii_lower(media);
    for (const MediaName& name : known)
        if (keyword.compare(0, name.keyword_start.size(), name.keyword_start) == 0) return std::string(name.paper);
    return {};
}

std::string system_paper_name(const std::function<std::optional<std::string>(const char*)>& lookup,
                              const std::optional<std::string>& cups_destination) {
    if (std::optional<std::string> setting = lookup("PIXMATE_PAPER"); setting && !setting->empty())
        return ascii_lower(*setting);
    // With an error code, exists() returns false on failure and does not throw.
    std::error_code ignored;
    // Only the presence of the variables matters here; libpaper reads the values itself.
    const bool system_names_one =
        lookup("PAPERSIZE") || lookup("PAPERCONF") || std::filesystem::exists(system_paper_file, ignored);
    if (system_names_one) {
        if (std::string name = libpaper_choice(); !name.empty()) return name;
    }
    if (cups_destination) return paper_of_media(dos::cups_default_media(*cups_destination));
    return {};
}

}  // namespace machine
