#pragma once
// The light on a flattened page made even: a curled page lies in the shadow of its own
// rise near the spine, where a reader's threshold loses the print. Only brightened, by as
// much as the paper was darkened, so the print keeps its contrast.

#include <opencv2/core.hpp>

namespace pagedetector {

// Brightens each pixel of the three-byte `picture` by what the paper around it lost of
// the page's bright light.
void EvenOutPaperLight(cv::Mat& picture);

}  // namespace pagedetector
