#include "ScanLook.h"

#include "PaperLight.h"
#include "ThinAreas.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace pagedetector {

namespace {

// The paper is estimated on a copy of this many pixels on its longer side: the lamp's
// fall-off and a hand's shadow change over tens of pixels of it, print over a few.
constexpr int kWorkingSide = 512;
// The closing that takes the print away spans this share of the longer side: wider than
// a heading's strokes and a character of body text (about 4 mm on A4), narrower than the
// shadow's soft edge.
constexpr double kClosingShare = 0.03;
constexpr int kMedianSide = 5;
constexpr double kWiderClosing = 1.6;
constexpr double kBandStep = 0.03;
// A copy's pixel counts as coloured when its channels, each relative to its paper, differ
// by this much; a picture with fewer such pixels than kColourPixels is grey.
constexpr float kColourSpread = 0.15f;
constexpr int kColourPixels = 4;
// The statistics of paper and ink are taken on every kSampleStep-th pixel of every
// kSampleStep-th row.
constexpr int kSampleStep = 8;
// Relative to its paper, a pixel brighter than kPaperFloor is paper (or a light colour),
// darker than kInkCeiling ink.
constexpr float kPaperFloor = 0.6f;
constexpr float kPaperCeiling = 1.6f;
constexpr float kInkCeiling = 0.5f;
// The black point: the ink's median, within these bounds, and this when there is hardly
// any ink to measure.
constexpr float kLowestBlack = 0.08f;
constexpr float kHighestBlack = 0.35f;
constexpr float kUsualBlack = 0.2f;
constexpr double kLeastInkShare = 0.001;
// The white point lies this many of the paper's own noise deviations below its level: a
// lamp's fall-off multiplies the camera's noise where it divides the light, and a fixed
// white point would leave the paper grainy in deep shadow.
constexpr float kWhiteDeviations = 3.0f;
constexpr float kLeastToneRange = 0.25f;
constexpr float kQuartileToDeviation = 0.6745f;
// Colour weaker than the noise is taken away: this many deviations of it, plus what JPEG's
// halved chroma leaves along the strokes. The colour is taken from the mean of each 2 × 2
// square of pixels, as JPEG keeps it anyway, which has half the noise: a pen's thin line
// keeps its colour also in deep shadow, where the noise of one pixel would be taken for
// colour.
constexpr int kColourSide = 2;
constexpr float kChromaDeviations = 1.8f;
constexpr float kChromaFloor = 0.04f;
constexpr float kFullScale = 255.0f;
// Below this a level counts as none, for the ratios of colours.
constexpr float kLeastLevel = 1.0f / 1024;
// A pixel this much of a solid area is left out of the paper's and the ink's statistics.
constexpr float kSolidShare = 0.5f;
// The solid areas' map is softened by this much (in pixels of the working copy), so that
// the look passes from paper to area without a seam.
constexpr double kSolidSoftening = 1.0;

int OddAtLeastThree(double size)
{
    const int rounded = std::max(3, int(std::lround(size)));
    return rounded | 1;
}

cv::Mat WorkingCopy(const cv::Mat& picture)
{
    const int longer = std::max(picture.cols, picture.rows);
    if (longer <= kWorkingSide)
        return picture.clone();
    // A whole factor lets the averaging take its fast way.
    const int factor = (longer + kWorkingSide - 1) / kWorkingSide;
    cv::Mat small;
    const cv::Size size(picture.cols / factor, picture.rows / factor);
    cv::resize(picture(cv::Rect(0, 0, size.width * factor, size.height * factor)), small, size, 0, 0,
               cv::INTER_AREA);
    return small;
}

// The paper of a working copy: the print closed over, stray bright or dark specks taken
// out by a median, the solid areas left out and filled in from the paper around them
// (PaperLight.h), the blocks the closing leaves smoothed away. Grey levels as floats.
PaperLight PaperOfCopy(const cv::Mat& small)
{
    const int side = OddAtLeastThree(std::max(small.cols, small.rows) * kClosingShare);
    const cv::Mat shape = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(side, side));
    cv::Mat closed;
    cv::morphologyEx(small, closed, cv::MORPH_CLOSE, shape, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
    cv::medianBlur(closed, closed, kMedianSide);
    // A band just wider than the ellipse (a shaded table row) keeps a faint line down its
    // middle through the closing, a dip in the paper that would lighten it: a wider closing
    // takes such bands away where it makes the paper lighter by more than kBandStep. Only
    // the thin light areas are divided by that paper (MakeLook): elsewhere the wider
    // closing would also lighten the paper in a shadow's narrower parts.
    const int wider = OddAtLeastThree(side * kWiderClosing);
    cv::Mat widely;
    cv::morphologyEx(small, widely, cv::MORPH_CLOSE,
                     cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(wider, wider)), cv::Point(-1, -1),
                     1, cv::BORDER_REPLICATE);
    cv::medianBlur(widely, widely, kMedianSide);
    cv::Mat band;
    cv::Mat(widely > closed * (1.0 + kBandStep)).reshape(1, small.rows * small.cols).copyTo(band);
    cv::reduce(band, band, 1, cv::REDUCE_MAX);
    cv::Mat banded = closed.clone();
    widely.copyTo(banded, band.reshape(1, small.rows));
    PaperLight light = PaperLightOf(closed, banded);
    for (cv::Mat* paper : {&light.paper, &light.banded}) {
        cv::GaussianBlur(*paper, *paper, cv::Size(side, side), 0, 0, cv::BORDER_REPLICATE);
        cv::max(*paper, 1.0, *paper);
    }
    return light;
}

