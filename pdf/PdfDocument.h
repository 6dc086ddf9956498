#pragma once
// The searchable PDF's file structure, built by the PDF writer module on qpdf: pages of one
// image each with an invisible text layer in the glyphless font, embedded once with its
// ToUnicode map.
// Image data is read from its file only while the document is written, so a long run
// holds no page's picture in memory.

#include "pdf/PageImage.h"

#include <QByteArray>
#include <QSizeF>

#include <atomic>
#include <memory>

class QIODevice;

// The name of the text layer's font in every page's resources.
inline constexpr char kTextFontName[] = "F1";

class CPdfDocument {
public:
    // `glyphlessFont`: the TrueType font of the text layer, embedded as it is.
    explicit CPdfDocument(const QByteArray& glyphlessFont);
    ~CPdfDocument();
    CPdfDocument(const CPdfDocument&) = delete;
    CPdfDocument& operator=(const CPdfDocument&) = delete;

    // False when the PDF writer module can't be loaded (or the document can't be begun):
    // nothing can then be written.
    bool IsReady() const;

    // Appends a page of `pageSize` points showing `image` over the whole page, then the
    // text-layer operators `text` (in kTextFontName).
    void AddPage(QSizeF pageSize, const CPageImage& image, const QByteArray& text);
    // Appends an empty page of `pageSize` points: the place of a picture that can't be read.
    void AddBlankPage(QSizeF pageSize);

    // Writes the whole file to `out`. False when the document isn't ready, a page could not
    // be added, an image file can't be read, `out` takes less than it is given, or `stop`
    // was raised meanwhile.
    bool Write(QIODevice& out, const std::atomic<bool>& stop);

private:
    struct CState;
    std::unique_ptr<CState> m_state;
};
