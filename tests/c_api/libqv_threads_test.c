/* libqv.so as a C program uses it: four threads calling the entries at once
   (identification, views, prints, each thread to its own output file), a
   result kept by one thread while the others call, and NULL arguments. */
#define _XOPEN_SOURCE 700
#include <ftw.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "engine/jobs/qv_c_api.h"

/* Enum constants, because C needs constant expressions for the array sizes of a struct and of
   static tables. A change of thread_count also needs a new row count in the table of modes. */
enum { thread_count = 4, rounds = 5, name_size = 64, command_size = 128 };

typedef const char* (*entry_fn)(const char*);

/* The command strings, expected answer and failure count of one thread. While the threads run each
   touches its own worker alone, and main reads the counts after joining them, so no lock is
   needed. */
struct worker {
    int index;
    int width, height;
    char identify[command_size];
    char view[command_size];
    char print[command_size];
    char expected_id[name_size];
    int failures;
};

/* Shared by all the threads to keep the steps of the kept-result check in order. */
static pthread_barrier_t barrier;

/* Counts a failure instead of ending the program, so one run reports each mismatch. The counter is
   the caller's, which keeps threads from sharing one. */
static void fail(int* failures, const char* what, const char* got, const char* wanted) {
    fprintf(stderr, "%s: got \"%s\", wanted \"%s\"\n", what, got ? got : "(NULL)", wanted);
    ++*failures;
}

static void expect_answer(int* failures, const char* what, const char* got, const char* wanted) {
    if (!got || strcmp(got, wanted) != 0) fail(failures, what, got, wanted);
}

/* An uncompressed 24-bit TGA, top row first, of a gradient. */
static int write_tga(const char* path, int width, int height) {
    FILE* file = fopen(path, "wb");
    if (!file) return 0;
    /* An 18-byte TGA header: type 2 is uncompressed true colour, the sizes are stored low byte
       first, and 0x20 puts the first row at the top. A width of 112 is stored as 0x70, 0x00. */
    unsigned char header[18] = {0};
    header[2] = 2;
    header[12] = (unsigned char)(width & 0xff);
    header[13] = (unsigned char)(width >> 8);
    header[14] = (unsigned char)(height & 0xff);
    header[15] = (unsigned char)(height >> 8);
    header[16] = 24;
    header[17] = 0x20;
    fwrite(header, 1, sizeof header, file);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            /* The casts keep the low byte, so the gradient wraps in the wider pictures: x = 111
               gives 444, stored as 188. */
            unsigned char pixel[3] = {(unsigned char)(x * 4), (unsigned char)(y * 5), (unsigned char)(x + y)};
            fwrite(pixel, 1, sizeof pixel, file);
        }
    return fclose(file) == 0;
}

/* Gives the file's bytes in memory that the caller must free, or NULL when the file cannot be
   opened or read in full. */
static char* read_whole(const char* path, long* size) {
    FILE* file = fopen(path, "rb");
    if (!file) return NULL;
    fseek(file, 0, SEEK_END);
    *size = ftell(file);
    rewind(file);
    char* bytes = malloc((size_t)*size + 1);
    if (bytes && fread(bytes, 1, (size_t)*size, file) != (size_t)*size) {
        free(bytes);
        bytes = NULL;
    }
    fclose(file);
    return bytes;
}

static int same_file(const char* a, const char* b) {
    long size_a = 0, size_b = 0;
    char* bytes_a = read_whole(a, &size_a);
    char* bytes_b = read_whole(b, &size_b);
    /* Two empty files do not count as the same: a print that wrote nothing must fail even if its
       reference is empty too. */
    int same = bytes_a && bytes_b && size_a > 0 && size_a == size_b && memcmp(bytes_a, bytes_b, (size_t)size_a) == 0;
    free(bytes_a);
    free(bytes_b);
    return same;
}

/* Each thread its own picture size, video mode and printer language. */
static void set_up_worker(struct worker* w, int index) {
    static const char* const modes[thread_count] = {"/M41", "/M19", "/M18", "/M41"};
    memset(w, 0, sizeof *w);
    w->index = index;
    /* Sizes run from 64 by 48 for thread 0 to 112 by 72 for thread 3, so an answer that strays
       between threads shows in the numbers. */
    w->width = 64 + 16 * index;
    w->height = 48 + 8 * index;
    snprintf(w->identify, sizeof w->identify, "/NPIC%d.TGA", index);
    snprintf(w->view, sizeof w->view, "/NPIC%d.TGA %s", index, modes[index]);
    snprintf(w->print, sizeof w->print, "/NPIC%d.TGA /PROUT%d.PRN /OD%d", index, index, index + 1);
    /* The sizes are padded to four digits and the text ends in a blank: thread 1 expects "00 TGA
       0080 0056 24 001 ". */
    snprintf(w->expected_id, sizeof w->expected_id, "00 TGA %04d %04d 24 001 ", w->width, w->height);
}

static void view_and_print(struct worker* w) {
    expect_answer(&w->failures, w->view, QV_ANY(w->view), "00000000");
    expect_answer(&w->failures, w->print, QV_PRANY(w->print), "00");
}

