#pragma once
// The module's entry that makes a photographed document look scanned.

extern "C" {

// Writes the scanned look of `height` rows of `width` three-byte pixels (`stride` bytes
// apart; any channel order) into `target`, of the same size, `targetStride` bytes apart:
// the paper even and white, the lamp's fall-off and shadows gone, the ink dark, colour
// marks in their own hue. Answers 1 when done in colour, 2 when done and the picture has
// no colour of its own (every pixel of the target then has three equal bytes), 0 when the
// arguments can't be used or the work could not be done.
int ScannerEnhanceDocument(const unsigned char* source, int width, int height, int stride,
                           unsigned char* target, int targetStride);

#define SCANNER_ENHANCE_DOCUMENT_SYMBOL "ScannerEnhanceDocument"
}

inline constexpr int kScannerEnhancedColour = 1;
inline constexpr int kScannerEnhancedGrey = 2;
