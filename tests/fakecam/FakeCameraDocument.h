// What the `docam` camera shows: an A4 page of dense 10.5-point text lying on a desk, the
// page as high as the frame less a strip of desk above and below it. The page is drawn at
// build time at the camera's full size; every smaller frame is the same scene scaled down,
// and a wider frame shows more desk at the sides. Shared by the plugin, its build step and
// the tests that read what came through.
#pragma once

#include "FakeCameraPicture.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace fakecam {

// The camera's largest frame, at which the page is drawn pixel for pixel.
constexpr int kDocamFullWidth = 3264;
constexpr int kDocamFullHeight = 2448;

// A4 in millimetres, and how much of the frame's height the page takes.
constexpr double kA4WidthMm = 210.0;
constexpr double kA4HeightMm = 297.0;
constexpr double kDocumentFill = 0.96;

// The page's size in a frame of the given height, in pixels (the page of the full-size
// frame is the picture drawn at build time).
constexpr int DocumentPageHeight(int frameHeight)
{
    return int(frameHeight * kDocumentFill + 0.5);
}
constexpr int DocumentPageWidth(int frameHeight)
{
    return int(DocumentPageHeight(frameHeight) * kA4WidthMm / kA4HeightMm + 0.5);
}
constexpr int kDocumentWidth = DocumentPageWidth(kDocamFullHeight);
constexpr int kDocumentHeight = DocumentPageHeight(kDocamFullHeight);

// 10.5 points at the page's scale, and the lines' pitch: single-spaced, as dense as print.
constexpr double kDocumentPoints = 10.5;
constexpr double kMmPerPoint = 25.4 / 72.0;
constexpr double kDocumentTextPixels = kDocumentPoints * kMmPerPoint * kDocumentHeight / kA4HeightMm;
constexpr double kDocumentLinePitch = 1.2;
constexpr double kDocumentSideMarginMm = 15.0;

// The page's lines, top to bottom: English first, a blank line, then Simplified Chinese.
constexpr std::array<std::string_view, 30> kDocumentEnglish = {
    "A document camera looks down at the desk and takes a picture of the page below it.",
    "The page lies flat under the lamp, and the camera sends its frames over the cable.",
    "Each frame is a compressed picture, so the cable can carry the full size at once.",
    "When the user presses the button, the program writes the frame to a still on disk.",
    "The text on the page is then read by a recognition program, line after line.",
    "A page of ordinary print holds about forty lines of text in a common type size.",
    "Small letters need many pixels, or the reader mistakes one letter for another.",
    "At the full size of the sensor, every letter on the sheet is sharp and clear.",
    "The live picture on the screen is smaller, since the window shows only a part.",
    "Decoding a large frame takes time, so the preview decodes it at a smaller scale.",
    "Only the frame that becomes a still is decoded at its own size, once and whole.",
    "Many cameras leave out the tables that tell the decoder how the data is packed.",
    "A careful reader puts the standard tables back before it decodes such a frame.",
    "The capture folder keeps every still under a name made from the date and time.",
    "Pictures of the current run appear in a strip of small images along the window.",
    "Any picture in the strip can be turned a quarter turn or exported as a copy.",
    "The searchable document keeps each picture as a page with its text behind it.",
    "Words found on the page can be searched, selected and copied into a letter.",
    "Good light from above keeps shadows away from the edges of the printed sheet.",
    "A hand that moves across the page is ignored until the page lies still again.",
    "Then the program takes one still of the new page and waits for the next one.",
    "Settings such as the chosen camera and its frame size are kept for next time.",
    "If the camera is unplugged, the window says so and stays ready for the user.",
    "The window can be moved, closed and opened again without losing any picture.",
    "Every still is written to a temporary file first and renamed when it is whole.",
    "A reader of the finished file never meets half a picture or a broken page.",
    "The program speaks Chinese to the user and reads English and Chinese text.",
    "Tests run the whole program against fake cameras that show a printed page.",
    "Each fake camera sends the same picture again and again at its own frame rate.",
    "This sentence ends the English part of the page, and the Chinese part follows.",
};
constexpr std::array<std::string_view, 30> kDocumentChinese = {
    "文档摄像头从桌子上方向下拍摄，把放在下面的纸张变成一张清晰的图片。",
    "纸张平放在台灯下面，摄像头通过数据线把每一帧画面送到电脑上。",
    "每一帧都是压缩过的图片，所以数据线也能及时传送最大的尺寸。",
    "用户按下拍照按钮以后，程序就把当前的画面写成磁盘上的一张照片。",
    "然后由文字识别程序一行一行地读出纸上的文字，并显示在窗口里。",
    "一页普通的印刷文件，用常见的字号大约可以排下四十行文字。",
    "小字需要足够多的像素，否则识别程序会把一个字认成另一个字。",
    "使用传感器的全部分辨率时，纸上的每一个字都清楚而且锐利。",
    "屏幕上的实时画面比较小，因为窗口只显示整张图片的一部分。",
    "解码一张大图片需要时间，所以预览时只按较小的比例进行解码。",
    "只有成为照片的那一帧，才会按原来的尺寸完整地解码一次。",
    "很多摄像头省略了哈夫曼表，这些表告诉解码器数据是怎样编码的。",
    "细心的读取程序会先补上标准的表，然后再对这样的画面进行解码。",
    "拍摄文件夹按照日期和时间给每一张照片起一个不会重复的名字。",
    "本次拍摄的图片排在窗口下方，以小图的形式一张接一张地显示。",
    "列表中的任何一张图片都可以旋转九十度，也可以导出一份副本。",
    "可搜索的文档把每一张图片作为一页，并把识别出的文字放在后面。",
    "页面上找到的词语可以被搜索、选中，并复制到别的文件里面去。",
    "从上方照下来的光线充足，纸张边缘就不会留下明显的阴影。",
    "手从纸上移过去的时候，程序不会拍照，直到纸张重新静止下来。",
    "这时程序为新放上的一页拍一张照片，然后等待下一页纸的到来。",
    "选中的摄像头和它的分辨率都会被记下来，下次启动时继续使用。",
    "如果摄像头被拔掉，窗口会告诉用户，并且仍然可以正常使用。",
    "窗口可以移动、关闭以后再打开，已经拍好的图片一张也不会丢失。",
    "每一张照片都先写到临时文件里，写完整以后才改成正式的名字。",
    "打开完成的文件时，永远不会看到半张图片或者损坏的页面。",
    "程序用中文和用户交流，能够识别英文和简体中文的文字内容。",
    "测试时整个程序连接到模拟的摄像头上，画面是一张印好的文件。",
    "每一个模拟摄像头都按照自己的帧率，反复送出同一张图片。",
    "这一句是本页中文部分的最后一行，感谢您耐心地读到这里。",
};

// The desk around the page, a little lighter towards the lamp at the top.
constexpr Rgb kDocumentDesk{92, 80, 68};
constexpr double kDocumentDeskLight = 0.12;

// Where the page lies in a frame: centred both ways.
struct DocumentPlace {
    int left, top, width, height;
};
constexpr DocumentPlace DocumentPlaceIn(int frameWidth, int frameHeight)
{
    const int width = DocumentPageWidth(frameHeight), height = DocumentPageHeight(frameHeight);
    return {(frameWidth - width) / 2, (frameHeight - height) / 2, width, height};
}

// Reads the page as drawn at build time: packed RGB, kDocumentWidth × kDocumentHeight, top
// row first. False when it is missing or short.
bool ReadDocumentPicture(std::vector<std::uint8_t>& rgb);

}  // namespace fakecam
