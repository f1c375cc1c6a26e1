// Pictures for plug-ins: BMP and JPEG files, looked up first among the
// pictures embedded in the current sequence file, then on disk.
#pragma once

#include <cstdint>

class PictureSource;

// The host's LoadImageProc: fills dest (width x height words, or bytes with
// flag 1) and returns 1, -2 (not decoded) or -3 (file not opened).
int32_t LoadImage(uint32_t* dest, int32_t width, int32_t height, const char* fileName,
                  int32_t flags);

// The host's ImageFilterProc: writes "Images|*.BMP;*.JPG" and its NUL.
char* ImageFilter(char* buffer);

// LoadImage keeps the pictures it made (see picture_cache.h) and checks the
// file behind each before it hands it out again; this drops those of that
// name at once, for a caller that knows a picture changed.
void PictureChanged(const char* fileName);

// The embedded pictures LoadImage searches first; may be null. Set before
// every plug-in instance is prepared.
void SetCurrentPictureSource(PictureSource* source);
PictureSource* CurrentPictureSource();
