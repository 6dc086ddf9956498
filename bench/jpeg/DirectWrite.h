#pragma once
// The baseline the writer is measured against: libjpeg driven directly over pixels that
// are already packed, top-down and red-green-blue, with the writer's settings.

#include <QtGlobal>

// Returns false if the file can't be opened. Library errors end the process (the library's
// default handler), which a benchmark may accept.
bool WriteRgbDirectly(const char* fileName, const unsigned char* rgbRows, quint32 width, quint32 height,
                      int quality);
