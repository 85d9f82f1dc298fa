#pragma once
// Where a picture goes in a window: whole-number scales with the aspect kept.
namespace host {

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

// The largest whole scale at which the picture fits the space; 1 when even
// the picture's own size does not fit (or a size is not positive).
int whole_scale(int picture_width, int picture_height, int space_width, int space_height);

// The picture's place in an output, centred: scaled by the largest whole
// number that fits, or shrunk with the aspect kept when the output is smaller
// than the picture. Empty when a size is not positive.
Rect letterbox(int picture_width, int picture_height, int output_width, int output_height);

}  // namespace host
