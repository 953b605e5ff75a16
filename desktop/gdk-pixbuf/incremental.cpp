// The incremental reader: gdk-pixbuf hands over the file in pieces of any size,
// down to one byte. The pieces are kept, the size is told as soon as the header
// is in, and the picture is decoded when the last piece is there (stop_load):
// a TGA 2.0 footer at the very end can still say that the alpha holds nothing,
// so no pixel is final before then. A file that ends early is the decoder's
// refusal, never half a picture.

#include "loader.h"

#include <cstdint>
#include <new>
#include <vector>

namespace {

struct Context {
    GdkPixbufModuleSizeFunc size_func;
    GdkPixbufModulePreparedFunc prepared_func;
    GdkPixbufModuleUpdatedFunc updated_func;
    gpointer user_data;
    std::vector<std::uint8_t> bytes;
    bool size_told = false;
    // The size callback answered 0 x 0: the caller wants the size alone (as
    // gdk_pixbuf_get_file_info does) and will close the loader soon.
    bool stopped = false;
};

// Tells the size and says whether the caller still wants the pixels.
bool tell_size(Context& context, int width, int height) {
    context.size_told = true;
    if (context.size_func) context.size_func(&width, &height, context.user_data);
    context.stopped = width == 0 || height == 0;
    if (context.stopped) std::vector<std::uint8_t>().swap(context.bytes);
    return !context.stopped;
}

// The header's size once the header is in; a size the decoder will refuse is not
// told (its refusal comes at the end, with the reason).
void tell_size_when_known(Context& context) {
    TgaInfo info;
    if (tga_info_memory(context.bytes.data(), context.bytes.size(), &info) != TGA_OK) return;
    context.size_told = true;
    if (info.width > 0 && info.height > 0 && info.width <= INT16_MAX && info.height <= INT16_MAX)
        tell_size(context, info.width, info.height);
}

}  // namespace

gpointer texturen_begin_load(GdkPixbufModuleSizeFunc size_func, GdkPixbufModulePreparedFunc prepared_func,
                             GdkPixbufModuleUpdatedFunc updated_func, gpointer user_data, GError** error) {
    auto* context = new (std::nothrow) Context{size_func, prepared_func, updated_func, user_data, {}};
    if (!context)
        g_set_error_literal(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY,
                            tga_status_text(TGA_ERR_MEMORY));
    return context;
}

gboolean texturen_load_increment(gpointer data, const guchar* buf, guint size, GError** error) {
    auto& context = *static_cast<Context*>(data);
    if (context.stopped || size == 0) return TRUE;
    try {
        context.bytes.insert(context.bytes.end(), buf, buf + size);
    } catch (const std::bad_alloc&) {
        g_set_error_literal(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY,
                            tga_status_text(TGA_ERR_MEMORY));
        return FALSE;
    }
    if (!context.size_told) tell_size_when_known(context);
    return TRUE;
}

gboolean texturen_stop_load(gpointer data, GError** error) {
    Context* context = static_cast<Context*>(data);
    gboolean done = TRUE;
    if (!context->stopped) {
        GdkPixbuf* pixbuf = texturen_decode_pixbuf(context->bytes.data(), context->bytes.size(), error);
        std::vector<std::uint8_t>().swap(context->bytes);
        const int width = pixbuf ? gdk_pixbuf_get_width(pixbuf) : 0;
        const int height = pixbuf ? gdk_pixbuf_get_height(pixbuf) : 0;
        if (!pixbuf) {
            done = FALSE;
        } else if (context->size_told || tell_size(*context, width, height)) {
            if (context->prepared_func) context->prepared_func(pixbuf, nullptr, context->user_data);
            if (context->updated_func) context->updated_func(pixbuf, 0, 0, width, height, context->user_data);
        }
        if (pixbuf) g_object_unref(pixbuf);
    }
    delete context;
    return done;
}