static void* work(void* arg) {
    struct worker* w = arg;
    for (int round = 0; round < rounds; ++round) {
        expect_answer(&w->failures, w->identify, QV_ANYID(w->identify), w->expected_id);
        view_and_print(w);
    }
    /* Half the threads keep an identification while the others call. */
    for (int holders = 0; holders < 2; ++holders) {
        /* In the first pass threads 0 and 2 hold their result while 1 and 3 call; in the second
           pass they change places. */
        int holding = w->index % 2 == holders;
        const char* kept = QV_ANYID(w->identify);
        /* The first wait lets no thread call on before each result is in hand, the second lets no
           holder compare before the others have finished. Each thread must reach both waits,
           holding or not, or the rest would hang. */
        pthread_barrier_wait(&barrier);
        if (!holding) view_and_print(w);
        pthread_barrier_wait(&barrier);
        if (holding) expect_answer(&w->failures, "kept result", kept, w->expected_id);
    }
    return NULL;
}

struct named_entry {
    const char* name;
    entry_fn call;
};

/* NULL answers as the empty string does, for every entry. */
static int null_is_empty(void) {
    static const struct named_entry entries[] = {
        {"QV_ANY", QV_ANY},         {"QV_PCX", QV_PCX},         {"QV_DCX", QV_DCX},
        {"QV_CLEAR", QV_CLEAR},     {"QV_ANYID", QV_ANYID},     {"QV_PCXID", QV_PCXID},
        {"QV_DCXID", QV_DCXID},     {"QV_TEXT", QV_TEXT},       {"QV_CARD", QV_CARD},
        {"QV_MEMFREE", QV_MEMFREE}, {"QV_MEMINFO", QV_MEMINFO}, {"QV_MOUSE", QV_MOUSE},
        {"QV_PRANY", QV_PRANY},     {"QV_PREJECT", QV_PREJECT}, {"QV_PRFLUSH", QV_PRFLUSH},
        {"QV_PSTEXT", QV_PSTEXT},
    };
    int failures = 0;
    for (size_t i = 0; i < sizeof entries / sizeof entries[0]; ++i) {
        const char* empty = entries[i].call("");
        /* The first answer is copied before the second call, so the comparison does not depend on
           the entry using fresh storage for each answer. */
        char* wanted = strdup(empty ? empty : "(NULL)");
        expect_answer(&failures, entries[i].name, entries[i].call(NULL), wanted);
        free(wanted);
    }
    /* The loop shows just that the two answers agree; these two lines also pin down what they are. */
    expect_answer(&failures, "QV_ANY(NULL)", QV_ANY(NULL), "13");
    expect_answer(&failures, "QV_ANYID(NULL)", QV_ANYID(NULL), "13");
    return failures;
}

/* Called by nftw for each path in the scratch folder; a result other than 0 from remove stops the
   walk. */
static int remove_entry(const char* path, const struct stat* info, int flag, struct FTW* ftw) {
    (void)info, (void)flag, (void)ftw;
    return remove(path);
}

int main(void) {
    const char* tmp = getenv("TMPDIR");
    char folder[4096];
    /* mkdtemp replaces the six X with a unique ending in place, so folder holds the real path from
       here on. */
    snprintf(folder, sizeof folder, "%s/libqv_c_XXXXXX", tmp && *tmp ? tmp : "/tmp");
    if (!mkdtemp(folder) || chdir(folder) != 0) {
        perror(folder);
        return 1;
    }
    /* Drive C: and the standard printer in the scratch folder, the default adapter. */
    char drives[4200], printer[4200];
    snprintf(drives, sizeof drives, "C=%s", folder);
    snprintf(printer, sizeof printer, "%s/PRN.OUT", folder);
    /* The environment is set before the first entry is called and before threads exist, since
       setenv must not run beside threads that read it. */
    setenv("PIXMATE_DRIVES", drives, 1);
    setenv("PIXMATE_PRN", printer, 1);
    setenv("PIXMATE_VIDEO", "svga:14:1024", 1);

    int failures = null_is_empty();

    struct worker workers[thread_count];
    for (int i = 0; i < thread_count; ++i) {
        set_up_worker(&workers[i], i);
        char path[name_size], reference[command_size];
        snprintf(path, sizeof path, "PIC%d.TGA", i);
        if (!write_tga(path, workers[i].width, workers[i].height)) {
            perror(path);
            return 1;
        }
        /* What each thread's print must give, printed by one thread alone. */
        snprintf(reference, sizeof reference, "/NPIC%d.TGA /PRREF%d.PRN /OD%d", i, i, i + 1);
        /* The references are printed before the threads start, with the same picture and /OD
           number as the thread's own print, so the two files must match byte for byte. */
        expect_answer(&failures, reference, QV_PRANY(reference), "00");
    }

    /* The count must equal the number of threads that wait, or the barrier opens too early or not
       at all. */
    pthread_barrier_init(&barrier, NULL, thread_count);
    pthread_t threads[thread_count];
    for (int i = 0; i < thread_count; ++i)
        if (pthread_create(&threads[i], NULL, work, &workers[i]) != 0) {
            perror("pthread_create");
            return 1;
        }
    for (int i = 0; i < thread_count; ++i) pthread_join(threads[i], NULL);
    pthread_barrier_destroy(&barrier);

    for (int i = 0; i < thread_count; ++i) {
        failures += workers[i].failures;
        char out[name_size], reference[name_size];
        snprintf(out, sizeof out, "OUT%d.PRN", i);
        snprintf(reference, sizeof reference, "REF%d.PRN", i);
        if (!same_file(out, reference)) fail(&failures, out, "other bytes", reference);
    }

    /* The program leaves the folder before removing it. FTW_DEPTH visits the contents before their
       folder, which must be empty to go, and FTW_PHYS does not follow links. */
    if (chdir("/") == 0) nftw(folder, remove_entry, 16, FTW_DEPTH | FTW_PHYS);
    if (failures) fprintf(stderr, "%d failures\n", failures);
    return failures ? 1 : 0;
}
