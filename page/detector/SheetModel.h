#pragma once
// A curled page's model, fitted to its lines of print: how far each point of the flat
// page lies below or above where the photo shows it. A smooth sheet: a polynomial of the
// fourth degree across the page (a book's page rises steeply at the spine and flattens
// towards its outer edge) and of the second down it (the lines bow one way at the top,
// the other at the bottom, as a lifted sheet seen from above does).

#include "TextLines.h"

#include <opencv2/core.hpp>

#include <optional>
#include <vector>

namespace pagedetector {

class CSheetModel {
public:
    static constexpr int kAcrossDegree = 4;
    static constexpr int kDownDegree = 2;

    // The model of `layout`'s lines, or none when the page is flat, has too few lines
    // or its lines follow no one smooth sheet: such a page is left as it is.
    static std::optional<CSheetModel> Fit(const TextLayout& layout);

    // How far the flat page's point at working pixel (x, y) lies in the photo, down the
    // page (in working pixels).
    double Shift(double x, double y) const;

    // The width of the flat page, in pixels of the picture `width` wide that the model was
    // fitted to: wider than the picture where the page rose steeply and was foreshortened.
    int FlatWidth(int width) const;

    // The picture the model was fitted to, with its lines straightened and the paper
    // foreshortened near the spine stretched out again, into `target` (FlatWidth wide).
    void Apply(const cv::Mat& source, cv::Mat& target) const;

private:
    double m_scale = 1.0;
    cv::Size m_working;
    cv::Point2d m_centre;
    cv::Point2d m_half;
    cv::Rect2d m_reach;  // where the lines lie, in the model's unit coordinates
    double m_coefficients[kAcrossDegree][kDownDegree + 1] = {};
    // The length of the paper from the page's left edge to each working column.
    std::vector<double> m_paperTo;

    double Across(double x) const { return (x - m_centre.x) / m_half.x; }
    double Down(double y) const { return (y - m_centre.y) / m_half.y; }
    double ShiftAt(double u, double v) const;
    void MeasurePaper();
    // The working column that the paper's `length` from the left edge lies in the photo at.
    double ColumnOfPaper(double length) const;
};

}  // namespace pagedetector
