/* libspng's progressive decode to 8-bit RGB, a row at a time. */
#include <spng.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char **argv) {
    if (argc != 2) return 2;
    FILE *file = fopen(argv[1], "rb");
    spng_ctx *ctx = spng_ctx_new(0);
    if (!file || !ctx || spng_set_png_file(ctx, file)) return 1;
    struct spng_ihdr ihdr;
    if (spng_get_ihdr(ctx, &ihdr)) return 1;
    size_t size = 0;
    if (spng_decoded_image_size(ctx, SPNG_FMT_RGB8, &size)) return 1;
    /* A picture of 640 x 480 takes 921600 bytes, so a row has 1920. */
    size_t row_size = size / ihdr.height;
    unsigned char *row = malloc(row_size);
    /* Progressive decoding takes no picture buffer here; the rows come from the calls below. */
    if (!row || spng_decode_image(ctx, NULL, 0, SPNG_FMT_RGB8, SPNG_DECODE_PROGRESSIVE)) return 1;
    unsigned long sum = 0;
    int status = 0;
    do {
        status = spng_decode_row(ctx, row, row_size);
        /* Added before the status is tested, because the last row arrives together with SPNG_EOI. */
        sum += row[0];
    } while (status == 0);
    free(row);
    spng_ctx_free(ctx);
    fclose(file);
    printf("%lu\n", sum);
    return status == SPNG_EOI ? 0 : 1;
}
