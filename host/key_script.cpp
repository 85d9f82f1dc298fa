/*
 * Turns a line of space-separated tokens into BIOS key codes. The parser cuts out one token at a
 * time and hands it to the token reader, which strips at most one shift prefix, then tries a
 * single character before the named keys. The first token that is no key ends the parse, and the
 * keys gathered so far are dropped.
 */
#include "host/key_script.h"

#include <array>
#include <utility>

#include "machine/ascii.h"

namespace host {
namespace {

using machine::NamedKey;
using machine::Shift;

// Upper case is required here, because a token is upper-cased before it is compared.
constexpr std::array<std::pair<std::string_view, NamedKey>, 26> key_names{{
    {"ESC", NamedKey::esc},   {"ENTER", NamedKey::enter},  {"TAB", NamedKey::tab},
    {"BKSP", NamedKey::backspace}, {"UP", NamedKey::up},   {"DOWN", NamedKey::down},
    {"LEFT", NamedKey::left}, {"RIGHT", NamedKey::right},  {"HOME", NamedKey::home},
    {"END", NamedKey::end},   {"PGUP", NamedKey::page_up}, {"PGDN", NamedKey::page_down},
    {"INS", NamedKey::insert}, {"DEL", NamedKey::del},     {"F1", NamedKey::f1},
    {"F2", NamedKey::f2},     {"F3", NamedKey::f3},        {"F4", NamedKey::f4},
    {"F5", NamedKey::f5},     {"F6", NamedKey::f6},        {"F7", NamedKey::f7},
    {"F8", NamedKey::f8},     {"F9", NamedKey::f9},        {"F10", NamedKey::f10},
    {"F11", NamedKey::f11},   {"F12", NamedKey::f12},
}};

std::optional<machine::Key> token_key(std::string_view token) {
    Shift shift = Shift::none;
    // A prefix needs something after it: "+" alone or "CTRL++" still name keys.
    constexpr std::array<std::pair<std::string_view, Shift>, 3> prefixes{{
        {"CTRL+", Shift::ctrl}, {"ALT+", Shift::alt}, {"SHIFT+", Shift::shift}}};
    // Only one prefix is taken: "CTRL+ALT+X" leaves "ALT+X", which matches no name, so the token
    // is refused.
    for (auto [prefix, kind] : prefixes) {
        if (token.size() > prefix.size() && machine::ascii_upper(token.substr(0, prefix.size())) == prefix) {
            shift = kind;
            token.remove_prefix(prefix.size());
            break;
        }
    }
    // A single character keeps its case, so "a" and "A" reach bios_key as different characters.
    if (token.size() == 1) return machine::bios_key(token[0], shift);
    std::string name = machine::ascii_upper(token);
    if (name == "SPACE") return machine::bios_key(' ', shift);
    for (auto [key_name, key] : key_names)
        if (name == key_name) return machine::bios_key(key, shift);
    return std::nullopt;
}

}  // namespace

std::optional<std::vector<machine::Key>> parse_key_script(std::string_view script, std::string* error) {
    std::vector<machine::Key> keys;
    std::size_t at = 0;
    while (at < script.size()) {
        while (at < script.size() && script[at] == ' ') ++at;
        std::size_t end = script.find(' ', at);
        if (end == std::string_view::npos) end = script.size();
        // Reached after trailing spaces, when both positions equal the script's size; without it
        // an empty token would be refused as no key.
        if (end == at) break;
        std::string_view token = script.substr(at, end - at);
        auto key = token_key(token);
        if (!key) {
            if (error) *error = "--keys: '" + std::string(token) + "' is not a key";
            return std::nullopt;
        }
        keys.push_back(*key);
        at = end;
    }
    return keys;
}

}  // namespace host