bool HasColour(const cv::Mat& small, const cv::Mat& paper)
{
    cv::Mat relative;
    small.convertTo(relative, CV_32F);
    cv::divide(relative, paper, relative);
    int coloured = 0;
    for (int y = 0; y < relative.rows; ++y) {
        const cv::Vec3f* row = relative.ptr<cv::Vec3f>(y);
        for (int x = 0; x < relative.cols; ++x) {
            const cv::Vec3f& p = row[x];
            const float spread = std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]});
            if (spread > kColourSpread && ++coloured >= kColourPixels)
                return true;
        }
    }
    return false;
}

// Planes of the working copy at the picture's size, a row at a time, read bilinearly as a
// resize would, so that no map of the picture's size is made.
class CopyRows {
public:
    CopyRows(std::vector<cv::Mat> planes, cv::Size size)
        : m_planes(std::move(planes)),
          m_width(std::size_t(size.width))
    {
        const cv::Size copy = m_planes.front().size();
        m_scaleY = double(copy.height) / size.height;
        const double scaleX = double(copy.width) / size.width;
        m_left.resize(m_width);
        m_right.resize(m_width);
        m_weight.resize(m_width);
        for (std::size_t x = 0; x < m_width; ++x) {
            const double at = std::clamp((double(x) + 0.5) * scaleX - 0.5, 0.0, double(copy.width - 1));
            m_left[x] = int(at);
            m_right[x] = std::min(m_left[x] + 1, copy.width - 1);
            m_weight[x] = float(at - m_left[x]);
        }
        m_row.resize(std::size_t(copy.width));
    }

    // Fills each plane's line with its values along row `y`.
    void Row(int y, float* const* lines)
    {
        const int rows = m_planes.front().rows;
        const double at = std::clamp((double(y) + 0.5) * m_scaleY - 0.5, 0.0, double(rows - 1));
        const int top = int(at);
        const int bottom = std::min(top + 1, rows - 1);
        const float down = float(at - top);
        for (std::size_t c = 0; c < m_planes.size(); ++c) {
            const float* upper = m_planes[c].ptr<float>(top);
            const float* lower = m_planes[c].ptr<float>(bottom);
            for (std::size_t x = 0; x < m_row.size(); ++x)
                m_row[x] = upper[x] + down * (lower[x] - upper[x]);
            float* line = lines[c];
            for (std::size_t x = 0; x < m_width; ++x) {
                const float left = m_row[std::size_t(m_left[x])];
                line[x] = left + m_weight[x] * (m_row[std::size_t(m_right[x])] - left);
            }
        }
    }

private:
    std::vector<cv::Mat> m_planes;
    std::size_t m_width;
    double m_scaleY = 1.0;
    std::vector<int> m_left;
    std::vector<int> m_right;
    std::vector<float> m_weight;
    std::vector<float> m_row;
};

// The inverse of the paper's level, a plane a channel.
CopyRows PaperInverse(const cv::Mat& paperOfCopy, cv::Size size)
{
    cv::Mat inverse;
    cv::divide(1.0, paperOfCopy, inverse);
    std::vector<cv::Mat> planes;
    cv::split(inverse, planes);
    return CopyRows(std::move(planes), size);
}

// What the tone curve needs: the paper's level relative to its estimate, the ink's, and
// the camera's noise in grey levels (as it was before any division).
struct Tones {
    float paper = 1.0f;
    float black = kUsualBlack;
    float noise = 0.0f;
};

