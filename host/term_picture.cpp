/*
 * Turns an RGB picture into one string of terminal output by way of a chafa canvas. The picture is
 * checked, fitted to the available cells, drawn on the canvas and printed with the sequences of
 * the detected terminal; cursor moves and a final reset are then added around the result. The
 * colour choice and the erase sequence are separate functions, and nothing is kept between calls.
 */
#include "host/term_picture.h"

#include <chafa.h>

#include <memory>

namespace host {
namespace {

// A cell of a terminal that does not tell its size.
constexpr int default_cell_width = 10;
constexpr int default_cell_height = 20;

// Chafa objects are reference counted; these deleters drop the one reference that the creating
// call handed over.
struct SymbolMapUnref {
    void operator()(ChafaSymbolMap* map) const { chafa_symbol_map_unref(map); }
};
struct ConfigUnref {
    void operator()(ChafaCanvasConfig* config) const { chafa_canvas_config_unref(config); }
};
struct CanvasUnref {
    void operator()(ChafaCanvas* canvas) const { chafa_canvas_unref(canvas); }
};
struct TermInfoUnref {
    void operator()(ChafaTermInfo* info) const { chafa_term_info_unref(info); }
};
// TRUE releases the character data together with the GString, so views into it end with the owner.
struct StringFree {
    void operator()(GString* text) const { g_string_free(text, TRUE); }
};
struct EnvironmentFree {
    void operator()(gchar** environment) const { g_strfreev(environment); }
};

ChafaPixelMode pixel_mode(TermGraphics graphics) {
    switch (graphics) {
        case TermGraphics::sixel: return CHAFA_PIXEL_MODE_SIXELS;
        case TermGraphics::kitty: return CHAFA_PIXEL_MODE_KITTY;
        case TermGraphics::symbols: break;
    }
    return CHAFA_PIXEL_MODE_SYMBOLS;
}

// The 240-colour mode serves 256-colour terminals: it passes over the lowest 16 palette entries,
// which users often recolour.
ChafaCanvasMode canvas_mode(TermColours colours) {
    switch (colours) {
        case TermColours::truecolor: return CHAFA_CANVAS_MODE_TRUECOLOR;
        case TermColours::indexed_256: return CHAFA_CANVAS_MODE_INDEXED_240;
        case TermColours::indexed_16: return CHAFA_CANVAS_MODE_INDEXED_16;
        case TermColours::indexed_8: break;
    }
    return CHAFA_CANVAS_MODE_INDEXED_8;
}

// The terminal's sequences as chafa knows them from the environment, with
// every sequence chafa has for what the terminal description lacks (a
// terminal that answered the graphics query but calls itself "xterm").
std::unique_ptr<ChafaTermInfo, TermInfoUnref> terminal_info() {
    std::unique_ptr<gchar*, EnvironmentFree> environment(g_get_environ());
    // The default database belongs to chafa and is not released here, unlike the environment copy
    // and the two infos.
    ChafaTermDb* database = chafa_term_db_get_default();
    std::unique_ptr<ChafaTermInfo, TermInfoUnref> info(chafa_term_db_detect(database, environment.get()));
    std::unique_ptr<ChafaTermInfo, TermInfoUnref> fallback(chafa_term_db_get_fallback_info(database));
    // Only sequences missing from `info` are filled in; those detected for the terminal stay as
    // they are.
    chafa_term_info_supplement(info.get(), fallback.get());
    return info;
}

// Replaces each line feed by an absolute move: "a\nb" becomes a move to 1;1, "a", a move to 2;1,
// "b". Text without a line feed still gets its first move, and the last piece ends the loop.
std::string place_symbol_rows(std::string_view printed) {
    std::string out;
    int row = 1;
    while (true) {
        std::size_t end = printed.find('\n');
        out += "\x1b[" + std::to_string(row) + ";1H";
        out += printed.substr(0, end);
        if (end == std::string_view::npos) break;
        printed.remove_prefix(end + 1);
        ++row;
    }
    return out;
}

}  // namespace

TermColours picture_colours(TermGraphics graphics, std::string_view colour_term, int text_colours) {
    if (graphics != TermGraphics::symbols) return TermColours::truecolor;
    if (colour_term.find("truecolor") != std::string_view::npos || colour_term.find("24bit") != std::string_view::npos)
        return TermColours::truecolor;
    // Tested from the largest down, so a count in between takes the next lower palette: 88 colours
    // give indexed_16, and 0 ends at indexed_8.
    if (text_colours >= 256) return TermColours::indexed_256;
    if (text_colours >= 16) return TermColours::indexed_16;
    return TermColours::indexed_8;
}

std::string_view picture_erase(TermGraphics graphics) {
    // Deletes every image placement on the screen.
    return graphics == TermGraphics::kitty ? "\x1b_Ga=d\x1b\\" : "";
}

std::string term_picture(const machine::RgbImage& picture, TermGraphics graphics, TermColours colours,
                         const TermSpace& space) {
    // The size test matters because chafa is given only a pointer and dimensions, and would read
    // past a short buffer. Widening before the multiplication keeps the product out of int range
    // limits.
    if (picture.width <= 0 || picture.height <= 0 || space.columns <= 0 || space.rows <= 0 ||
        picture.rgb.size() != std::size_t(picture.width) * std::size_t(picture.height) * 3)
        return {};
    // Width and height fall back separately; with both unknown the cell ratio is 10 / 20 = 0.5.
    int cell_width = space.cell_width > 0 ? space.cell_width : default_cell_width;
    int cell_height = space.cell_height > 0 ? space.cell_height : default_cell_height;

    int columns = space.columns;
    int rows = space.rows;
    // `columns` and `rows` go in as limits and come out as the size to use. TRUE lets a small
    // picture grow, FALSE forbids distortion. A 320 x 200 picture in 80 x 30 cells of 10 x 20
    // pixels takes the full 80 columns, 800 pixels, and so about 25 rows.
    chafa_calc_canvas_geometry(picture.width, picture.height, &columns, &rows,
                               float(cell_width) / float(cell_height), TRUE, FALSE);

    std::unique_ptr<ChafaSymbolMap, SymbolMapUnref> symbols(chafa_symbol_map_new());
    chafa_symbol_map_add_by_tags(symbols.get(), ChafaSymbolTags(CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_BORDER |
                                                                CHAFA_SYMBOL_TAG_SPACE));
    std::unique_ptr<ChafaCanvasConfig, ConfigUnref> config(chafa_canvas_config_new());
    chafa_canvas_config_set_geometry(config.get(), columns, rows);
    // Image modes need the cell's pixel size to cover the chosen columns and rows; it must be the
    // same size the ratio above was made from.
    chafa_canvas_config_set_cell_geometry(config.get(), cell_width, cell_height);
    chafa_canvas_config_set_pixel_mode(config.get(), pixel_mode(graphics));
    chafa_canvas_config_set_canvas_mode(config.get(), canvas_mode(colours));
    chafa_canvas_config_set_symbol_map(config.get(), symbols.get());

    std::unique_ptr<ChafaCanvas, CanvasUnref> canvas(chafa_canvas_new(config.get()));
    if (!canvas) return {};
    chafa_canvas_draw_all_pixels(canvas.get(), CHAFA_PIXEL_RGB8, picture.rgb.data(), picture.width, picture.height,
                                 picture.width * 3);
    auto info = terminal_info();
    std::unique_ptr<GString, StringFree> printed(chafa_canvas_print(canvas.get(), info.get()));
    if (!printed) return {};
    // The view borrows from `printed`, which must live until the text is copied into `out`.
    std::string_view text(printed->str, printed->len);
    // An image is placed as a whole by one move to the corner, while symbols need a move for each
    // row.
    std::string out = graphics == TermGraphics::symbols ? place_symbol_rows(text) : "\x1b[1;1H" + std::string(text);
    // Without this reset, text written next would take on the colours of the last symbol.
    out += "\x1b[0m";
    return out;
}

}  // namespace host
