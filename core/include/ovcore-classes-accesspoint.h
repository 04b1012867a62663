// A wireless access point, known by its hardware address.
//
// So far only what the global indexes, lookups and the MAC address
// database use.
//
// Thread-safety: fields are read under the object's mutex.
#pragma once

#include "ovcore-datacoll-target.h"

#include <ovmacaddr.h>

class AccessPoint : public DataCollectionTarget
{
 public:
   AccessPoint(const wchar_t *name, const MacAddress &macAddress);

   int getObjectClass() const override { return OBJECT_ACCESSPOINT; }
   uint32_t getDeleteEventCode() const override;

   MacAddress getMacAddress() const;

 private:
   MacAddress m_macAddress;
};
