#pragma once
// The cameras the machine has, as the pipeline finds them: every "Video/Source" device
// whose properties can be read, counted from 1 in the order found, with its display name,
// its device path and the frame sizes it offers.

#include "capture/GstHandle.h"

#include <QList>
#include <QSize>
#include <QString>

namespace capture {

struct CameraInfo {
    QString name;
    QString path;        // the device path its properties give; empty when they give none
    QList<QSize> sizes;  // largest first, each once
};

// GStreamer set up. Probes the devices once; a camera's number for the pipeline is its
// place in the list plus 1.
QList<CameraInfo> ListCameras();

// The `number`th device of `deviceClass` (counting from 1) whose properties can be read,
// the others skipped uncounted; the walk runs to the end of the list. Also gives its
// display name.
DeviceHandle FindDevice(const char* deviceClass, int number, QString* displayName);

}  // namespace capture