float Quantile(std::vector<float>& values, double share)
{
    if (values.empty())
        return 0.0f;
    const auto at = values.begin() + std::ptrdiff_t(share * double(values.size() - 1));
    std::nth_element(values.begin(), at, values.end());
    return *at;
}

// The solid areas are neither paper nor ink: they are left out.
template <int Channels>
Tones MeasureTones(const cv::Mat& picture, CopyRows& paper, CopyRows& solid)
{
    std::vector<float> relative;
    std::vector<float> level;
    std::vector<float> ink;
    std::size_t samples = 0;
    std::vector<float> inverses[Channels];
    float* lines[Channels];
    for (int c = 0; c < Channels; ++c) {
        inverses[c].resize(std::size_t(picture.cols));
        lines[c] = inverses[c].data();
    }
    std::vector<float> solidity(std::size_t(picture.cols));
    float* const solidLine[1] = {solidity.data()};
    for (int y = 0; y < picture.rows; y += kSampleStep) {
        const uchar* pixels = picture.ptr<uchar>(y);
        paper.Row(y, lines);
        solid.Row(y, solidLine);
        for (int x = 0; x < picture.cols; x += kSampleStep, ++samples) {
            if (solidity[std::size_t(x)] >= kSolidShare)
                continue;
            float brightest = 0.0f;
            float light = 1.0f;
            for (int c = 0; c < Channels; ++c) {
                const float v = float(pixels[x * Channels + c]) * lines[c][x];
                if (v >= brightest) {
                    brightest = v;
                    light = 1.0f / lines[c][x];
                }
            }
            if (brightest > kPaperFloor && brightest < kPaperCeiling) {
                relative.push_back(brightest);
                level.push_back(light);
            } else if (brightest < kInkCeiling) {
                ink.push_back(brightest);
            }
        }
    }
    Tones tones;
    if (relative.empty())
        return tones;
    std::vector<float> copy = relative;
    tones.paper = Quantile(copy, 0.5);
    // The paper's brighter half is untouched by print: its spread is the noise's. In grey
    // levels of the picture, since the noise came before the lamp's light was divided out.
    std::vector<float> deviations(relative.size());
    for (std::size_t i = 0; i < relative.size(); ++i)
        deviations[i] = (relative[i] - tones.paper) * level[i];
    const float upper = Quantile(deviations, 0.75);
    const float middle = Quantile(deviations, 0.5);
    tones.noise = std::max(0.0f, upper - middle) / kQuartileToDeviation;
    if (double(ink.size()) >= kLeastInkShare * double(samples))
        tones.black = std::clamp(Quantile(ink, 0.5), kLowestBlack, kHighestBlack);
    return tones;
}

// The new look, a row at a time. Each pixel's brightest channel relative to its paper is
// its tone, stretched between the black point and a white point below the paper's noise;
// its colour, the channels' ratios, is kept as it is but weakened by what noise could have
// made, so that a stamp keeps its hue and the paper comes out white. The colour is taken
// from the mean of the 2 × 2 square the pixel lies in (kColourSide). The rows are taken
// apart into a line of floats a channel, so that every step is the same for every pixel
// and the compiler can do several at once.
template <int Channels>
class ToneCurve {
public:
    ToneCurve(const Tones& tones, int width, int colourStep)
        : m_tones(tones),
          m_width(std::size_t(width)),
          m_colourStep(std::size_t(colourStep))
    {
        for (int c = 0; c < Channels; ++c) {
            m_pixel[c].resize(m_width);
            m_smooth[c].resize(m_width);
            m_inverse[c].resize(m_width);
            m_inverseLines[c] = m_inverse[c].data();
            m_out[c].resize(m_width);
        }
        m_solid.resize(m_width);
        m_solidLine[0] = m_solid.data();
        m_tone.resize(m_width);
        m_deviation.resize(m_width);
        m_brightest.resize(m_width);
        m_lightest.resize(m_width);
    }

    // Each channel's line for the inverse of the paper, for the caller to fill.
    float* const (&InverseLines() const)[Channels] { return m_inverseLines; }
    // The line for how much each pixel is of a solid area (PaperLight), for the caller to fill.
    float* const (&SolidLine() const)[1] { return m_solidLine; }

    void ApplyToRow(const uchar* pixels, const uchar* smooth, uchar* out)
    {
        for (int c = 0; c < Channels; ++c) {
            Spread(pixels, c, m_pixel[c].data());
            if (Channels > 1)
                SpreadColour(smooth, c, m_smooth[c].data());
        }
        Tone();
        if constexpr (Channels > 1)
            Colour();
        for (int c = 0; c < Channels; ++c) {
            const float* line = Channels > 1 ? m_out[c].data() : m_tone.data();
            for (std::size_t x = 0; x < m_width; ++x)
                out[x * Channels + std::size_t(c)] = uchar(line[x] + 0.5f);
        }
    }

private:
    template <typename Value>
    void Spread(const Value* row, int channel, float* line) const
    {
        for (std::size_t x = 0; x < m_width; ++x)
            line[x] = float(row[x * Channels + std::size_t(channel)]);
    }

