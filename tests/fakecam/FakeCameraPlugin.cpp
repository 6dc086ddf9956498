// The fake camera plugin, found through GST_PLUGIN_PATH. Registering does no work beyond
// naming its two types, so a registry rebuilt in every test's fresh HOME stays quick.

#include "FakeCamera.h"

GST_DEBUG_CATEGORY(fakecam_debug);

namespace {

gboolean PluginInit(GstPlugin* plugin)
{
    GST_DEBUG_CATEGORY_INIT(fakecam_debug, "fakecamera", 0, "fake camera for tests");
    // Ranked like a real camera's provider, so a device monitor includes it.
    return gst_element_register(plugin, FAKECAM_ELEMENT_NAME, GST_RANK_NONE, FAKECAM_TYPE_SRC) &&
           gst_device_provider_register(plugin, FAKECAM_PROVIDER_NAME, GST_RANK_PRIMARY,
                                        FAKECAM_TYPE_PROVIDER);
}

}  // namespace

#define PACKAGE "digital-scanner-tests"
GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, scannerfakecam, "Fake cameras for tests and the demo",
                  PluginInit, "0.1.0", "Proprietary", PACKAGE, "digital-scanner")
