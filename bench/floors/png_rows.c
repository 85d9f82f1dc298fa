/* libpng's row decode: every row through png_read_row, no transformation. */
#include <png.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char **argv) {
    if (argc != 2) return 2;
    FILE *file = fopen(argv[1], "rb");
    if (!file) return 1;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
    png_infop info = png_create_info_struct(png);
    /* An error inside libpng jumps back to here and ends the program with status 1. */
    if (!png || !info || setjmp(png_jmpbuf(png))) return 1;
    png_init_io(png, file);
    png_read_info(png, info);
    /* Gives 7 passes for an interlaced picture and 1 otherwise; each pass has to call png_read_row
       for the full height. */
    int passes = png_set_interlace_handling(png);
    png_uint_32 height = png_get_image_height(png, info);
    png_bytep row = malloc(png_get_rowbytes(png, info));
    unsigned long sum = 0;
    for (int pass = 0; row && pass < passes; ++pass)
        for (png_uint_32 y = 0; y < height; ++y) {
            png_read_row(png, row, NULL);
            /* The printed sum depends on every row read, so the decoded data is used. */
            sum += row[0];
        }
    free(row);
    png_destroy_read_struct(&png, &info, NULL);
    fclose(file);
    printf("%lu\n", sum);
    return 0;
}
