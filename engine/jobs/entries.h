#pragma once
// The engine's entries: each takes one string and returns one string, or no
// value at all (identification with an overlong argument, for instance).
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace engine {

using EntryResult = std::optional<std::string>;
using EntryFunction = EntryResult (*)(std::string_view);

EntryResult QV_ANY(std::string_view arg);
EntryResult QV_PCX(std::string_view arg);
EntryResult QV_DCX(std::string_view arg);
EntryResult QV_CLEAR(std::string_view arg);
EntryResult QV_ANYID(std::string_view arg);
EntryResult QV_PCXID(std::string_view arg);
EntryResult QV_DCXID(std::string_view arg);
EntryResult QV_TEXT(std::string_view arg);
EntryResult QV_CARD(std::string_view arg);
EntryResult QV_MEMFREE(std::string_view arg);
EntryResult QV_MEMINFO(std::string_view arg);
EntryResult QV_MOUSE(std::string_view arg);
EntryResult QV_PRANY(std::string_view arg);
EntryResult QV_PREJECT(std::string_view arg);
EntryResult QV_PRFLUSH(std::string_view arg);
EntryResult QV_PSTEXT(std::string_view arg);

struct Entry {
    const char* name;  // "QV_ANY"
    EntryFunction call;
};
std::span<const Entry> entry_table();
// By name, case-insensitive, with or without the "QV_" prefix.
const Entry* find_entry(std::string_view name);

}  // namespace engine
