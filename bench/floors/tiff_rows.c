/* libtiff's own row decode: every row of a TIFF through TIFFReadScanline. */
#include <stdio.h>
#include <tiffio.h>

int main(int argc, char **argv) {
    if (argc != 2) return 2;
    TIFF *tiff = TIFFOpen(argv[1], "r");
    if (!tiff) return 1;
    uint32_t height = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    tmsize_t size = TIFFScanlineSize(tiff);
    unsigned char *row = _TIFFmalloc(size);
    unsigned long sum = 0;
    /* Rows are read in rising order, as compressed strips need; without a buffer none is. */
    for (uint32_t y = 0; row && y < height; ++y) {
        if (TIFFReadScanline(tiff, row, y, 0) < 0) return 1;
        /* Takes a different byte from row to row: with 100-byte rows, row 250 adds byte 50. */
        sum += row[y % size];
    }
    _TIFFfree(row);
    TIFFClose(tiff);
    printf("%lu\n", sum);
    return 0;
}
