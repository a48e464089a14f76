// The screenshots kept as artifacts: compressed fast, since they are looked at, not shipped.
#include "png_out.h"

#include <png.h>
#include <setjmp.h>

// Returns 1 after the whole image is written and 0 when libpng cannot start or reports an error.
int write_png(FILE* file, const unsigned char* rgb, int width, int height) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
  if (png == NULL) return 0;
  png_infop info = png_create_info_struct(png);
  // libpng jumps back here on any later write error, so both structs are freed before returning 0.
  if (info == NULL || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return 0;
  }
  png_init_io(png, file);
  // Level 1 is zlib's fastest compression.
  png_set_compression_level(png, 1);
  png_set_IHDR(png, info, (png_uint_32)width, (png_uint_32)height, 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Rows are packed with no padding; the size_t cast keeps the offset from overflowing int.
  for (int row = 0; row < height; ++row) png_write_row(png, rgb + (size_t)row * width * 3);
  png_write_end(png, NULL);
  png_destroy_write_struct(&png, &info);
  return 1;
}
