// How a test process gets the fake cameras: it loads the plugin into its own registry.
#pragma once

#include <gst/gst.h>

#include <string>

namespace fakecam {

// Initialises GStreamer if need be, then loads the plugin from the build folder. Returns
// the loader's message when it cannot.
//
// Loaded here rather than found through GST_PLUGIN_PATH: a test built with a sanitizer
// builds the plugin with it too, and GStreamer's separate scanner program, built without,
// could not load such a plugin and would blacklist it. The system's plugins are still
// scanned by that program, so the test process only ever loads what it uses.
inline std::string LoadFakeCameraPlugin()
{
    gst_init(nullptr, nullptr);
    GError* error = nullptr;
    GstPlugin* plugin = gst_plugin_load_file(FAKECAM_PLUGIN_FILE, &error);
    if (plugin != nullptr) {
        gst_object_unref(plugin);
        return {};
    }
    std::string message = error != nullptr ? error->message : "cannot load " FAKECAM_PLUGIN_FILE;
    g_clear_error(&error);
    return message;
}

}  // namespace fakecam
