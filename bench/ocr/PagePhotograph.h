#pragma once
// A printed page as an 8 MP document camera photographs it: the sheet on a desk, seen at a
// slant (perspective), lit by a lamp that falls off towards the sheet's far side, a little
// out of focus, with sensor noise, stored as JPEG.

#include <QByteArray>
#include <QImage>

struct CPhotoLook {
    quint32 seed = 1;
    double slant = 0.03;     // the corners' shift, a share of the sheet's size
    double falloff = 0.35;   // the light lost at the far corner
    double blurSigma = 1.4;  // pixels
    double noiseSigma = 5;   // grey levels
    int jpegQuality = 80;
};

// `sheet`: the page drawn about as many pixels high as it takes in the photograph.
QByteArray PhotographSheet(const QImage& sheet, const CPhotoLook& look);
