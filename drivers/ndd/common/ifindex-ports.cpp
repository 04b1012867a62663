// Ethernet ports numbered by ifIndex.
#include "ndd-ifindex-ports.h"

InterfaceList *PlaceEthernetPortsByIfIndex(InterfaceList *interfaces, uint32_t chassis, uint32_t module)
{
   for (int i = 0; interfaces != nullptr && i < interfaces->size(); i++)
   {
      InterfaceInfo *iface = interfaces->get(i);
      if (iface->type != 6)
         continue;
      iface->isPhysicalPort = true;
      iface->location.chassis = chassis;
      iface->location.module = module;
      iface->location.port = iface->index;
   }
   return interfaces;
}
