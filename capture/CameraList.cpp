/*
 * Asks GStreamer's device monitor for the devices of a class and turns them into a list of
 * cameras, or into one device picked by number. ListCameras and FindDevice both walk through
 * ForEachDevice, so they skip devices by the same rule and count in the order found. Each call
 * probes anew, so a number holds only while the set of devices stays the same.
 */
#include "capture/CameraList.h"

#include "capture/CameraFormat.h"

#include <functional>

namespace capture {
namespace {

const char kVideoSourceClass[] = "Video/Source";

// The properties that name a camera's device node, in the order looked at.
const char* const kPathProperties[] = {"device.path", "api.v4l2.path", "object.path"};

// Every device of `deviceClass` whose properties can be read, in the order found.
void ForEachDevice(const char* deviceClass, const std::function<void(GstDevice*, const GstStructure*)>& visit)
{
    DeviceMonitorHandle monitor(gst_device_monitor_new());
    if (!gst_device_monitor_add_filter(monitor.get(), deviceClass, nullptr))
        return;
    // The monitor is never started, so this call probes the hardware itself and returns what is
    // there now.
    const DeviceList devices(gst_device_monitor_get_devices(monitor.get()));
    for (GList* item = devices.get(); item; item = item->next) {
        auto* device = GST_DEVICE(item->data);
        const StructureHandle properties(gst_device_get_properties(device));
        if (properties)
            visit(device, properties.get());
    }
}

QString DisplayName(GstDevice* device)
{
    const TextHandle name(gst_device_get_display_name(device));
    return QString::fromUtf8(name.get());
}

QString DevicePath(const GstStructure* properties)
{
    // The first property present as a string wins, even an empty one.
    for (const char* property : kPathProperties)
        if (const gchar* path = gst_structure_get_string(properties, property))
            return QString::fromUtf8(path);
    return {};
}

}  // namespace

QList<CameraInfo> ListCameras()
{
    QList<CameraInfo> cameras;
    ForEachDevice(kVideoSourceClass, [&](GstDevice* device, const GstStructure* properties) {
        const CapsHandle offered(gst_device_get_caps(device));
        cameras.append({DisplayName(device), DevicePath(properties), OfferedFrameSizes(offered.get())});
    });
    return cameras;
}

DeviceHandle FindDevice(const char* deviceClass, int number, QString* displayName)
{
    DeviceHandle chosen;
    int counter = 1;
    ForEachDevice(deviceClass, [&](GstDevice* device, const GstStructure*) {
        // A number below 1 or past the last device never matches, and `displayName` is then left
        // untouched.
        if (counter == number) {
            chosen = Share(device);
            if (displayName)
                *displayName = DisplayName(device);
        }
        ++counter;
    });
    return chosen;
}

}  // namespace capture
