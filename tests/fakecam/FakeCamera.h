// The fake camera plugin's own types: the kinds of camera it offers, the source element
// each device makes, and the device provider that lists them.
#pragma once

#include "DamagedFrames.h"

#include <gst/base/gstpushsrc.h>
#include <gst/gst.h>

#include <optional>
#include <string_view>
#include <vector>

namespace fakecam {

enum class Kind { Halves, Page, NoProps, Unplug, Qvga, Pages, Docam };

// Names as they are written in SCANNER_FAKE_CAMERAS and in the element's "kind" property.
std::string_view KindName(Kind kind);
std::optional<Kind> KindFromName(std::string_view name);

// The cameras SCANNER_FAKE_CAMERAS asks for, in its order: one halves camera when it is
// unset, none when it is empty or "none". Unknown names are left out.
std::vector<Kind> ConfiguredKinds();

// How many frames an unplug camera gives before it fails: SCANNER_FAKE_UNPLUG_FRAMES.
int ConfiguredUnplugFrames();
constexpr int kDefaultUnplugFrames = 15;

// Whether JPEG frames leave out their Huffman tables, as many USB cameras send them:
// SCANNER_FAKE_NO_HUFFMAN_TABLES set to 1, true or yes.
bool ConfiguredWithoutHuffmanTables();

// Which damaged JPEG frames the cameras send (DamagedFrames.h): SCANNER_FAKE_DAMAGED_FRAMES
// set to cut or corrupt; none when unset or unknown.
Damage ConfiguredDamage();

// Everything a camera of a kind can give, its frame rates included.
GstCaps* NewKindCaps(Kind kind);

// The `docam` camera's picture at a frame size: packed RGB, upright. False when the page
// drawn at build time cannot be read.
bool DocumentFrame(int width, int height, std::vector<guint8>& rgb);

// That picture as a baseline 4:2:2 JPEG, encoded once per size and shared by every camera
// of the process (a new reference, or null when it cannot be made).
GBytes* DocumentJpeg(int width, int height, bool withoutHuffmanTables);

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
