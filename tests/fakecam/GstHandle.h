// Owning handles for the GStreamer objects a test holds, so that every path out of a test,
// a failed QCOMPARE included, gives them back.
#pragma once

#include <gst/gst.h>

#include <memory>

namespace fakecam {

template <auto Free>
struct FreeWith {
    template <typename T>
    void operator()(T* p) const
    {
        Free(p);
    }
};

template <typename T>
using GstObjectPtr = std::unique_ptr<T, FreeWith<gst_object_unref>>;
using ElementPtr = GstObjectPtr<GstElement>;
using DevicePtr = GstObjectPtr<GstDevice>;
using MonitorPtr = GstObjectPtr<GstDeviceMonitor>;
using BusPtr = GstObjectPtr<GstBus>;
using PadPtr = GstObjectPtr<GstPad>;
using CapsPtr = std::unique_ptr<GstCaps, FreeWith<gst_caps_unref>>;
using SamplePtr = std::unique_ptr<GstSample, FreeWith<gst_sample_unref>>;
using MessagePtr = std::unique_ptr<GstMessage, FreeWith<gst_message_unref>>;
using StructurePtr = std::unique_ptr<GstStructure, FreeWith<gst_structure_free>>;
using ErrorPtr = std::unique_ptr<GError, FreeWith<g_error_free>>;
using CharPtr = std::unique_ptr<gchar, FreeWith<g_free>>;

// A pipeline is stopped before it is let go, as its elements' threads must end first.
struct StopPipeline {
    void operator()(GstElement* pipeline) const
    {
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
    }
};
using PipelinePtr = std::unique_ptr<GstElement, StopPipeline>;

}  // namespace fakecam
