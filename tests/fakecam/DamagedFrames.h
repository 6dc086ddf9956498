// Damaged JPEG frames, as real cameras send them now and then (often the first after a
// start): libjpeg decodes them only with a warning, the missing part grey. Shared by the
// fake camera, which sends them when asked, and by the tests that feed them directly.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace fakecam {

enum class Damage {
    None,
    Cut,      // the frame ends early: "Premature end of JPEG file"
    Corrupt,  // a stray marker in the picture's data: "Corrupt JPEG data: premature end of data segment"
};

// With damage asked for, every frame is damaged but each one of this many: the first
// frames and most others, so a still taken at any frame would most often be a damaged one.
inline constexpr unsigned kCleanFrameEvery = 4;

inline bool IsDamagedFrame(Damage damage, unsigned long long frame)
{
    return damage != Damage::None && frame % kCleanFrameEvery != kCleanFrameEvery - 1;
}

// Names as SCANNER_FAKE_DAMAGED_FRAMES and the element's "damaged-frames" property write them.
inline std::optional<Damage> DamageFromName(std::string_view name)
{
    if (name.empty() || name == "none")
        return Damage::None;
    if (name == "cut")
        return Damage::Cut;
    if (name == "corrupt")
        return Damage::Corrupt;
    return std::nullopt;
}

inline std::string_view DamageName(Damage damage)
{
    return damage == Damage::Cut ? "cut" : damage == Damage::Corrupt ? "corrupt" : "none";
}

// `jpeg` damaged as asked: cut to three fifths of its length, or with a restart marker put
// into the middle of its entropy-coded data, where no restart interval was announced.
inline std::vector<unsigned char> DamagedJpeg(const unsigned char* jpeg, std::size_t length, Damage damage)
{
    std::vector<unsigned char> frame(jpeg, jpeg + length);
    if (damage == Damage::Cut) {
        frame.resize(length * 3 / 5);
        return frame;
    }
    if (damage != Damage::Corrupt)
        return frame;
    // The scan's data starts after the start-of-scan segment (FF DA and its length).
    std::size_t scan = 2;
    while (scan + 4 <= length && frame[scan] == 0xFF && frame[scan + 1] != 0xDA)
        scan += 2 + (std::size_t(frame[scan + 2]) << 8 | frame[scan + 3]);
    if (scan + 4 > length)
        return frame;
    scan += 2 + (std::size_t(frame[scan + 2]) << 8 | frame[scan + 3]);
    std::size_t middle = scan + (length - scan) / 2;
    // Not right after an FF of the data, whose stuffed zero the marker would replace.
    while (middle > scan && frame[middle - 1] == 0xFF)
        --middle;
    if (middle + 2 < length) {
        frame[middle] = 0xFF;
        frame[middle + 1] = 0xD3;
    }
    return frame;
}

}  // namespace fakecam
