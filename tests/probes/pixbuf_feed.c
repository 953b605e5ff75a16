/* pixbuf_feed FILE...: every file through gdk-pixbuf as a C program reads it,
   with the loaders cache that GDK_PIXBUF_MODULE_FILE names, against what
   tga_decode_memory makes of the same bytes: gdk_pixbuf_new_from_file (where
   gdk-pixbuf takes the file for a TGA file), and a
   loader asked for by MIME type fed in pieces of 1, 2, 3, ... 64 bytes, then
   again a byte at a time. A file the decoder reads must give its pixels exactly
   (rows top first, grey as R = G = B, alpha where the record has it); one it
   refuses must give a GError, from the MIME-type loader with the decoder's
   reason, and never a pixbuf. Says what differs, a line a fault; the exit status
   is the number of files that failed (at most 100). Also what the sanitizer
   build runs over the fuzz corpus. */

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "texturen/tga.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static const char* current;
static int faults;

static void fault(const char* how, const char* what) {
    printf("%s: %s: %s\n", current, how, what);
    ++faults;
}

/* Whether the pixbuf holds exactly the record's pixels. */
static int same_pixels(GdkPixbuf* pixbuf, const TgaImage* image) {
    const int in_channels = image->bits_per_pixel / 8;
    const int out_channels = in_channels == 4 ? 4 : 3;
    if (gdk_pixbuf_get_width(pixbuf) != image->width || gdk_pixbuf_get_height(pixbuf) != image->height ||
        gdk_pixbuf_get_n_channels(pixbuf) != out_channels || gdk_pixbuf_get_has_alpha(pixbuf) != (out_channels == 4))
        return 0;
    const guchar* out = gdk_pixbuf_read_pixels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    for (int y = 0; y < image->height; ++y) {
        const guchar* row = out + (size_t)y * (size_t)stride;
        const uint8_t* in =
            image->pixels + (size_t)(image->height - 1 - y) * (size_t)image->width * (size_t)in_channels;
        for (int x = 0; x < image->width; ++x)
            for (int c = 0; c < out_channels; ++c)
                if (row[x * out_channels + c] != in[x * in_channels + (in_channels == 1 ? 0 : c)]) return 0;
    }
    return 1;
}

/* What a reader gave, against the record. */
static void judge(const char* how, GdkPixbuf* pixbuf, GError* error, const TgaImage* image, int reason_expected) {
    if (image->status == TGA_OK && image->width > 0 && image->height > 0) {
        if (!pixbuf)
            fault(how, error ? error->message : "no pixbuf and no error");
        else if (!same_pixels(pixbuf, image))
            fault(how, "pixels differ from tga_decode's");
    } else {
        if (pixbuf) fault(how, "a pixbuf of a file the decoder refuses");
        if (!error)
            fault(how, "no error for a file the decoder refuses");
        else if (reason_expected && image->status != TGA_OK && strcmp(error->message, image->reason) != 0)
            fault(how, error->message);
    }
}

/* A loader for image/x-tga fed the bytes in pieces: `piece` bytes each, or 1,
   2, 3, ... 64 when piece is 0. The pixbuf, with a reference of its own. */
static GdkPixbuf* feed(const guchar* bytes, size_t size, size_t piece, GError** error) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_mime_type("image/x-tga", error);
    if (!loader) return NULL;
    size_t at = 0, next = 1;
    gboolean fed = TRUE;
    while (fed && at < size) {
        size_t n = piece ? piece : next;
        if (n > size - at) n = size - at;
        fed = gdk_pixbuf_loader_write(loader, bytes + at, n, error);
        at += n;
        next = next % 64 + 1;
    }
    /* Closed even after a failed write, as a program must; the first error stands. */
    gboolean closed = gdk_pixbuf_loader_close(loader, fed ? error : NULL);
    GdkPixbuf* pixbuf = fed && closed ? gdk_pixbuf_loader_get_pixbuf(loader) : NULL;
    if (pixbuf) g_object_ref(pixbuf);
    g_object_unref(loader);
    return pixbuf;
}

static void try_file(const char* path) {
    current = path;
    gchar* bytes = NULL;
    gsize size = 0;
    if (!g_file_get_contents(path, &bytes, &size, NULL)) {
        fault("read", "cannot read the file");
        return;
    }
    static const char none = 0;
    TgaImage* image = tga_decode_memory(size ? bytes : &none, size);
    if (!image) {
        fault("decode", "no record");
        g_free(bytes);
        return;
    }
    GError* error = NULL;
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path, &error);
    /* By file, gdk-pixbuf guesses the content type first, from shared-mime-info's
       rules: a file it takes for something else is its refusal, not the decoder's
       (test_gdk_pixbuf.py checks which files those are). */
    if (!g_error_matches(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_UNKNOWN_TYPE))
        judge("gdk_pixbuf_new_from_file", pixbuf, error, image, 0);
    g_clear_object(&pixbuf);
    g_clear_error(&error);
    const size_t pieces[] = {0, 1};
    for (size_t i = 0; i < sizeof pieces / sizeof *pieces; ++i) {
        pixbuf = feed((const guchar*)bytes, size, pieces[i], &error);
        judge(pieces[i] ? "loader fed a byte at a time" : "loader fed in pieces", pixbuf, error, image, 1);
        g_clear_object(&pixbuf);
        g_clear_error(&error);
    }
    tga_free(image);
    g_free(bytes);
}

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: pixbuf_feed FILE...\n");
        return 100;
    }
    int failed = 0;
    for (int i = 1; i < argc; ++i) {
        const int before = faults;
        try_file(argv[i]);
        if (faults != before) ++failed;
    }
    return failed > 100 ? 100 : failed;
}
