// The names of the object classes: the name of a class code and the code of a name, unknown ones
// giving the generic class.
#include "ovcore-objects-netobj.h"

#include <ovtext.h>

#include <strings.h>

// Maps object class codes to names and back, in wide and 8-bit form. A class code is the position
// of its name in both tables, so "Node" at position 2 belongs to code 2. The lookups by code check
// the range first, and the lookups by name share one linear search. The methods without a
// parameter pass the object's own code to the lookups by code.
static const wchar_t *s_classNamesW[] = {
    L"Generic",       L"Subnet",         L"Node",           L"Interface",         L"Network",
    L"Container",     L"Zone",           L"ServiceRoot",    L"Template",          L"TemplateGroup",
    L"TemplateRoot",  L"NetworkService", L"VPNConnector",   L"Condition",         L"Cluster",
    L"BusinessServiceProto", L"Asset",   L"AssetGroup",     L"AssetRoot",         L"NetworkMapRoot",
    L"NetworkMapGroup", L"NetworkMap",   L"DashboardRoot",  L"Dashboard",         L"DashboardTemplate",
    L"ReportGroup",   L"Report",         L"BusinessServiceRoot", L"BusinessService", L"Collector",
    L"Circuit",       L"MobileDevice",   L"Rack",           L"AccessPoint",       L"WirelessDomain",
    L"Chassis",       L"DashboardGroup", L"Sensor",         L"CloudDomain",       L"Resource",
    L"TrafficObserver", L"ObservationPoint", L"Facility",   L"PowerDomain",       L"CoolingZone",
    L"Room"};

// Must list the same names in the same order as the wide table, or the two forms of a lookup would
// disagree on a class.
static const char *s_classNamesA[] = {
    "Generic",       "Subnet",         "Node",           "Interface",         "Network",
    "Container",     "Zone",           "ServiceRoot",    "Template",          "TemplateGroup",
    "TemplateRoot",  "NetworkService", "VPNConnector",   "Condition",         "Cluster",
    "BusinessServiceProto", "Asset",   "AssetGroup",     "AssetRoot",         "NetworkMapRoot",
    "NetworkMapGroup", "NetworkMap",   "DashboardRoot",  "Dashboard",         "DashboardTemplate",
    "ReportGroup",   "Report",         "BusinessServiceRoot", "BusinessService", "Collector",
    "Circuit",       "MobileDevice",   "Rack",           "AccessPoint",       "WirelessDomain",
    "Chassis",       "DashboardGroup", "Sensor",         "CloudDomain",       "Resource",
    "TrafficObserver", "ObservationPoint", "Facility",   "PowerDomain",       "CoolingZone",
    "Room"};

// Adding a class code without a name stops the build here. Only the number of names is checked,
// not their order, so a new name must be placed at the position of its code.
static_assert(sizeof(s_classNamesW) / sizeof(s_classNamesW[0]) == OBJECT_CLASS_MAX + 1, "one wide name per class code");
static_assert(sizeof(s_classNamesA) / sizeof(s_classNamesA[0]) == OBJECT_CLASS_MAX + 1, "one 8-bit name per class code");

static bool IsKnownClass(int objectClass)
{
   // The cast turns a negative code into a huge unsigned one, so a single comparison covers both
   // ends: -1 becomes 4294967295 and is rejected.
   return static_cast<unsigned int>(objectClass) <= OBJECT_CLASS_MAX;
}

const wchar_t *NetObj::getObjectClassNameW(int objectClass)
{
   // "Custom" is in neither table, so looking that name up again gives OBJECT_GENERIC and not the
   // code it came from. The result points to static text that the caller must not free.
   return IsKnownClass(objectClass) ? s_classNamesW[objectClass] : L"Custom";
}

const char *NetObj::getObjectClassNameA(int objectClass)
{
   return IsKnownClass(objectClass) ? s_classNamesA[objectClass] : "Custom";
}

// The first code whose name matches, else OBJECT_GENERIC.
template <typename Char, typename CaseBlindCompare>
static int FindClassByName(const Char *const *names, const Char *name, CaseBlindCompare compare)
{
   if (name == nullptr)
      return OBJECT_GENERIC;
   // The bound is inclusive because OBJECT_CLASS_MAX is itself a valid code, the position of the
   // last name.
   for (int i = 0; i <= OBJECT_CLASS_MAX; i++)
      if (compare(names[i], name) == 0)
         return i;
   return OBJECT_GENERIC;
}

int NetObj::getObjectClassByNameW(const wchar_t *name)
{
   // Case is ignored, so "node" and "NODE" both give 2. A result of OBJECT_GENERIC may mean the
   // name "Generic", an unknown name or a null pointer; a caller that must tell them apart has to
   // check the name itself.
   return FindClassByName(s_classNamesW, name, ov_wcsicmp);
}

int NetObj::getObjectClassByNameA(const char *name)
{
   return FindClassByName(s_classNamesA, name, strcasecmp);
}

int NetObj::getObjectClass() const
{
   return OBJECT_GENERIC;
}

const wchar_t *NetObj::getObjectClassNameW() const
{
   // The name follows from the code getObjectClass returns, so the two cannot disagree.
   return getObjectClassNameW(getObjectClass());
}

const char *NetObj::getObjectClassNameA() const
{
   return getObjectClassNameA(getObjectClass());
}
