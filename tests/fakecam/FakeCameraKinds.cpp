// The kinds of fake camera and how the environment chooses them.

#include "FakeCamera.h"
#include "FakeCameraPicture.h"
#include "FakeCameraSession.h"

#include <gst/video/video.h>

#include <array>
#include <cstdlib>
#include <string>

namespace fakecam {
namespace {

// Turns environment variables into typed settings, and a camera kind into the caps that describe
// what it can give. One table serves the name lookup in both directions, so a kind missing from it
// can be neither asked for nor named. Unusable values never stop the program: an unknown camera
// name is skipped, and a bad frame count or damage name falls back to its default. The variables
// are read afresh on each call, with nothing cached here.
struct KindEntry {
    Kind kind;
    std::string_view name;
};
constexpr std::array<KindEntry, 7> kKinds = {{
    {Kind::Halves, "halves"},
    {Kind::Page, "page"},
    {Kind::NoProps, "noprops"},
    {Kind::Unplug, "unplug"},
    {Kind::Qvga, "qvga"},
    {Kind::Pages, "pages"},
    {Kind::Docam, "docam"},
}};

// Formats a USB camera commonly gives first, so that the conversion after it has work to do.
constexpr const char* kFormats = "{ YUY2, I420, BGRx, RGB }";
constexpr int kSmallRate = 30;
constexpr int kMaxRate = 30;

// What an 8-megapixel USB 2 document camera offers: its full size and the large ones only
// as JPEG frames, raw frames only where the bus can carry them.
struct Mode {
    const char* media;
    int width, height, rate;
};
// NewKindCaps joins these in order, and GStreamer takes earlier caps structures as preferred, so
// moving a row can change what gets negotiated.
constexpr std::array<Mode, 7> kDocamModes = {{
    {"video/x-raw, format=(string)YUY2", 1280, 720, 10},
    {"video/x-raw, format=(string)YUY2", 640, 480, 30},
    {"image/jpeg", 3264, 2448, 15},
    {"image/jpeg", 2592, 1944, 15},
    {"image/jpeg", 1920, 1080, 30},
    {"image/jpeg", 1280, 960, 30},
    {"image/jpeg", 640, 480, 30},
}};

// `rate` goes in as it stands and must bring its own "(fraction)", which lets one helper write
// both a fixed rate and a range.
std::string RawCaps(int width, int height, const std::string& rate)
{
    return std::string("video/x-raw, format=(string)") + kFormats + ", width=(int)" + std::to_string(width) +
           ", height=(int)" + std::to_string(height) +
           ", pixel-aspect-ratio=(fraction)1/1, framerate=" + rate;
}

std::string ModeCaps(const Mode& mode)
{
    return std::string(mode.media) + ", width=(int)" + std::to_string(mode.width) + ", height=(int)" +
           std::to_string(mode.height) + ", pixel-aspect-ratio=(fraction)1/1, framerate=(fraction)" +
           std::to_string(mode.rate) + "/1";
}

// The match is exact: "TRUE" or " 1" counts as false, as does an unset variable.
bool IsTrue(const char* value)
{
    return value != nullptr && (std::string_view(value) == "1" || std::string_view(value) == "true" ||
                                std::string_view(value) == "yes");
}

std::string_view Trimmed(std::string_view s)
{
    const auto first = s.find_first_not_of(" \t");
    // A blank string has to leave here, since substr throws when it starts at npos.
    if (first == std::string_view::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

}  // namespace

std::string_view KindName(Kind kind)
{
    for (const KindEntry& entry : kKinds)
        if (entry.kind == kind)
            return entry.name;
    return {};
}

std::optional<Kind> KindFromName(std::string_view name)
{
    for (const KindEntry& entry : kKinds)
        if (entry.name == name)
            return entry.kind;
    return std::nullopt;
}

std::vector<Kind> ConfiguredKinds()
{
    const char* value = std::getenv("SCANNER_FAKE_CAMERAS");
    if (value == nullptr)
        return {Kind::Halves};
    std::vector<Kind> kinds;
    std::string_view rest(value);
    while (!rest.empty()) {
        const auto comma = rest.find(',');
        const std::string_view name = Trimmed(rest.substr(0, comma));
        // From "page, docam" the first pass takes "page" and leaves " docam"; the second finds no
        // comma and empties `rest`, which ends the loop.
        rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
        if (name.empty() || name == "none")
            continue;
        // Repeats are kept, so "page,page" gives two entries.
        if (const auto kind = KindFromName(name))
            kinds.push_back(*kind);
        else
            GST_WARNING("SCANNER_FAKE_CAMERAS names no camera kind \"%.*s\"", int(name.size()), name.data());
    }
    return kinds;
}

int ConfiguredUnplugFrames()
{
    const char* value = std::getenv("SCANNER_FAKE_UNPLUG_FRAMES");
    // Without the empty check, strtol would read "" as a complete 0, and the camera would get no
    // frames instead of the default.
    if (value == nullptr || *value == '\0')
        return kDefaultUnplugFrames;
    char* end = nullptr;
    const long frames = std::strtol(value, &end, 10);
    // The whole text must be a number: "12x" stops at the x and gives the default, as does -1,
    // while 0 is accepted.
    return *end == '\0' && frames >= 0 && frames <= G_MAXINT ? int(frames) : kDefaultUnplugFrames;
}

bool ConfiguredWithoutHuffmanTables()
{
    return IsTrue(std::getenv("SCANNER_FAKE_NO_HUFFMAN_TABLES"));
}

Damage ConfiguredDamage()
{
    const char* value = std::getenv("SCANNER_FAKE_DAMAGED_FRAMES");
    // Unset becomes "", which means no damage, so the warning below is reached only with a
    // non-null `value`.
    const std::optional<Damage> damage = DamageFromName(value ? value : "");
    if (!damage)
        GST_WARNING("SCANNER_FAKE_DAMAGED_FRAMES names no damage \"%s\"", value);
    return damage.value_or(Damage::None);
}

GstCaps* NewKindCaps(Kind kind)
{
    std::string caps;
    if (kind == Kind::Qvga) {
        caps = RawCaps(kSmallWidth, kSmallHeight, "(fraction)" + std::to_string(kSmallRate) + "/1");
    } else if (kind == Kind::Docam) {
        for (const Mode& mode : kDocamModes)
            caps += (caps.empty() ? "" : "; ") + ModeCaps(mode);
    } else {
        // The session camera also gives larger frames, the first size staying the default.
        const std::string rates = "(fraction)[ 1/1, " + std::to_string(kMaxRate) + "/1 ]";
        // Kinds other than Pages stop after the first size.
        for (const auto& [width, height] : kSessionSizes) {
            caps += (caps.empty() ? "" : "; ") + RawCaps(width, height, rates);
            if (kind != Kind::Pages)
                break;
        }
    }
    // The caller owns the returned caps and must unref them.
    return gst_caps_from_string(caps.c_str());
}

}  // namespace fakecam
