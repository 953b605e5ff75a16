/* pixbuf_truncate DIR RUNS: a large TGA file cut short by another thread while
   gdk_pixbuf_new_from_file reads it, as a download being replaced or an editor
   saving cuts it, with the loaders cache that GDK_PIXBUF_MODULE_FILE names. Each
   run is a child process of its own, whose cut comes at another moment across
   the time one whole read takes; the child must end with a pixbuf (the cut came
   after the read) or a GError (it came during it), never by a signal. Prints how
   the runs ended; the exit status is 0 when every run ended so and at least one
   cut came during a read, else 1. */

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

/* A run-length encoded 32-bit picture of literal packets, which the decoder
   takes its time over: a window wide enough to cut the file in. */
enum { SIDE = 3000, PACKET = 128 };

static char path[4096];
static guchar* file_bytes;
static size_t file_size;

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static void make_picture(void) {
    const size_t pixels = (size_t)SIDE * SIDE;
    file_size = 18 + pixels * 4 + (pixels + PACKET - 1) / PACKET;
    file_bytes = malloc(file_size);
    if (!file_bytes) exit(1);
    guchar* at = file_bytes;
    const guchar header[18] = {0, 0, 10, 0,           0,         0,           0,         0,  0,
                               0, 0, 0,  SIDE & 0xff, SIDE >> 8, SIDE & 0xff, SIDE >> 8, 32, 8};
    memcpy(at, header, sizeof header);
    at += sizeof header;
    unsigned seed = 1;
    for (size_t done = 0; done < pixels;) {
        const size_t n = pixels - done < PACKET ? pixels - done : PACKET;
        *at++ = (guchar)(n - 1);
        for (size_t i = 0; i < 4 * n; ++i) *at++ = (guchar)((seed = seed * 1103515245u + 12345u) >> 24);
        done += n;
    }
}

static int write_picture(void) {
    FILE* out = fopen(path, "wb");
    if (!out) return 0;
    const int written = fwrite(file_bytes, 1, file_size, out) == file_size;
    return fclose(out) == 0 && written;
}

static double cut_after;

static void* cut(void* unused) {
    (void)unused;
    const struct timespec wait = {(time_t)cut_after, (long)((cut_after - (double)(time_t)cut_after) * 1e9)};
    nanosleep(&wait, NULL);
    if (truncate(path, (off_t)(file_size / 3)) != 0) _exit(3);
    return NULL;
}

/* In the child: 0 a pixbuf, 1 a GError, 2 neither. */
static int read_while_cut(void) {
    pthread_t thread;
    if (pthread_create(&thread, NULL, cut, NULL) != 0) return 2;
    GError* error = NULL;
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path, &error);
    pthread_join(thread, NULL);
    const int outcome = pixbuf && gdk_pixbuf_get_width(pixbuf) == SIDE ? 0 : error ? 1 : 2;
    g_clear_object(&pixbuf);
    g_clear_error(&error);
    return outcome;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: pixbuf_truncate DIR RUNS\n");
        return 2;
    }
    snprintf(path, sizeof path, "%s/cut.tga", argv[1]);
    const int runs = atoi(argv[2]);
    make_picture();
    if (!write_picture()) return 1;
    /* How long one whole read takes, the file intact. */
    const double start = now();
    GError* error = NULL;
    GdkPixbuf* whole = gdk_pixbuf_new_from_file(path, &error);
    const double read_time = now() - start;
    if (!whole) {
        printf("the whole file gives no pixbuf: %s\n", error ? error->message : "no error");
        return 1;
    }
    g_object_unref(whole);
    int pixbufs = 0, errors = 0, faults = 0;
    for (int i = 0; i < runs; ++i) {
        if (!write_picture()) return 1;
        cut_after = read_time * (i + 0.5) / runs;
        fflush(stdout);
        const pid_t child = fork();
        if (child == 0) _exit(read_while_cut());
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child) return 1;
        if (WIFSIGNALED(status)) {
            printf("cut after %.1f ms: the reader died of signal %d (%s)\n", cut_after * 1e3, WTERMSIG(status),
                   strsignal(WTERMSIG(status)));
            ++faults;
        } else if (WEXITSTATUS(status) == 0) {
            ++pixbufs;
        } else if (WEXITSTATUS(status) == 1) {
            ++errors;
        } else {
            printf("cut after %.1f ms: neither a pixbuf nor an error (%d)\n", cut_after * 1e3, WEXITSTATUS(status));
            ++faults;
        }
    }
    printf("%d runs over %.1f ms: %d pixbufs, %d errors, %d faults\n", runs, read_time * 1e3, pixbufs, errors, faults);
    unlink(path);
    free(file_bytes);
    return faults == 0 && errors > 0 ? 0 : 1;
}
