#pragma once

#include <QString>

// A picture of a message, found by the reader and loaded by whoever draws it.
struct MessagePicture {
    QString phonePath; // as the phone names it
    QString localPath; // under the device root; empty when the path would leave it
};
