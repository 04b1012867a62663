// A mobile device that reports to the server, known by its device
// identifier.
//
// So far only what the lookups use.
#pragma once

#include "ovcore-datacoll-target.h"

#include <ovstring.h>

class MobileDevice : public DataCollectionTarget
{
 public:
   MobileDevice(const wchar_t *name, const wchar_t *deviceId);

   int getObjectClass() const override { return OBJECT_MOBILEDEVICE; }

   // Empty when the device has none.
   String getDeviceId() const;

 private:
   const String m_deviceId;
};
