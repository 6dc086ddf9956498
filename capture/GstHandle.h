#pragma once
// Owning handles for GStreamer objects: each holds one reference and gives it back however
// its owner's life ends, so no element, pad, bus, caps or message is leaked on any path.
// Only capture/'s own sources include this; the public headers stay free of GStreamer.

#include <gst/gst.h>

#include <memory>

namespace capture {

struct GstObjectUnref {
    void operator()(gpointer object) const { gst_object_unref(object); }
};
struct GstCapsUnref {
    void operator()(GstCaps* caps) const { gst_caps_unref(caps); }
};
struct GstMessageUnref {
    void operator()(GstMessage* message) const { gst_message_unref(message); }
};
struct GstSampleUnref {
    void operator()(GstSample* sample) const { gst_sample_unref(sample); }
};
struct GstStructureFree {
    void operator()(GstStructure* structure) const { gst_structure_free(structure); }
};
struct GstDeviceListFree {
    void operator()(GList* devices) const { g_list_free_full(devices, gst_object_unref); }
};
struct GstPluginFeatureListFree {
    void operator()(GList* features) const { gst_plugin_feature_list_free(features); }
};
struct GFreeDeleter {
    void operator()(gpointer memory) const { g_free(memory); }
};

template <class Object>
using GstHandle = std::unique_ptr<Object, GstObjectUnref>;

using ElementHandle = GstHandle<GstElement>;
using BusHandle = GstHandle<GstBus>;
using PadHandle = GstHandle<GstPad>;
using DeviceHandle = GstHandle<GstDevice>;
using DeviceMonitorHandle = GstHandle<GstDeviceMonitor>;
using CapsHandle = std::unique_ptr<GstCaps, GstCapsUnref>;
using MessageHandle = std::unique_ptr<GstMessage, GstMessageUnref>;
using SampleHandle = std::unique_ptr<GstSample, GstSampleUnref>;
using StructureHandle = std::unique_ptr<GstStructure, GstStructureFree>;
using DeviceList = std::unique_ptr<GList, GstDeviceListFree>;
using FeatureList = std::unique_ptr<GList, GstPluginFeatureListFree>;
using TextHandle = std::unique_ptr<gchar, GFreeDeleter>;

// Takes over a newly made element: a floating reference is sunk, so the handle owns it
// whether or not it was floating.
inline ElementHandle AdoptElement(GstElement* element)
{
    if (element)
        gst_object_ref_sink(element);
    return ElementHandle(element);
}

// A second reference to an object that something else also holds.
template <class Object>
GstHandle<Object> Share(Object* object)
{
    return GstHandle<Object>(object ? static_cast<Object*>(gst_object_ref(object)) : nullptr);
}

}  // namespace capture
