/*
 * Translates a key press with its shift state into the character and scan code pair that the BIOS
 * keyboard service reports. Named keys are looked up in a table with one column per shift state,
 * while printable characters get their scan code from a US layout table and their character from
 * rules in code. Both bios_key overloads return nullopt when the combination has no code, and a
 * zero character means that only the scan code identifies the key.
 */
#include "machine/bios_keys.h"

#include <array>
#include <cctype>

#include "machine/key_codes.h"

namespace machine {
namespace {

// Scan codes of the named keys: plain, Shift, Ctrl, Alt. A zero character
// unless the key carries one (Esc, Enter, Tab, Backspace). The codes the
// program names are key_codes.h's.
struct NamedRow {
    // The search key; it must be unique among the rows, since the first match wins.
    NamedKey key;
    Key plain, shift, ctrl, alt;
};

// clang-format off
constexpr std::array<NamedRow, 26> named_rows{{
    // key                 plain                                     shift                                     ctrl                           alt
    {NamedKey::esc,        {character::esc, scan::esc},              {character::esc, scan::esc},              {character::esc, scan::esc},   {0x00, scan::esc}},
    {NamedKey::enter,      {character::enter, scan::enter},          {character::enter, scan::enter},          {0x0A, scan::enter},           {0x00, scan::enter}},
    {NamedKey::tab,        {character::tab, scan::tab},              {0x00, scan::tab},                        {0x00, 0x94},                  {0x00, 0xA5}},
    {NamedKey::backspace,  {character::backspace, scan::backspace},  {character::backspace, scan::backspace},  {0x7F, scan::backspace},       {0x00, scan::backspace}},
    {NamedKey::up,         {0x00, scan::up},                         {0x00, scan::up},                         {0x00, 0x8D},                  {0x00, 0x98}},
    {NamedKey::down,       {0x00, scan::down},                       {0x00, scan::down},                       {0x00, 0x91},                  {0x00, 0xA0}},
    {NamedKey::left,       {0x00, scan::left},                       {0x00, scan::left},                       {0x00, scan::ctrl_left},       {0x00, 0x9B}},
    {NamedKey::right,      {0x00, scan::right},                      {0x00, scan::right},                      {0x00, scan::ctrl_right},      {0x00, 0x9D}},
    {NamedKey::home,       {0x00, scan::home},                       {0x00, scan::home},                       {0x00, scan::ctrl_home},       {0x00, 0x97}},
    {NamedKey::end,        {0x00, scan::end},                        {0x00, scan::end},                        {0x00, scan::ctrl_end},        {0x00, 0x9F}},
    {NamedKey::page_up,    {0x00, scan::page_up},                    {0x00, scan::page_up},                    {0x00, scan::ctrl_page_up},    {0x00, 0x99}},
    {NamedKey::page_down,  {0x00, scan::page_down},                  {0x00, scan::page_down},                  {0x00, scan::ctrl_page_down},  {0x00, 0xA1}},
    {NamedKey::insert,     {0x00, scan::insert},                     {0x00, scan::insert},                     {0x00, 0x92},                  {0x00, 0xA2}},
    {NamedKey::del,        {0x00, scan::del},                        {0x00, scan::del},                        {0x00, 0x93},                  {0x00, 0xA3}},
    {NamedKey::f1,         {0x00, scan::f1},                         {0x00, 0x54},                             {0x00, 0x5E},                  {0x00, 0x68}},
    {NamedKey::f2,         {0x00, scan::f2},                         {0x00, 0x55},                             {0x00, 0x5F},                  {0x00, 0x69}},
    {NamedKey::f3,         {0x00, scan::f3},                         {0x00, 0x56},                             {0x00, 0x60},                  {0x00, 0x6A}},
    {NamedKey::f4,         {0x00, scan::f4},                         {0x00, 0x57},                             {0x00, 0x61},                  {0x00, 0x6B}},
    {NamedKey::f5,         {0x00, scan::f5},                         {0x00, 0x58},                             {0x00, scan::ctrl_f5},         {0x00, 0x6C}},
    {NamedKey::f6,         {0x00, scan::f6},                         {0x00, 0x59},                             {0x00, scan::ctrl_f6},         {0x00, 0x6D}},
    {NamedKey::f7,         {0x00, scan::f7},                         {0x00, 0x5A},                             {0x00, 0x64},                  {0x00, 0x6E}},
    {NamedKey::f8,         {0x00, scan::f8},                         {0x00, 0x5B},                             {0x00, scan::ctrl_f8},         {0x00, 0x6F}},
    {NamedKey::f9,         {0x00, scan::f9},                         {0x00, 0x5C},                             {0x00, 0x66},                  {0x00, 0x70}},
    {NamedKey::f10,        {0x00, scan::f10},                        {0x00, 0x5D},                             {0x00, 0x67},                  {0x00, 0x71}},
    {NamedKey::f11,        {0x00, scan::f11},                        {0x00, 0x87},                             {0x00, 0x89},                  {0x00, 0x8B}},
    {NamedKey::f12,        {0x00, scan::f12},                        {0x00, 0x88},                             {0x00, 0x8A},                  {0x00, 0x8C}},
}};

// US keyboard: the scan code of the key carrying each character 32..126.
constexpr std::array<uint8_t, 95> char_scans{
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,  //  !"#$%&'
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // ()*+,-./
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // 01234567
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 89:;<=>?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // @ABCDEFG
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // HIJKLMNO
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // PQRSTUVW
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // XYZ[\]^_
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // `abcdefg
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // hijklmno
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // pqrstuvw
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // xyz{|}~
};
// clang-format on

}  // namespace

// A linear search over the 26 rows. A key without a row gives nullopt, so a new NamedKey needs a
// row here before it can be typed.
std::optional<Key> bios_key(NamedKey key, Shift shift) {
    for (const NamedRow& row : named_rows) {
        if (row.key != key) continue;
        switch (shift) {
            case Shift::none: return row.plain;
            case Shift::shift: return row.shift;
            case Shift::ctrl: return row.ctrl;
            case Shift::alt: return row.alt;
        }
    }
    return std::nullopt;
}

// Zero means there is no such key; no table entry is zero, so the answer is unambiguous.
// Characters that share a key share a code: both 'a' and 'A' give 1Eh.
uint8_t scan_code_for(char c) {
    // Where char is signed, codes above 127 would be negative; as unsigned they fail the range
    // test instead of indexing before the table.
    auto u = static_cast<unsigned char>(c);
    if (u < 32 || u > 126) return 0;
    // The table starts at the space: 'a' is 97 - 32 = 65, the second entry of the row for
    // `abcdefg.
    return char_scans[u - 32];
}

// The character is taken as already typed, so '!' itself yields 21h with scan 02h, and the shift
// state mostly matters for letters, Ctrl and Alt.
std::optional<Key> bios_key(char c, Shift shift) {
    uint8_t scan = scan_code_for(c);
    if (scan == 0) return std::nullopt;
    auto u = static_cast<unsigned char>(c);
    switch (shift) {
        // The case is kept as given: 'A' without Shift still yields 41h.
        case Shift::none:
            return Key{u, scan};
        case Shift::shift:
            // Only lower-case letters change. '1' with Shift stays '1' and does not become '!', so
            // callers pass the shifted symbol itself.
            return Key{static_cast<uint8_t>(std::islower(u) ? std::toupper(u) : u), scan};
        case Shift::ctrl:
            // Ctrl keeps the low five bits of the capital letter: 'c' becomes 43h & 1Fh = 03h with
            // scan 2Eh.
            if (std::isalpha(u)) return Key{static_cast<uint8_t>(std::toupper(u) & 0x1F), scan};
            if (c == '[') return Key{0x1B, scan};
            if (c == '\\') return Key{0x1C, scan};
            if (c == ']') return Key{0x1D, scan};
            // Masking '-' would give 0Dh, the code of Enter. 1Fh belongs to the underscore on the
            // same key, so it is written out.
            if (c == '-') return Key{0x1F, scan};
            // Digits and the remaining punctuation have no Ctrl code here.
            return std::nullopt;
        case Shift::alt:
            // Alt removes the character but keeps the letter's own scan code, so Alt+A is 00h with
            // 1Eh.
            if (std::isalpha(u)) return Key{0, scan};
            // The top row gets separate codes with Alt instead of its normal scan codes: '1' is
            // 78h, '3' is 78h + 2 = 7Ah and '9' is 80h. The next three keys continue with 81h to
            // 83h, and '0' needs its own test because it follows '9' on the keyboard but precedes
            // '1' in ASCII.
            if (c >= '1' && c <= '9') return Key{0, static_cast<uint8_t>(0x78 + (c - '1'))};
            if (c == '0') return Key{0, 0x81};
            if (c == '-') return Key{0, 0x82};
            if (c == '=') return Key{0, 0x83};
            return std::nullopt;
    }
    // Reached only if shift holds none of the four named values, as each case above returns.
    return std::nullopt;
}

}  // namespace machine
