// What the module claims, and its entries: the only two symbols it exports
// (module.map), which gdk-pixbuf looks up by name when it loads the module.
//
// TGA has no signature. A header's second and third bytes, the colour-map type
// and the image type, are what can be checked: a colour-mapped file (types 1, 9)
// has a map; the others (2, 3, 10, 11) have one or not. A file without a map
// whose colour-map fields are all zero, as writers leave them, is claimed with
// full confidence; one whose fields hold something only a little, so that a
// Windows cursor (00 00 02 00 and a non-zero count), which looks like an
// uncompressed true-colour TGA header, stays the icon loader's.

#include "loader.h"

namespace {

// Pattern bytes under a 'z' (zero) or 'x' (any) mask are placeholders.
GdkPixbufModulePattern signature[] = {
    {const_cast<gchar*>(" \x01\x01"), const_cast<gchar*>("x  "), 100},
    {const_cast<gchar*>(" \x01\x09"), const_cast<gchar*>("x  "), 100},
    {const_cast<gchar*>(" \x01\x02"), const_cast<gchar*>("x  "), 100},
    {const_cast<gchar*>(" \x01\x03"), const_cast<gchar*>("x  "), 100},
    {const_cast<gchar*>(" \x01\x0a"), const_cast<gchar*>("x  "), 100},
    {const_cast<gchar*>(" \x01\x0b"), const_cast<gchar*>("x  "), 100},
    {const_cast<gchar*>("  \x02     "), const_cast<gchar*>("xz zzzzz"), 100},
    {const_cast<gchar*>("  \x03     "), const_cast<gchar*>("xz zzzzz"), 100},
    {const_cast<gchar*>("  \x0a     "), const_cast<gchar*>("xz zzzzz"), 100},
    {const_cast<gchar*>("  \x0b     "), const_cast<gchar*>("xz zzzzz"), 100},
    {const_cast<gchar*>("  \x02"), const_cast<gchar*>("xz "), 50},
    {const_cast<gchar*>("  \x03"), const_cast<gchar*>("xz "), 50},
    {const_cast<gchar*>("  \x0a"), const_cast<gchar*>("xz "), 50},
    {const_cast<gchar*>("  \x0b"), const_cast<gchar*>("xz "), 50},
    {nullptr, nullptr, 0},
};

// image/x-tga is shared-mime-info's name; the others are its aliases, which a
// program may ask for by name.
gchar* mime_types[] = {const_cast<gchar*>("image/x-tga"), const_cast<gchar*>("image/x-targa"),
                       const_cast<gchar*>("image/tga"), const_cast<gchar*>("image/targa"), nullptr};
gchar* extensions[] = {const_cast<gchar*>("tga"),
                       const_cast<gchar*>("targa"),
                       const_cast<gchar*>("icb"),
                       const_cast<gchar*>("vda"),
                       const_cast<gchar*>("vst"),
                       const_cast<gchar*>("tpic"),
                       nullptr};

}  // namespace

extern "C" {

G_MODULE_EXPORT void fill_vtable(GdkPixbufModule* module) {
    module->load = texturen_load;
    module->begin_load = texturen_begin_load;
    module->stop_load = texturen_stop_load;
    module->load_increment = texturen_load_increment;
    module->save = texturen_save;
    module->save_to_callback = texturen_save_to_callback;
    module->is_save_option_supported = texturen_is_save_option_supported;
}

G_MODULE_EXPORT void fill_info(GdkPixbufFormat* info) {
    info->name = const_cast<gchar*>("tga");
    info->signature = signature;
    info->domain = nullptr;  // the description is not translated
    info->description = const_cast<gchar*>("TGA (texturen)");
    info->mime_types = mime_types;
    info->extensions = extensions;
    // Writable: gdk-pixbuf drops a module that says so without a save entry.
    info->flags = GDK_PIXBUF_FORMAT_WRITABLE | GDK_PIXBUF_FORMAT_THREADSAFE;
    info->license = const_cast<gchar*>("MIT");
}
}
