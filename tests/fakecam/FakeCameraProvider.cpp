// The device provider: lists the cameras SCANNER_FAKE_CAMERAS asks for, each of which
// makes a fake camera source of its kind.

#include "FakeCamera.h"

#include <string>

using fakecam::Kind;

// GObject casts between a device and its parent by plain pointer, so `parent` has to stay the
// first member.
struct _FakeCamDevice {
    GstDevice parent;
    Kind kind;
};

struct _FakeCamProvider {
    GstDeviceProvider parent;
};

G_DEFINE_TYPE(FakeCamDevice, fakecam_device, GST_TYPE_DEVICE)
G_DEFINE_TYPE(FakeCamProvider, fakecam_provider, GST_TYPE_DEVICE_PROVIDER)

namespace {

constexpr const char* kDeviceClass = "Video/Source";

// The kind comes from the device, but the unplug, Huffman and damage settings are read here, so
// they are those in force when the element is made rather than when the device was listed.
GstElement* CreateElement(GstDevice* device, const gchar* name)
{
    GstElement* element = gst_element_factory_make(FAKECAM_ELEMENT_NAME, name);
    if (element == nullptr)
        return nullptr;
    // These are variable arguments, unchecked by the compiler: each value must have its property's
    // type, each name must end in a nul, and the closing nullptr ends the list.
    g_object_set(element, "kind", fakecam::KindName(FAKECAM_DEVICE(device)->kind).data(), "unplug-frames",
                 fakecam::ConfiguredUnplugFrames(), "no-huffman-tables",
                 gboolean(fakecam::ConfiguredWithoutHuffmanTables()), "damaged-frames",
                 fakecam::DamageName(fakecam::ConfiguredDamage()).data(), nullptr);
    return element;
}

// A camera whose properties cannot be read is one made without them.
GstStructure* NewProperties(Kind kind, int number)
{
    if (kind == Kind::NoProps)
        return nullptr;
    const std::string path = "fake:" + std::to_string(number);
    // The structure copies its strings, so `path` may go out of scope on return.
    return gst_structure_new("fakecamera-properties", "device.kind", G_TYPE_STRING,
                             fakecam::KindName(kind).data(), "device.path", G_TYPE_STRING, path.c_str(),
                             "device.api", G_TYPE_STRING, "fake", nullptr);
}

// The number keeps two cameras of one kind apart: the second camera is "Fake Camera 2 (...)" with
// the path "fake:2".
GstDevice* NewDevice(Kind kind, int number)
{
    const std::string name =
        "Fake Camera " + std::to_string(number) + " (" + std::string(fakecam::KindName(kind)) + ")";
    GstCaps* caps = fakecam::NewKindCaps(kind);
    GstStructure* properties = NewProperties(kind, number);
    auto* device = static_cast<FakeCamDevice*>(g_object_new(FAKECAM_TYPE_DEVICE, "display-name", name.c_str(),
                                                            "device-class", kDeviceClass, "caps", caps,
                                                            "properties", properties, nullptr));
    // `kind` is a plain field, not a GObject property, so it can only be set once g_object_new has
    // returned; until then it holds the default from fakecam_device_init.
    device->kind = kind;
    // The device keeps its own hold on the caps and properties, so the local ones are released
    // here; gst_structure_free must not be given null.
    gst_caps_unref(caps);
    if (properties)
        gst_structure_free(properties);
    return GST_DEVICE(device);
}

// The environment is read on every probe, so a process can change its cameras between
// monitors.
GList* Probe(GstDeviceProvider*)
{
    GList* devices = nullptr;
    int number = 0;
    // Numbers start at 1 and follow the configured order; with no kinds configured the list stays
    // null, which is GLib's empty list.
    for (Kind kind : fakecam::ConfiguredKinds())
        devices = g_list_append(devices, NewDevice(kind, ++number));
    return devices;
}

}  // namespace

static void fakecam_device_class_init(FakeCamDeviceClass* klass)
{
    GST_DEVICE_CLASS(klass)->create_element = CreateElement;
}

static void fakecam_device_init(FakeCamDevice* self)
{
    self->kind = Kind::Halves;
}

static void fakecam_provider_class_init(FakeCamProviderClass* klass)
{
    GST_DEVICE_PROVIDER_CLASS(klass)->probe = Probe;
    gst_device_provider_class_set_static_metadata(
        GST_DEVICE_PROVIDER_CLASS(klass), "Fake camera provider", kDeviceClass,
        "Lists the fake cameras SCANNER_FAKE_CAMERAS names", "Digital Scanner developers");
}

static void fakecam_provider_init(FakeCamProvider*) {}
