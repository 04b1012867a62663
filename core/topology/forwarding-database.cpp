#include "ovcore-topology-paths.h"

uint32_t ForwardingDatabase::findMacAddress(const MacAddress &macAddress, bool *isStatic) const
{
   for (const Entry &entry : m_entries)
   {
      if (entry.macAddress != macAddress)
         continue;
      if (isStatic != nullptr)
         *isStatic = entry.isStatic;
      return entry.ifIndex;
   }
   return 0;
}

bool ForwardingDatabase::isSingleMacOnPort(uint32_t ifIndex, MacAddress *macAddress) const
{
   const Entry *found = nullptr;
   for (const Entry &entry : m_entries)
   {
      if (entry.ifIndex != ifIndex)
         continue;
      if (found != nullptr)
         return false;
      found = &entry;
   }
   if (found == nullptr)
      return false;
   if (macAddress != nullptr)
      *macAddress = found->macAddress;
   return true;
}