    // The colour's row has one pixel for every m_colourStep of the picture's.
    void SpreadColour(const uchar* row, int channel, float* line) const
    {
        const std::size_t last = m_width / m_colourStep - 1;
        for (std::size_t x = 0; x < m_width; ++x)
            line[x] = float(row[std::min(x / m_colourStep, last) * Channels + std::size_t(channel)]);
    }

    // Branch-free and through pointers that alias nothing, so that the compiler takes
    // several pixels a step.
    static float Larger(float a, float b) { return a > b ? a : b; }
    static float Smaller(float a, float b) { return a < b ? a : b; }

    void Tone()
    {
        for (int c = 0; c < Channels; ++c) {
            const float* __restrict inverse = m_inverse[c].data();
            float* __restrict pixel = m_pixel[c].data();
            for (std::size_t x = 0; x < m_width; ++x)
                pixel[x] *= inverse[x];
        }
        const float black = m_tones.black;
        const float paper = m_tones.paper;
        const float noise = m_tones.noise;
        const float least = black + kLeastToneRange;
        float* __restrict tone = m_tone.data();
        float* __restrict deviation = m_deviation.data();
        float* __restrict brightest = m_brightest.data();
        float* __restrict lightest = m_lightest.data();
        std::copy(m_pixel[0].begin(), m_pixel[0].end(), brightest);
        std::copy(m_inverse[0].begin(), m_inverse[0].end(), lightest);
        for (int c = 1; c < Channels; ++c) {
            const float* __restrict pixel = m_pixel[c].data();
            const float* __restrict inverse = m_inverse[c].data();
            for (std::size_t x = 0; x < m_width; ++x) {
                brightest[x] = Larger(brightest[x], pixel[x]);
                lightest[x] = Smaller(lightest[x], inverse[x]);
            }
        }
        const float* __restrict solid = m_solid.data();
        const float plainScale = 1.0f / paper;
        for (std::size_t x = 0; x < m_width; ++x) {
            // The paper's brightest channel tells how much the noise was amplified.
            deviation[x] = noise * lightest[x];
            const float white = Larger(paper - kWhiteDeviations * deviation[x], least);
            const float stretched = Smaller(1.0f, Larger(0.0f, (brightest[x] - black) / (white - black)));
            // A solid area keeps its own tone: only the paper's light is divided out.
            const float plain = Smaller(1.0f, brightest[x] * plainScale);
            tone[x] = kFullScale * (stretched + solid[x] * (plain - stretched));
        }
    }

    void Colour()
    {
        float* __restrict top = m_out[0].data();
        float* __restrict bottom = m_out[1].data();
        for (int c = 0; c < Channels; ++c) {
            float* __restrict smooth = m_smooth[c].data();
            const float* __restrict inverse = m_inverse[c].data();
            for (std::size_t x = 0; x < m_width; ++x)
                smooth[x] *= inverse[x];
        }
        std::copy(m_smooth[0].begin(), m_smooth[0].end(), top);
        std::copy(m_smooth[0].begin(), m_smooth[0].end(), bottom);
        for (int c = 1; c < Channels; ++c) {
            const float* __restrict smooth = m_smooth[c].data();
            for (std::size_t x = 0; x < m_width; ++x) {
                top[x] = Larger(top[x], smooth[x]);
                bottom[x] = Smaller(bottom[x], smooth[x]);
            }
        }
        // The share of each channel's ratio to the brightest that is kept, in `keep`; the
        // inverse of the brightest in `inverse`.
        float* __restrict keep = m_pixel[0].data();
        float* __restrict inverse = m_pixel[1].data();
        const float* __restrict deviation = m_deviation.data();
        const float* __restrict solid = m_solid.data();
        for (std::size_t x = 0; x < m_width; ++x) {
            inverse[x] = 1.0f / Larger(top[x], kLeastLevel);
            const float saturation = 1.0f - bottom[x] * inverse[x];
            // A solid area's colour is the mean of many pixels: its noise is no colour.
            const float threshold =
                (1.0f - solid[x]) * (kChromaDeviations * deviation[x] * inverse[x] + kChromaFloor);
            keep[x] = Larger(0.0f, saturation - threshold) / Larger(saturation, kLeastLevel);
        }
        const float* __restrict tone = m_tone.data();
        for (int c = 0; c < Channels; ++c) {
            const float* __restrict smooth = m_smooth[c].data();
            float* __restrict out = m_out[c].data();
            for (std::size_t x = 0; x < m_width; ++x)
                out[x] = Smaller(kFullScale, tone[x] * (1.0f + keep[x] * (smooth[x] * inverse[x] - 1.0f)));
        }
    }

