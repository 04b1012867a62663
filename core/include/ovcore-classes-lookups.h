// Lookups of mobile devices by device identifier and of interfaces by
// description, each a walk of one class index.
//
// Thread-safety: any thread; results are strong references.
#pragma once

#include <memory>

class Interface;
class MobileDevice;

// Live device whose identifier equals deviceId exactly; empty for a null
// or empty one.
std::shared_ptr<MobileDevice> FindMobileDeviceByDeviceID(const wchar_t *deviceId);
// Live interface whose description equals description exactly; the flag
// does not change the result.
std::shared_ptr<Interface> FindInterfaceByDescription(const wchar_t *description, bool flag);
