// Module read_image: 2D image files read through the kit's image-format libraries; the format codes and names
// that image writing shares.
#pragma once

#include "om.h"

// Names of a readable format's library and of its open, close, width, height and pixel functions.
struct KimageReadLib {
    const char* lib;
    const char* open;
    const char* close;
    const char* width;
    const char* height;
    const char* pixels;
};

int KZread_image_update(OMobj_id obj, unsigned event_mask, int seq_num);
// Format code of a file from its first eight bytes (1 AVSX .. 9 PNG, 10-13 recognised but unreadable); -1 when it
// cannot be opened, -2 when it is not recognised.
int KZfunc_read_image_type(const char* path);
// The code's name into buf (at least 32 bytes): 1 for codes 1 to 13, 0 with "<unknown>" for any other.
int KZfunc_read_image_typename(int code, char* buf);
int KZfunc_read_image_clear(OMobj_id out);
int KZfunc_read_image_setfield(int width, int height, unsigned char** data, OMobj_id out);
int KZfunc_read_image_load(const KimageReadLib* lib, const char* path, int flip, OMobj_id out, int* width,
                           int* height);
int KZfunc_read_image_release(const char* message, unsigned char* data, void (*close)(void*), void* handle,
                              void* library);
void KZfunc_read_image_error(const char* message);