    Tones m_tones;
    std::size_t m_width;
    std::size_t m_colourStep;
    std::vector<float> m_pixel[Channels];
    std::vector<float> m_smooth[Channels];
    std::vector<float> m_inverse[Channels];
    float* m_inverseLines[Channels];
    std::vector<float> m_out[Channels];
    std::vector<float> m_solid;
    float* m_solidLine[1];
    std::vector<float> m_tone;
    std::vector<float> m_deviation;
    std::vector<float> m_brightest;
    std::vector<float> m_lightest;
};

template <int Channels>
void MakeLook(const cv::Mat& picture, const cv::Mat& paperOfCopy, const cv::Mat& bandedOfCopy,
              const cv::Mat& solidOfCopy, cv::Mat& look)
{
    CopyRows measuredPaper = PaperInverse(paperOfCopy, picture.size());
    CopyRows solidOfCopyRows({solidOfCopy}, picture.size());
    const Tones tones = MeasureTones<Channels>(picture, measuredPaper, solidOfCopyRows);
    cv::Mat finerSolid = SolidAtFinerSize(picture, bandedOfCopy, solidOfCopy, tones.paper, tones.noise);
    cv::GaussianBlur(finerSolid, finerSolid, cv::Size(), kSolidSoftening, kSolidSoftening,
                     cv::BORDER_REPLICATE);
    CopyRows solid({finerSolid}, picture.size());
    // The solid areas are divided by the paper without the bands, the rest as measured.
    cv::Mat share;
    cv::resize(finerSolid, share, paperOfCopy.size(), 0, 0, cv::INTER_AREA);
    std::vector<cv::Mat> shares(std::size_t(paperOfCopy.channels()), share);
    cv::merge(shares, share);
    cv::Mat lookPaper = paperOfCopy + (bandedOfCopy - paperOfCopy).mul(share);
    CopyRows paper = PaperInverse(lookPaper, picture.size());
    look.create(picture.size(), picture.type());
    // A picture too small to average keeps the colour of each pixel.
    const int step = std::min({kColourSide, picture.cols, picture.rows});
    const cv::Size colourSize(picture.cols / step, picture.rows / step);
    cv::Mat colour = picture;
    if (Channels > 1 && step > 1)
        cv::resize(picture(cv::Rect(cv::Point(), colourSize * step)), colour, colourSize, 0, 0,
                   cv::INTER_AREA);
    ToneCurve<Channels> curve(tones, picture.cols, step);
    for (int y = 0; y < picture.rows; ++y) {
        paper.Row(y, curve.InverseLines());
        solid.Row(y, curve.SolidLine());
        const int colourRow = std::min(y / step, colourSize.height - 1);
        curve.ApplyToRow(picture.ptr<uchar>(y), colour.ptr<uchar>(colourRow), look.ptr<uchar>(y));
    }
}

}  // namespace

ELook MakeScanLook(const cv::Mat& picture, cv::Mat& look)
{
    const cv::Mat small = WorkingCopy(picture);
    const PaperLight light = PaperOfCopy(small);
    const cv::Mat& paper = light.paper;
    cv::Mat solid;
    cv::GaussianBlur(light.solid, solid, cv::Size(), kSolidSoftening, kSolidSoftening, cv::BORDER_REPLICATE);
    if (HasColour(small, paper)) {
        MakeLook<3>(picture, paper, light.banded, solid, look);
        return ELook::Colour;
    }
    cv::Mat grey;
    cv::cvtColor(picture, grey, cv::COLOR_BGR2GRAY);
    cv::Mat greyPaper;
    cv::cvtColor(paper, greyPaper, cv::COLOR_BGR2GRAY);
    cv::Mat greyBanded;
    cv::cvtColor(light.banded, greyBanded, cv::COLOR_BGR2GRAY);
    cv::Mat greyLook;
    MakeLook<1>(grey, greyPaper, greyBanded, solid, greyLook);
    cv::cvtColor(greyLook, look, cv::COLOR_GRAY2BGR);
    return ELook::Grey;
}

}  // namespace pagedetector
