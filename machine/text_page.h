#pragma once
// The 80 x 25 text page: character and attribute per cell as at B800:0000
// (B000:0000 on the monochrome adapters), the cursor and its visibility.
#include <array>
#include <cstdint>

namespace machine {

struct Cell {
    uint8_t ch = ' ';
    uint8_t attr = 0x07;
};

class TextPage {
public:
    static constexpr int columns = 80;
    static constexpr int rows = 25;

    TextPage() { clear(); }
    void clear(uint8_t attr = 0x07);
    Cell& at(int row, int col) { return cells_[row * columns + col]; }
    const Cell& at(int row, int col) const { return cells_[row * columns + col]; }
    // The page as the 4000 bytes of video memory: character, attribute, ...
    uint8_t read_byte(uint32_t offset) const;
    void write_byte(uint32_t offset, uint8_t value);

    int cursor_row = 0;
    int cursor_col = 0;
    bool cursor_visible = true;

private:
    std::array<Cell, columns * rows> cells_{};
};

}  // namespace machine
