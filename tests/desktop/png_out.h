// Writes 8-bit RGB pixels as a PNG.
#ifndef LUMARA_PNG_OUT_H
#define LUMARA_PNG_OUT_H

#include <stdio.h>

// Rows of WIDTH * 3 bytes, HEIGHT of them; false when writing fails.
int write_png(FILE* file, const unsigned char* rgb, int width, int height);

#endif
