#pragma once
// A JPEG file cut short (a still announced while its writer is not done yet) still decodes
// without an error: the decoder fills the missing rows with grey. To tell such a file
// apart, its marker structure is walked to see whether the end-of-image marker comes
// before the data runs out. Segments are skipped by their length, so an embedded preview
// with its own end marker does not count, and bytes after the end (as some cameras append)
// are ignored.

#include <QByteArray>
#include <QtGlobal>

class CJpegEndFinder {
public:
    // Takes the next bytes of the stream; any split of the stream gives the same answer.
    void Feed(const char* data, qsizetype size);
    // True once the end-of-image marker has been seen.
    bool FoundEnd() const { return m_state == EState::Ended; }
    // True when nothing more can change the answer.
    bool Finished() const { return m_state == EState::Ended || m_state == EState::Broken; }
    // Scans begun so far (start-of-scan markers outside skipped segments).
    int ScanCount() const { return m_scanCount; }

private:
    enum class EState {
        StartFF,
        StartSOI,         // the first two bytes, FF D8
        BetweenSegments,  // looking for the FF of the next marker
        MarkerCode,       // after FF, possibly more fill bytes FF
        LengthHigh,
        LengthLow,
        SegmentBody,  // skipping a segment by its length
        EntropyData,  // compressed data of a scan, up to the next marker
        EntropyFF,    // an FF inside it: stuffing, restart or a marker
        Ended,
        Broken,
    };

    const char* Step(const char* data, const char* end);
    // Past the next marker prefix (0xFF) in the state `then`; the end when there is none.
    const char* PastNextPrefix(const char* data, const char* end, EState then);
    void TakeMarker(quint8 code);
    void EndSegment();

    EState m_state = EState::StartFF;
    bool m_segmentIsScan = false;
    quint32 m_segmentBytesLeft = 0;
    int m_scanCount = 0;
};

// False when the bytes end before their end-of-image marker.
bool IsCompleteJpeg(const QByteArray& bytes);

struct JpegStructure {
    bool complete = false;
    int scans = 0;
};

// One walk over the bytes: whether they are complete, and how many scans they hold.
JpegStructure ExamineJpeg(const QByteArray& bytes);
