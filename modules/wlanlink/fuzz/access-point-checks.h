// What the bridges' fuzz targets check of every access point list: the
// access points numbered in the order listed from the bridge's first
// number, and each radio's SSID accepted by the target's own rule.
#pragma once

#include <ovsrv-wireless.h>

#include <cstdlib>

template <typename SsidRule> void CheckAccessPointList(ObjectArray<AccessPointInfo> &aps, uint32_t first, SsidRule accepted)
{
   for (int i = 0; i < aps.size(); i++)
   {
      AccessPointInfo *ap = aps.get(i);
      if (ap->index != first + static_cast<uint32_t>(i))
         abort();
      for (int r = 0; r < ap->radioInterfaces.size(); r++)
         if (!accepted(ap->radioInterfaces.get(r)->ssid))
            abort();
   }
}
