// The loader module's parts, shared between its files: a decoded record made
// into a pixbuf, a refusal made into a GError, and the saver.

#ifndef TEXTUREN_DESKTOP_GDK_PIXBUF_LOADER_H
#define TEXTUREN_DESKTOP_GDK_PIXBUF_LOADER_H

#define GDK_PIXBUF_ENABLE_BACKEND
#include <gdk-pixbuf/gdk-pixbuf-io.h>

#include "texturen/tga.h"

#include <cstddef>

// The pixbuf of a decoded record (status TGA_OK): rows top first, as gdk-pixbuf
// lays them out; 8-bit grey as R = G = B. Takes over the record, which is freed
// (its pixel buffer may live on as the pixbuf's). Null, with `error` set, when
// the picture is empty or its pixbuf cannot be had.
GdkPixbuf* texturen_pixbuf_from_record(TgaImage* image, GError** error);

// The pixbuf of a decoder's record, or null with `error` set to the decoder's
// reason (or, for no record, to the want of memory). Takes over the record.
GdkPixbuf* texturen_pixbuf_of(TgaImage* image, GError** error);

// The bytes decoded into a pixbuf, or null with `error` set to the decoder's
// reason. `size` may be 0 (`data` then need not point anywhere).
GdkPixbuf* texturen_decode_pixbuf(const unsigned char* data, std::size_t size, GError** error);

// gdk-pixbuf's save and save-to-callback entries for "tga", and its question
// whether an option is one of theirs (save.cpp).
gboolean texturen_save(FILE* file, GdkPixbuf* pixbuf, gchar** keys, gchar** values, GError** error);
gboolean texturen_save_to_callback(GdkPixbufSaveFunc save_func, gpointer user_data, GdkPixbuf* pixbuf, gchar** keys,
                                   gchar** values, GError** error);
gboolean texturen_is_save_option_supported(const gchar* option_key);

// The incremental reader and the whole-file one (incremental.cpp, whole_file.cpp).
gpointer texturen_begin_load(GdkPixbufModuleSizeFunc size_func, GdkPixbufModulePreparedFunc prepared_func,
                             GdkPixbufModuleUpdatedFunc updated_func, gpointer user_data, GError** error);
gboolean texturen_load_increment(gpointer data, const guchar* buf, guint size, GError** error);
gboolean texturen_stop_load(gpointer data, GError** error);
GdkPixbuf* texturen_load(FILE* file, GError** error);

#endif
