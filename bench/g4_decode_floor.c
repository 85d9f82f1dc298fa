/* The floor of printing a fax page: libtiff decoding every row of a TIFF and
   nothing else. Usage: g4_decode_floor FILE.tif; exit 0 when every row read. */
#include <stdio.h>
#include <stdlib.h>
#include <tiffio.h>

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: g4_decode_floor FILE.tif\n");
        return 2;
    }
    TIFF *tif = TIFFOpen(argv[1], "r");
    if (!tif) return 1;
    uint32_t rows = 0;
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &rows);
    tdata_t line = _TIFFmalloc(TIFFScanlineSize(tif));
    int status = line ? 0 : 1;
    unsigned black = 0; /* read the rows, so that no step can be left out */
    for (uint32_t r = 0; r < rows && status == 0; ++r) {
        if (TIFFReadScanline(tif, line, r, 0) < 0) status = 1;
        black += ((unsigned char *)line)[0];
    }
    if (line) _TIFFfree(line);
    TIFFClose(tif);
    printf("%u\n", black);
    return status;
}
