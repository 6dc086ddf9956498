/*
 * Reads the structures of a camera's caps to list its frame sizes and to settle on one request for
 * size, media type and rate. ChooseCameraFormat tries candidates in a fixed order: the chosen
 * size, 640 × 480 at 15/1, 640 × 480 at another rate, then the listed sizes from the largest down.
 * At a given size BestOffer finds the best rate of a media type, ChooseAtSize picks between raw
 * and JPEG, and Request intersects the offer with that choice. A candidate without a match gives
 * nullopt, so the next one is tried.
 */
#include "capture/CameraFormat.h"

#include <algorithm>
#include <optional>

namespace capture {
namespace {

const char kRawVideo[] = "video/x-raw";
const char kJpegVideo[] = "image/jpeg";

struct Rate {
    int numerator = 0;
    int denominator = 1;
};

// Negative, zero or positive, worked out on the exact fractions: 30000/1001 comes out below 30/1
// without rounding. Denominators must not be zero.
int Compare(const Rate& a, const Rate& b)
{
    return gst_util_fraction_compare(a.numerator, a.denominator, b.numerator, b.denominator);
}

const Rate kHighest{kHighestFrameRate, 1};

// The integers a field allows: a range counts as its largest.
void CollectInts(const GValue* value, QList<int>* out)
{
    // A structure without the field hands in null, which adds nothing. A list is walked by
    // recursion, so a list of 640 and the range 160–1920 gives 640 and 1920.
    if (!value)
        return;
    if (G_VALUE_HOLDS_INT(value))
        out->append(g_value_get_int(value));
    else if (GST_VALUE_HOLDS_INT_RANGE(value))
        out->append(gst_value_get_int_range_max(value));
    else if (GST_VALUE_HOLDS_LIST(value))
        for (guint i = 0; i < gst_value_list_get_size(value); ++i)
            CollectInts(gst_value_list_get_value(value, i), out);
}

// The better of two rates: the highest up to 30, else the lowest above it.
Rate Better(const Rate& a, const Rate& b)
{
    // Of 25 and 60 only 25 fits, and it wins; 15 and 30 both fit, and 30 wins; of 60 and 120
    // neither fits, and 60 wins.
    const bool aFits = Compare(a, kHighest) <= 0;
    const bool bFits = Compare(b, kHighest) <= 0;
    if (aFits != bFits)
        return aFits ? a : b;
    if (aFits)
        return Compare(a, b) >= 0 ? a : b;
    return Compare(a, b) <= 0 ? a : b;
}

std::optional<Rate> BestRate(const GValue* value)
{
    if (!value)
        return std::nullopt;
    if (GST_VALUE_HOLDS_FRACTION(value)) {
        const Rate rate{gst_value_get_fraction_numerator(value), gst_value_get_fraction_denominator(value)};
        // GStreamer writes a variable rate as 0/1; it is no speed to ask for, so it counts as no
        // rate.
        return rate.numerator > 0 ? std::optional(rate) : std::nullopt;
    }
    if (GST_VALUE_HOLDS_FRACTION_RANGE(value)) {
        const GValue* low = gst_value_get_fraction_range_min(value);
        const GValue* high = gst_value_get_fraction_range_max(value);
        const Rate lowest{gst_value_get_fraction_numerator(low), gst_value_get_fraction_denominator(low)};
        const Rate highest{gst_value_get_fraction_numerator(high), gst_value_get_fraction_denominator(high)};
        // A range that starts above 30 gives its low end, the nearest to 30: 50–100 gives 50.
        // Otherwise the high end is cut to 30: 1–60 gives 30, 5–15 gives 15.
        if (Compare(lowest, kHighest) > 0)
            return lowest;
        return Compare(highest, kHighest) > 0 ? kHighest : highest;
    }
    // A list is resolved entry by entry, ranges included. A list without a usable rate, or a value
    // of another type, gives none.
    std::optional<Rate> best;
    if (GST_VALUE_HOLDS_LIST(value))
        for (guint i = 0; i < gst_value_list_get_size(value); ++i)
            if (const auto rate = BestRate(gst_value_list_get_value(value, i)))
                best = best ? Better(*best, *rate) : *rate;
    return best;
}

bool Offers(const GstStructure* structure, QSize size)
{
    const StructureHandle probe(gst_structure_new(gst_structure_get_name(structure), "width", G_TYPE_INT,
                                                  size.width(), "height", G_TYPE_INT, size.height(),
                                                  nullptr));
    // Intersection lets a field missing from one side pass, so without the presence tests a
    // structure that names no size would match whatever size is asked about.
    return gst_structure_has_field(structure, "width") && gst_structure_has_field(structure, "height") &&
           gst_structure_can_intersect(structure, probe.get());
}

// The structures of `offered` of `mediaType` at `size`, with the best rate among them.
struct Offer {
    bool found = false;
    std::optional<Rate> rate;  // none when the camera names no rate
};

Offer BestOffer(const GstCaps* offered, const char* mediaType, QSize size)
{
    Offer offer;
    for (guint i = 0; i < gst_caps_get_size(offered); ++i) {
        const GstStructure* structure = gst_caps_get_structure(offered, i);
        if (!gst_structure_has_name(structure, mediaType) || !Offers(structure, size))
            continue;
        // Set even when the structure names no rate, so that ChooseAtSize can tell a format
        // without a rate from one that isn't offered.
        offer.found = true;
        if (const auto rate = BestRate(gst_structure_get_value(structure, "framerate")))
            offer.rate = offer.rate ? Better(*offer.rate, *rate) : *rate;
    }
    return offer;
}

// `offered`'s structures of `mediaType`, narrowed to `size` at `rate`, in the camera's order.
CapsHandle Request(const GstCaps* offered, const char* mediaType, QSize size, const std::optional<Rate>& rate)
{
    GstStructure* wanted = gst_structure_new(mediaType, "width", G_TYPE_INT, size.width(), "height",
                                             G_TYPE_INT, size.height(), nullptr);
    // Without a rate the field is left out, and whatever frame rates the camera states pass
    // through the intersection unchanged.
    if (rate)
        gst_structure_set(wanted, "framerate", GST_TYPE_FRACTION, rate->numerator, rate->denominator,
                          nullptr);
    // The new caps take over `wanted`, so it is not freed here.
    const CapsHandle wantedCaps(gst_caps_new_full(wanted, nullptr));
    return CapsHandle(
        gst_caps_intersect_full(const_cast<GstCaps*>(offered), wantedCaps.get(), GST_CAPS_INTERSECT_FIRST));
}

bool AtLeast(const std::optional<Rate>& rate, int framesPerSecond)
{
    return rate && Compare(*rate, Rate{framesPerSecond, 1}) >= 0;
}

// Raw frames when they come at 15 a second or faster, else JPEG, else raw at any rate.
std::optional<CameraFormat> ChooseAtSize(const GstCaps* offered, QSize size)
{
    const Offer raw = BestOffer(offered, kRawVideo, size);
    const Offer jpeg = BestOffer(offered, kJpegVideo, size);
    // A raw offer without a rate fails AtLeast and so yields to JPEG. Raw at 10 beside JPEG at 30
    // gives JPEG; raw at 15 beside JPEG at 30 gives raw; raw at 5 with no JPEG gives raw at 5.
    const bool takeRaw = raw.found && (AtLeast(raw.rate, kLowestRawFrameRate) || !jpeg.found);
    if (!takeRaw && !jpeg.found)
        return std::nullopt;
    CameraFormat format;
    format.jpeg = !takeRaw;
    format.caps =
        takeRaw ? Request(offered, kRawVideo, size, raw.rate) : Request(offered, kJpegVideo, size, jpeg.rate);
    format.size = size;
    // BestOffer looks at structures only, while the intersection also compares caps features, so a
    // size offered just in DMABuf memory can come out empty here.
    if (gst_caps_is_empty(format.caps.get()))
        return std::nullopt;
    return format;
}

// 640 × 480 at 15/1, raw before JPEG, when the camera gives exactly that.
std::optional<CameraFormat> ClassicFormat(const GstCaps* offered)
{
    const QSize size(kDefaultFrameWidth, kDefaultFrameHeight);
    const Rate rate{kDefaultFrameRate, 1};
    for (const char* mediaType : {kRawVideo, kJpegVideo}) {
        CapsHandle caps = Request(offered, mediaType, size, rate);
        // The loop hands out the two constants themselves, so comparing pointers is enough to tell
        // JPEG from raw.
        if (!gst_caps_is_empty(caps.get()))
            return CameraFormat{std::move(caps), mediaType == kJpegVideo, size};
    }
    return std::nullopt;
}

}  // namespace

QList<QSize> OfferedFrameSizes(const GstCaps* offered)
{
    QList<QSize> sizes;
    if (!offered || gst_caps_is_any(offered))
        return sizes;
    for (guint i = 0; i < gst_caps_get_size(offered); ++i) {
        const GstStructure* structure = gst_caps_get_structure(offered, i);
        if (!gst_structure_has_name(structure, kRawVideo) && !gst_structure_has_name(structure, kJpegVideo))
            continue;
        QList<int> widths;
        QList<int> heights;
        CollectInts(gst_structure_get_value(structure, "width"), &widths);
        CollectInts(gst_structure_get_value(structure, "height"), &heights);
        // Lists of widths and heights are combined freely: two widths and two heights give four
        // sizes.
        for (int width : widths)
            for (int height : heights)
                if (width > 0 && height > 0 && !sizes.contains(QSize(width, height)))
                    sizes.append(QSize(width, height));
    }
    // Largest first; of two with as many pixels, the wider.
    std::stable_sort(sizes.begin(), sizes.end(), [](QSize a, QSize b) {
        // Multiplied in 64 bits, since the product of two ints can overflow 32.
        const qint64 pixelsA = qint64(a.width()) * a.height();
        const qint64 pixelsB = qint64(b.width()) * b.height();
        return pixelsA != pixelsB ? pixelsA > pixelsB : a.width() > b.width();
    });
    return sizes;
}

CameraFormat ChooseCameraFormat(const GstCaps* offered, QSize chosen)
{
    if (offered && !gst_caps_is_any(offered) && !gst_caps_is_empty(offered)) {
        const QList<QSize> sizes = OfferedFrameSizes(offered);
        // A size inside a range but below its largest isn't listed, so it falls through to the
        // defaults. ClassicFormat intersects instead of consulting the list, so it can still find
        // 640 × 480 inside such a range.
        if (!chosen.isEmpty() && sizes.contains(chosen))
            if (auto format = ChooseAtSize(offered, chosen))
                return std::move(*format);
        if (auto classic = ClassicFormat(offered))
            return std::move(*classic);
        const QSize classicSize(kDefaultFrameWidth, kDefaultFrameHeight);
        if (sizes.contains(classicSize))
            if (auto format = ChooseAtSize(offered, classicSize))
                return std::move(*format);
        for (const QSize& size : sizes)
            if (auto format = ChooseAtSize(offered, size))
                return std::move(*format);
    }
    // Nothing to choose from: the camera keeps its own formats, and JPEG only when it
    // gives nothing else.
    CameraFormat own;
    own.caps.reset(offered ? gst_caps_copy(offered) : gst_caps_new_any());
    // ANY and empty caps have no structures, so the loop would leave `onlyJpeg` true for them;
    // this test keeps `jpeg` false.
    if (!gst_caps_is_any(own.caps.get()) && !gst_caps_is_empty(own.caps.get())) {
        bool onlyJpeg = true;
        for (guint i = 0; i < gst_caps_get_size(own.caps.get()); ++i)
            onlyJpeg =
                onlyJpeg && gst_structure_has_name(gst_caps_get_structure(own.caps.get(), i), kJpegVideo);
        own.jpeg = onlyJpeg;
    }
    return own;
}

}  // namespace capture
