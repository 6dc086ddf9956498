#pragma once
// The black-and-white image that the recognition program reads.

#include <QString>

enum class RecognitionImageResult {
    Written,
    PictureUnreadable,  // the picture could not be loaded as an image
    NotWritten,         // the image could not be written
};

// Loads `picture` as an 8-bit grey image, makes every byte above 128 white (255) and every
// other one black (0), and writes it to `tempImage`, whose extension decides the format.
// Whatever lay at `tempImage` before is removed first, so a picture that can't be loaded
// or an image that can't be written never leaves an earlier run's image to be read.
RecognitionImageResult MakeRecognitionImage(const QString& picture, const QString& tempImage);
