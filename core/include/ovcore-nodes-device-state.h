// What the server knows of a node's device beyond its agent: the device
// driver bound to it and the data the driver keeps, the device view it
// drew, and the last configuration backup the backup provider knows of.
// In memory only.
//
// Thread-safety: a member of its node, read and written under the node's
// mutex; the driver is not owned.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <ovstring.h>

class DeviceView;
class DriverData;
class NetworkDeviceDriver;

struct NodeDeviceState
{
   // Null until a configuration poll binds one.
   NetworkDeviceDriver *driver = nullptr;
   std::shared_ptr<DriverData> driverData;
   std::shared_ptr<DeviceView> deviceView;
   time_t deviceViewTime = 0;
   int32_t configBackupStatus = 2;
   time_t configBackupTime = 0;
   String configBackupMessage;
};
