// The fake camera plugin's own types: the kinds of camera it offers, the source element
// each device makes, and the device provider that lists them.
#pragma once

#include <gst/base/gstpushsrc.h>
#include <gst/gst.h>

#include <optional>
#include <string_view>
#include <vector>

namespace fakecam {

enum class Kind { Halves, Page, NoProps, Unplug, Qvga, Pages };

// Names as they are written in SCANNER_FAKE_CAMERAS and in the element's "kind" property.
std::string_view KindName(Kind kind);
std::optional<Kind> KindFromName(std::string_view name);

// The cameras SCANNER_FAKE_CAMERAS asks for, in its order: one halves camera when it is
// unset, none when it is empty or "none". Unknown names are left out.
std::vector<Kind> ConfiguredKinds();

// How many frames an unplug camera gives before it fails: SCANNER_FAKE_UNPLUG_FRAMES.
int ConfiguredUnplugFrames();
constexpr int kDefaultUnplugFrames = 15;

// Everything a camera of a kind can give, its frame rates included.
GstCaps* NewKindCaps(Kind kind);

}  // namespace fakecam

#define FAKECAM_ELEMENT_NAME "fakecamerasrc"
#define FAKECAM_PROVIDER_NAME "fakecameraprovider"

G_BEGIN_DECLS
#define FAKECAM_TYPE_SRC (fakecam_src_get_type())
G_DECLARE_FINAL_TYPE(FakeCamSrc, fakecam_src, FAKECAM, SRC, GstPushSrc)
#define FAKECAM_TYPE_DEVICE (fakecam_device_get_type())
G_DECLARE_FINAL_TYPE(FakeCamDevice, fakecam_device, FAKECAM, DEVICE, GstDevice)
#define FAKECAM_TYPE_PROVIDER (fakecam_provider_get_type())
G_DECLARE_FINAL_TYPE(FakeCamProvider, fakecam_provider, FAKECAM, PROVIDER, GstDeviceProvider)
G_END_DECLS

GST_DEBUG_CATEGORY_EXTERN(fakecam_debug);
#define GST_CAT_DEFAULT fakecam_debug
