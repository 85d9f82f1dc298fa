/* The inflate floor of a PNG: its IDAT data through zlib's inflate, nothing
   else (no filters undone, no CRC checked). */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <zlib.h>

/* Reads a number stored with its high byte first: 0, 0, 1, 0 gives 256. The casts keep a high
   first byte from being shifted into the sign of an int. */
static unsigned long be32(const unsigned char *p) {
    return (unsigned long)p[0] << 24 | (unsigned long)p[1] << 16 | (unsigned long)p[2] << 8 | p[3];
}

int main(int argc, char **argv) {
    if (argc != 2) return 2;
    FILE *file = fopen(argv[1], "rb");
    if (!file) return 1;
    fseek(file, 0, SEEK_END);
    long size = ftell(file);
    fseek(file, 0, SEEK_SET);
    unsigned char *data = malloc(size > 0 ? (size_t)size : 1);
    if (!data || fread(data, 1, (size_t)size, file) != (size_t)size) return 1;
    fclose(file);
    z_stream z;
    /* Null allocator fields make zlib use its own default ones. */
    memset(&z, 0, sizeof z);
    if (inflateInit(&z) != Z_OK) return 1;
    static unsigned char out[65536];
    unsigned long total = 0;
    int status = Z_OK;
    /* Starts after the 8-byte signature. Each chunk has 12 bytes around its data: length, type and
       CRC. */
    for (long at = 8; at + 12 <= size && status != Z_STREAM_END;) {
        unsigned long length = be32(data + at);
        if (length > (unsigned long)(size - at - 12)) return 1;
        /* The IDAT chunks form one zlib stream, so `z` carries over from chunk to chunk. */
        if (memcmp(data + at + 4, "IDAT", 4) == 0) {
            z.next_in = data + at + 8;
            z.avail_in = (uInt)length;
            while (z.avail_in > 0 && status != Z_STREAM_END) {
                /* Each round overwrites the output; only its size is counted. */
                z.next_out = out;
                z.avail_out = sizeof out;
                status = inflate(&z, Z_NO_FLUSH);
                if (status != Z_OK && status != Z_STREAM_END) return 1;
                total += sizeof out - z.avail_out;
            }
        }
        at += (long)length + 12;
    }
    inflateEnd(&z);
    free(data);
    printf("%lu\n", total);
    return status == Z_STREAM_END ? 0 : 1;
}
