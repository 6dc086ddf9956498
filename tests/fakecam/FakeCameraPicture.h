// What the fake cameras show, for the plugin that draws it and for the tests that look at
// what came through a pipeline.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace fakecam {

struct Rgb {
    std::uint8_t r, g, b;
    friend constexpr bool operator==(const Rgb&, const Rgb&) = default;
};

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kSmallWidth = 320;  // the camera that cannot give the full size
constexpr int kSmallHeight = 240;

// Four flat quadrants whose halves differ both ways, so a flip or a swap of red and blue
// shows in any corner.
constexpr Rgb kTopLeft{220, 40, 40};
constexpr Rgb kTopRight{40, 200, 40};
constexpr Rgb kBottomLeft{40, 40, 220};
constexpr Rgb kBottomRight{230, 210, 40};

// The colour at (x, y) of an upright picture of the given size, row 0 at the top.
constexpr Rgb HalvesAt(int x, int y, int width = kWidth, int height = kHeight)
{
    const bool right = x >= width / 2;
    if (y < height / 2)
        return right ? kTopRight : kTopLeft;
    return right ? kBottomRight : kBottomLeft;
}

// The printed page, line by line, top to bottom: English first, then Simplified Chinese.
constexpr std::array<std::string_view, 4> kPageEnglish = {
    "The quick brown fox jumps over the lazy dog.",
    "Please scan this page and keep it safe.",
    "Every picture is saved as a JPEG file.",
    "Hold the sheet flat under the lamp.",
};
constexpr std::array<std::string_view, 2> kPageChinese = {
    "数码扫描仪可以识别文字。",
    "请把文件放在镜头下面。",
};

// Words a reader of a still of the page must find.
constexpr std::array<std::string_view, 4> kPageEnglishKeyWords = {"quick", "brown", "scan", "picture"};
constexpr std::array<std::string_view, 3> kPageChineseKeyWords = {"扫描仪", "识别文字", "文件"};

// Ink and paper of the page; the light falls off towards the edges from these.
constexpr Rgb kInk{20, 20, 24};
constexpr Rgb kPaper{244, 240, 228};

}  // namespace fakecam
