#include "SheetModel.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace pagedetector {

namespace {

constexpr int kTerms = CSheetModel::kAcrossDegree * (CSheetModel::kDownDegree + 1);
// A model needs this many lines; a page with fewer is left as it is.
constexpr int kFewestLines = 6;
// Samples further from the fit than this (in characters, or deviations) are a comma, a
// heading's descender or a neighbouring line's joined piece, and are left out.
constexpr double kOutlierInCharacters = 0.2;
constexpr double kOutlierDeviations = 3.0;
constexpr int kFitRounds = 3;
// A page whose lines bow by less than this share of a character is flat: resampling it
// would only blur it.
constexpr double kFlatInCharacters = 0.5;
// Lines that fit no smooth sheet this well are no curled page's lines (a table's cells,
// a page of pictures): nothing is changed.
constexpr double kLooseFitInCharacters = 0.3;
// Where the page rises towards the camera it is seen larger: its lines bow apart, by the
// sheet's term of the first degree down the page. That tells the paper's height over the
// desk once the camera's distance is known; a document camera or a phone held over a
// page is about this many page heights above it. The paper's slope then tells how much
// it was foreshortened, which is stretched out again (by at most kLongestStretch).
constexpr double kCameraInPageHeights = 1.5;
constexpr double kLongestStretch = 3.0;
// Less stretch than this over the whole width is left out.
constexpr double kLeastStretch = 1.005;
constexpr double kMostStretch = 1.5;
// The flattened picture is made in bands of rows, so that no map of its size is held.
constexpr int kBandRows = 64;

struct Sample {
    int line;
    double u;
    double v;
    double y;
};

void Powers(double value, int degree, double* powers)
{
    double p = value;
    for (int j = 0; j < degree; ++j, p *= value)
        powers[j] = p;
}

// The terms of the sheet at (u, v): u^j v^k for j = 1 … across, k = 0 … down.
void TermsAt(double u, double v, double* terms)
{
    double across[CSheetModel::kAcrossDegree];
    Powers(u, CSheetModel::kAcrossDegree, across);
    double down = 1.0;
    for (int k = 0; k <= CSheetModel::kDownDegree; ++k, down *= v)
        for (int j = 0; j < CSheetModel::kAcrossDegree; ++j)
            terms[k * CSheetModel::kAcrossDegree + j] = across[j] * down;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    const auto middle = values.begin() + long(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

}  // namespace

std::optional<CSheetModel> CSheetModel::Fit(const TextLayout& layout)
{
    if (int(layout.lines.size()) < kFewestLines || layout.charHeight <= 0)
        return std::nullopt;
    CSheetModel model;
    model.m_scale = layout.scale;
    model.m_half = cv::Point2d(0.5 * layout.size.width, 0.5 * layout.size.height);
    model.m_centre = model.m_half;
    std::vector<Sample> samples;
    double minU = 1, maxU = -1, minV = 1, maxV = -1;
    for (std::size_t l = 0; l < layout.lines.size(); ++l) {
        const TextLine& line = layout.lines[l];
        double meanY = 0;
        for (const cv::Point2f& p : line.middle)
            meanY += p.y;
        const double v = model.Down(meanY / double(line.middle.size()));
        for (const cv::Point2f& p : line.middle) {
            const double u = model.Across(p.x);
            samples.push_back({int(l), u, v, p.y});
            minU = std::min(minU, u);
            maxU = std::max(maxU, u);
        }
        minV = std::min(minV, v);
        maxV = std::max(maxV, v);
    }
    model.m_reach = cv::Rect2d(minU, minV, maxU - minU, maxV - minV);
    const int lines = int(layout.lines.size());
    std::vector<unsigned char> used(samples.size(), 1);
    cv::Mat solution;
    double spread = 0;
    for (int round = 0; round < kFitRounds; ++round) {
        const int rows = int(std::count(used.begin(), used.end(), 1));
        if (rows < lines + kTerms)
            return std::nullopt;
        cv::Mat a = cv::Mat::zeros(rows, lines + kTerms, CV_64F);
        cv::Mat b(rows, 1, CV_64F);
        for (std::size_t s = 0, r = 0; s < samples.size(); ++s) {
            if (!used[s])
                continue;
            double* row = a.ptr<double>(int(r));
            row[samples[s].line] = 1.0;
            TermsAt(samples[s].u, samples[s].v, row + lines);
            b.at<double>(int(r)) = samples[s].y;
            ++r;
        }
        if (!cv::solve(a, b, solution, cv::DECOMP_QR))
            return std::nullopt;
        std::vector<double> residuals(samples.size());
        std::vector<double> usedResiduals;
        for (std::size_t s = 0; s < samples.size(); ++s) {
            double terms[kTerms];
            TermsAt(samples[s].u, samples[s].v, terms);
            double fitted = solution.at<double>(samples[s].line);
            for (int t = 0; t < kTerms; ++t)
                fitted += terms[t] * solution.at<double>(lines + t);
            residuals[s] = std::abs(samples[s].y - fitted);
            if (used[s])
                usedResiduals.push_back(residuals[s]);
        }
        spread = 1.4826 * Median(usedResiduals);
        const double limit = std::max(kOutlierInCharacters * layout.charHeight, kOutlierDeviations * spread);
        for (std::size_t s = 0; s < samples.size(); ++s)
            used[s] = residuals[s] <= limit;
    }
    if (spread > kLooseFitInCharacters * layout.charHeight)
        return std::nullopt;
    for (int k = 0; k <= kDownDegree; ++k)
        for (int j = 0; j < kAcrossDegree; ++j)
            model.m_coefficients[j][k] = solution.at<double>(lines + k * kAcrossDegree + j);
    // A page turned on the desk has lines that are straight but slant: the one term of the
    // first degree across the page. That is no curl, and the page is left as it lies.
    const double slant = model.m_coefficients[0][0];
    double largest = 0;
    for (double v = minV; v <= maxV + 1e-9; v += std::max(1e-3, (maxV - minV) / 16))
        for (double u = minU; u <= maxU + 1e-9; u += std::max(1e-3, (maxU - minU) / 32))
            largest = std::max(largest, std::abs(model.ShiftAt(u, v) - slant * u));
    if (largest < kFlatInCharacters * layout.charHeight)
        return std::nullopt;
    model.m_working = layout.size;
    model.MeasurePaper();
    return model;
}

void CSheetModel::MeasurePaper()
{
    const int columns = m_working.width;
    const double camera = kCameraInPageHeights * m_working.height;
    std::vector<double> rise(std::size_t(columns) + 1);
    for (int x = 0; x <= columns; ++x) {
        const double u = std::clamp(Across(x), m_reach.x, m_reach.x + m_reach.width);
        double powers[kAcrossDegree];
        Powers(u, kAcrossDegree, powers);
        double apart = 0;
        for (int j = 0; j < kAcrossDegree; ++j)
            apart += powers[j] * m_coefficients[j][1];
        const double magnification = std::max(0.5, 1.0 + apart / m_half.y);
        rise[std::size_t(x)] = camera * (1.0 - 1.0 / magnification);
    }
    m_paperTo.assign(std::size_t(columns) + 1, 0.0);
    for (int x = 1; x <= columns; ++x) {
        const double slope = rise[std::size_t(x)] - rise[std::size_t(x) - 1];
        m_paperTo[std::size_t(x)] =
            m_paperTo[std::size_t(x) - 1] + std::min(kLongestStretch, std::sqrt(1.0 + slope * slope));
    }
    // A page is never foreshortened to two thirds of its width and still read; a sheet
    // that says so was fitted to something else, and its stretch is left out.
    if (m_paperTo.back() < kLeastStretch * columns || m_paperTo.back() > kMostStretch * columns)
        m_paperTo.clear();
}

int CSheetModel::FlatWidth(int width) const
{
    if (m_paperTo.empty())
        return width;
    return int(std::lround(width * m_paperTo.back() / double(m_paperTo.size() - 1)));
}

double CSheetModel::ColumnOfPaper(double length) const
{
    if (m_paperTo.empty())
        return length;
    const auto after = std::upper_bound(m_paperTo.begin(), m_paperTo.end(), length);
    if (after == m_paperTo.begin())
        return 0.0;
    if (after == m_paperTo.end())
        return double(m_paperTo.size() - 1);
    const std::size_t i = std::size_t(after - m_paperTo.begin()) - 1;
    return double(i) + (length - m_paperTo[i]) / std::max(1e-9, m_paperTo[i + 1] - m_paperTo[i]);
}

double CSheetModel::ShiftAt(double u, double v) const
{
    // Beyond its lines the sheet goes on as at their ends: a polynomial would run off.
    u = std::clamp(u, m_reach.x, m_reach.x + m_reach.width);
    v = std::clamp(v, m_reach.y, m_reach.y + m_reach.height);
    double terms[kTerms];
    TermsAt(u, v, terms);
    double shift = 0;
    for (int k = 0; k <= kDownDegree; ++k)
        for (int j = 0; j < kAcrossDegree; ++j)
            shift += terms[k * kAcrossDegree + j] * m_coefficients[j][k];
    return shift;
}

double CSheetModel::Shift(double x, double y) const
{
    return ShiftAt(Across(x), Down(y));
}

void CSheetModel::Apply(const cv::Mat& source, cv::Mat& target) const
{
    static_assert(kDownDegree == 2, "the bands below sum three terms down the page");
    const int width = FlatWidth(source.cols);
    target.create(source.rows, width, source.type());
    // Per column of the flat page, the photo's column it lies in and the sheet's
    // polynomial down the page there: shift = sum_k v^k * across_k(u).
    const double paperWidth = m_paperTo.empty() ? source.cols * m_scale : m_paperTo.back();
    std::vector<float> sourceColumn(static_cast<std::size_t>(width));
    std::vector<double> across[kDownDegree + 1];
    for (auto& column : across)
        column.resize(std::size_t(width));
    for (int x = 0; x < width; ++x) {
        const double column = ColumnOfPaper((x + 0.5) * paperWidth / width);
        sourceColumn[std::size_t(x)] = float(column / m_scale - 0.5);
        const double u = std::clamp(Across(column), m_reach.x, m_reach.x + m_reach.width);
        double powers[kAcrossDegree];
        Powers(u, kAcrossDegree, powers);
        for (int k = 0; k <= kDownDegree; ++k) {
            double sum = 0;
            for (int j = 0; j < kAcrossDegree; ++j)
                sum += powers[j] * m_coefficients[j][k];
            across[k][std::size_t(x)] = sum;
        }
    }
    cv::Mat mapX(kBandRows, width, CV_32F), mapY(kBandRows, width, CV_32F);
    for (int top = 0; top < source.rows; top += kBandRows) {
        const int rows = std::min(kBandRows, source.rows - top);
        for (int r = 0; r < rows; ++r) {
            const int y = top + r;
            const double v = std::clamp(Down((y + 0.5) * m_scale), m_reach.y, m_reach.y + m_reach.height);
            const double v2 = v * v;
            float* xs = mapX.ptr<float>(r);
            float* ys = mapY.ptr<float>(r);
            for (int x = 0; x < width; ++x) {
                const double shift = across[0][std::size_t(x)] + v * across[1][std::size_t(x)] +
                                     v2 * across[2][std::size_t(x)];
                xs[x] = sourceColumn[std::size_t(x)];
                ys[x] = float(y + shift / m_scale);
            }
        }
        cv::Mat band = target.rowRange(top, top + rows);
        cv::remap(source, band, mapX.rowRange(0, rows), mapY.rowRange(0, rows), cv::INTER_LINEAR,
                  cv::BORDER_REPLICATE);
    }
}

}  // namespace pagedetector
