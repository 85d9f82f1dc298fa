/*
 * Presents the cells as video memory bytes, characters at even offsets and attributes at odd ones.
 */
#include "machine/text_page.h"

namespace machine {

void TextPage::clear(uint8_t attr) {
    cells_.fill(Cell{' ', attr});
}

uint8_t TextPage::read_byte(uint32_t offset) const {
    // Offset 161 is the attribute of row 1, column 0.
    if (offset >= cells_.size() * 2) return 0xFF;
    const Cell& cell = cells_[offset / 2];
    return (offset & 1) ? cell.attr : cell.ch;
}

void TextPage::write_byte(uint32_t offset, uint8_t value) {
    if (offset >= cells_.size() * 2) return;
    Cell& cell = cells_[offset / 2];
    if (offset & 1)
        cell.attr = value;
    else
        cell.ch = value;
}

}  // namespace machine
