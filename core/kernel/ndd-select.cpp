// Choosing a node's network device driver: the best-rated loaded driver that supports the device
// over SNMP, else the one the operator chose, else the generic one; and the console's driver list.
#include "ndd-table.h"
#include "ovcore-kernel-ndd.h"
#include <ovsrv-snmp-device-context.h>

#include <ovlog.h>
#include <ovsrvconsole.h>
#include <ovstrlist.h>

#include <algorithm>
#include <cwchar>
#include <vector>

// Picks the driver for a node in two stages. RateDrivers asks each loaded driver for a rating from
// the object id and sorts the positive ones, then FindDriverForNode probes these candidates in
// order through one SNMP context and stops at the first that confirms. Without a confirmed
// candidate, FindDriverByName resolves the manual name, falling back to g_genericDriver. The
// functions read the driver table without changing it, so it must be filled beforehand.
#define DEBUG_TAG L"ndd"

namespace
{
struct Candidate
{
   NetworkDeviceDriver *driver;
   int priority;
};

NetworkDeviceDriver *FindLoadedDriver(const wchar_t *name)
{
   // Names compare without regard to case; if two drivers share a name, the one loaded first is
   // found.
   for (int i = 0; i < g_deviceDriverCount; i++)
   {
      if (wcscasecmp(g_deviceDrivers[i]->getName(), name) == 0)
         return g_deviceDrivers[i];
   }
   return nullptr;
}

// Highest priority first; drivers of equal priority keep table order.
std::vector<Candidate> RateDrivers(const wchar_t *nodeName, const SNMP_ObjectId &objectId)
{
   std::vector<Candidate> candidates;
   for (int i = 0; i < g_deviceDriverCount; i++)
   {
      int rating = g_deviceDrivers[i]->isPotentialDevice(objectId);
      if (rating <= 0)
         continue;
      // Ratings above 255 count as equal: ratings 0, 300, 127 and 255 in table order give the
      // second driver, the fourth, then the third.
      int priority = std::min(rating, 255);
      ovlog_debug_tag(DEBUG_TAG, 6, L"FindDriverForNode(%ls): found potential device driver %ls with priority %d", nodeName,
                      g_deviceDrivers[i]->getName(), priority);
      candidates.push_back({g_deviceDrivers[i], priority});
   }
   std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate &a, const Candidate &b) { return a.priority > b.priority; });
   return candidates;
}
} // namespace

NetworkDeviceDriver *FindDriverForNode(const wchar_t *nodeName, const SNMP_ObjectId &objectId, const wchar_t *manualDriverName,
                                       SNMP_Transport *transport)
{
   SnmpDeviceContext context(transport);
   for (const Candidate &candidate : RateDrivers(nodeName, objectId))
   {
      if (candidate.driver->isDeviceSupported(&context, objectId))
         return candidate.driver;
   }

   // An operator's choice applies only to devices no driver recognises.
   if (manualDriverName == nullptr)
      return &g_genericDriver;
   // The result is not null even for an unknown name, so the log line can use it and then shows
   // the generic driver's name.
   NetworkDeviceDriver *driver = FindDriverByName(manualDriverName);
   ovlog_debug_tag(DEBUG_TAG, 6, L"FindDriverForNode(%ls): device driver %ls selected manually", nodeName, driver->getName());
   return driver;
}

// Callers get a pointer they must not delete: it belongs to the table or is the static generic
// driver.
NetworkDeviceDriver *FindDriverByName(const wchar_t *name)
{
   NetworkDeviceDriver *driver = ((name != nullptr) && (*name != 0)) ? FindLoadedDriver(name) : nullptr;
   return (driver != nullptr) ? driver : &g_genericDriver;
}

void GetDriverTestOIDs(StringList *list)
{
   for (int i = 0; i < g_deviceDriverCount; i++)
   {
      const wchar_t *oid = g_deviceDrivers[i]->getCustomTestOID();
      if (oid != nullptr)
         list->add(oid);
   }
}

void PrintNetworkDeviceDrivers(ServerConsole *console)
{
   console->printf(L"Loaded network device drivers:\n");
   for (int i = 0; i < g_deviceDriverCount; i++)
      console->printf(L"   %-32ls %-16ls\n", g_deviceDrivers[i]->getName(), g_deviceDrivers[i]->getVersion());
   console->printf(L"%d drivers loaded\n", g_deviceDriverCount);
}
