/*
 * Walks a JPEG's markers with a small state machine, without decoding anything. Feed hands Step
 * the rest of the data until it runs out or the answer is settled; Step moves m_state on and
 * returns where to continue. Since the state, the bytes left of a segment and the scan count are
 * members, a marker or a length may be split between two calls of Feed. ExamineJpeg runs one
 * finder over a whole array.
 */
#include "library/JpegCompleteness.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr quint8 kMarkerPrefix = 0xFF;
constexpr quint8 kStartOfImage = 0xD8;
constexpr quint8 kEndOfImage = 0xD9;
constexpr quint8 kStartOfScan = 0xDA;
constexpr quint8 kStuffedZero = 0x00;  // FF 00 in compressed data stands for the byte FF
constexpr quint8 kTemporary = 0x01;
constexpr quint8 kFirstRestart = 0xD0;
constexpr quint8 kLastRestart = 0xD7;
constexpr quint32 kLengthFieldSize = 2;  // a segment's length counts its own two bytes

// Markers that stand alone, without a length and a body.
bool IsStandalone(quint8 code)
{
    return code == kTemporary || (code >= kFirstRestart && code <= kLastRestart) || code == kStartOfImage;
}

bool IsRestart(quint8 code)
{
    return code >= kFirstRestart && code <= kLastRestart;
}

}  // namespace

void CJpegEndFinder::Feed(const char* data, qsizetype size)
{
    const char* end = data + size;
    while (data != end && !Finished())
        data = Step(data, end);
}

// Consumes at least one byte and returns where the rest begins.
const char* CJpegEndFinder::PastNextPrefix(const char* data, const char* end, EState then)
{
    const void* prefix = std::memchr(data, kMarkerPrefix, end - data);
    // The state stays as it is, so the next Feed goes on searching from its first byte.
    if (!prefix)
        return end;
    m_state = then;
    return static_cast<const char*>(prefix) + 1;
}

const char* CJpegEndFinder::Step(const char* data, const char* end)
{
    const auto byte = static_cast<quint8>(*data);
    switch (m_state) {
        case EState::StartFF:
            m_state = byte == kMarkerPrefix ? EState::StartSOI : EState::Broken;
            return data + 1;
        case EState::StartSOI:
            m_state = byte == kStartOfImage ? EState::BetweenSegments : EState::Broken;
            return data + 1;
        case EState::BetweenSegments:
            // Stray bytes before a marker are skipped, as the decoder itself does.
            return PastNextPrefix(data, end, EState::MarkerCode);
        case EState::MarkerCode:
            // A repeated FF is fill: the state stays and the next byte is tried as the code.
            if (byte != kMarkerPrefix)
                TakeMarker(byte);
            return data + 1;
        case EState::LengthHigh:
            m_segmentBytesLeft = quint32(byte) << 8;
            m_state = EState::LengthLow;
            return data + 1;
        case EState::LengthLow:
            m_segmentBytesLeft |= byte;
            // A length of 0 or 1 can't cover its own field, and the unsigned subtraction below
            // would wrap. The bytes 00 10 give 16, so 14 body bytes remain.
            if (m_segmentBytesLeft < kLengthFieldSize) {
                m_state = EState::Broken;
                return data + 1;
            }
            m_segmentBytesLeft -= kLengthFieldSize;
            m_state = EState::SegmentBody;
            if (m_segmentBytesLeft == 0)
                EndSegment();
            return data + 1;
        case EState::SegmentBody: {
            // The body may reach past this buffer; what is left of it is carried over to the next
            // call.
            const auto skipped = std::min<qsizetype>(m_segmentBytesLeft, end - data);
            m_segmentBytesLeft -= quint32(skipped);
            if (m_segmentBytesLeft == 0)
                EndSegment();
            return data + skipped;
        }
        case EState::EntropyData:
            return PastNextPrefix(data, end, EState::EntropyFF);
        case EState::EntropyFF:
            // Stuffing and restart markers belong to the scan; another code ends it, and a further
            // FF waits for the byte after it.
            if (byte == kStuffedZero || IsRestart(byte))
                m_state = EState::EntropyData;
            else if (byte != kMarkerPrefix)
                TakeMarker(byte);
            return data + 1;
        case EState::Ended:
        case EState::Broken:
            break;
    }
    return end;
}

void CJpegEndFinder::TakeMarker(quint8 code)
{
    if (code == kEndOfImage)
        m_state = EState::Ended;
    else if (IsStandalone(code))
        m_state = EState::BetweenSegments;
    else {
        // Remembered until EndSegment: a scan header is skipped by its length like other segments,
        // but compressed data without a length follows it.
        m_segmentIsScan = code == kStartOfScan;
        m_scanCount += m_segmentIsScan ? 1 : 0;
        m_state = EState::LengthHigh;
    }
}

void CJpegEndFinder::EndSegment()
{
    m_state = m_segmentIsScan ? EState::EntropyData : EState::BetweenSegments;
}

bool IsCompleteJpeg(const QByteArray& bytes)
{
    return ExamineJpeg(bytes).complete;
}

JpegStructure ExamineJpeg(const QByteArray& bytes)
{
    CJpegEndFinder finder;
    // Empty input leaves the finder in its first state: not complete, 0 scans.
    finder.Feed(bytes.constData(), bytes.size());
    return {finder.FoundEnd(), finder.ScanCount()};
}
