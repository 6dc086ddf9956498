#pragma once
// Writes one uncompressed 24-bit camera frame as a baseline JPEG file through libjpeg.
//
// Runs on whichever thread delivers frames (the camera's streaming thread). Everything a
// write needs lives inside the call; between calls the object holds only the text of the
// last failure, so one object must not be used by two threads at once.

#include <QString>
#include <QtGlobal>

struct jpeg_common_struct;  // libjpeg's common object header; only its pointer is passed

class JpegFile {
public:
    JpegFile();
    virtual ~JpegFile();

    // `frame` is laid out like a bottom-up 24-bit bitmap: the first row in memory is the
    // bottom of the picture, pixels are blue-green-red, and each row is padded to a multiple
    // of four bytes. `colour` non-zero writes colour, 0 writes greyscale. The caller keeps
    // the frame. Returns 1 when the file was written, 0 otherwise.
    int WriteFrame(const QString& path, const unsigned char* frame, int colour, int quality, quint32 width,
                   quint32 height);

    // `rows` is packed and top-down: `height` rows of exactly `width` × 3 bytes, red-green-blue.
    int WriteRgbRows(const QString& path, const unsigned char* rows, quint32 width, quint32 height,
                     int colour, int quality);

    // A packed copy of `height` rows of `width` three-byte pixels taken `stride` bytes apart,
    // owned by the caller and released with FreeBuffer; null without a source, when the
    // stride is shorter than a row, or when the copy can't be allocated.
    static unsigned char* PackRows(const unsigned char* source, quint32 width, quint32 stride,
                                   quint32 height);
    // Turns `height` rows of `rowBytes` bytes upside down in place. Returns 1, or 0 (buffer
    // untouched) without a buffer or without memory for the two temporary rows.
    static int FlipRows(unsigned char* buffer, quint32 rowBytes, quint32 height);
    // Exchanges the first and third byte of every packed pixel in place. Returns 0 without
    // a buffer, else 1.
    static int SwapRedBlue(unsigned char* buffer, quint32 width, quint32 height);
    static void FreeBuffer(unsigned char* buffer);

    // libjpeg's error_exit and output_message, installed for every write: each shows the
    // library's own message text in a box owned by the active window (off the GUI thread the
    // box is shown on the GUI thread and the caller waits). FatalErrorExit then returns
    // into the running write, which fails.
    [[noreturn]] static void FatalErrorExit(jpeg_common_struct* library);
    static void ShowLibraryMessage(jpeg_common_struct* library);

    // Whether the last write, when it failed, already showed the library's own box (a
    // fatal error); other failures are the caller's to tell.
    bool FailureShown() const { return m_bFailureShown; }

    // Text of the last recorded failure; "No Error" until one happens. Only the failures
    // that have a text of their own set it, and a successful write leaves it as it was.
    QString m_strLastError;

private:
    bool m_bFailureShown = false;
};
