// The kinds of fake camera and how the environment chooses them.

#include "FakeCamera.h"
#include "FakeCameraPicture.h"

#include <gst/video/video.h>

#include <array>
#include <cstdlib>
#include <string>

namespace fakecam {
namespace {

struct KindEntry {
    Kind kind;
    std::string_view name;
};
constexpr std::array<KindEntry, 6> kKinds = {{
    {Kind::Halves, "halves"},
    {Kind::Page, "page"},
    {Kind::NoProps, "noprops"},
    {Kind::Unplug, "unplug"},
    {Kind::Qvga, "qvga"},
    {Kind::Pages, "pages"},
}};

// Formats a USB camera commonly gives first, so that the conversion after it has work to do.
constexpr const char* kFormats = "{ YUY2, I420, BGRx, RGB }";
constexpr int kSmallRate = 30;
constexpr int kMaxRate = 30;

std::string_view Trimmed(std::string_view s)
{
    const auto first = s.find_first_not_of(" \t");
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
        rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
        if (name.empty() || name == "none")
            continue;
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
    if (value == nullptr || *value == '\0')
        return kDefaultUnplugFrames;
    char* end = nullptr;
    const long frames = std::strtol(value, &end, 10);
    return *end == '\0' && frames >= 0 && frames <= G_MAXINT ? int(frames) : kDefaultUnplugFrames;
}

GstCaps* NewKindCaps(Kind kind)
{
    const bool small = kind == Kind::Qvga;
    const std::string caps = std::string("video/x-raw, format=(string)") + kFormats + ", width=(int)" +
                             std::to_string(small ? kSmallWidth : kWidth) + ", height=(int)" +
                             std::to_string(small ? kSmallHeight : kHeight) +
                             ", pixel-aspect-ratio=(fraction)1/1, framerate=" +
                             (small ? "(fraction)" + std::to_string(kSmallRate) + "/1"
                                    : "(fraction)[ 1/1, " + std::to_string(kMaxRate) + "/1 ]");
    return gst_caps_from_string(caps.c_str());
}

}  // namespace fakecam
