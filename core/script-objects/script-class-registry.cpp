// The registry of the server's script classes, resolved by name from the
// language's class list once every instance is built.
#include "ovcore-script-objects-class-registry.h"

#include <ovsl-object.h>

#include <cwchar>

namespace
{
struct RegistryRow
{
   const wchar_t *name;
   const wchar_t *parent;
};

const RegistryRow s_rows[] = {
    {L"AccessPoint", L"DataCollectionTarget"},
    {L"AIOperator", L"Object"},
    {L"Alarm", L"Object"},
    {L"AlarmComment", L"Object"},
    {L"Asset", L"NetObj"},
    {L"AssetProperties", L"Object"},
    {L"BusinessService", L"NetObj"},
    {L"BusinessServiceCheck", L"Object"},
    {L"Chassis", L"DataCollectionTarget"},
    {L"Circuit", L"DataCollectionTarget"},
    {L"ClientSession", L"Object"},
    {L"Cluster", L"DataCollectionTarget"},
    {L"Collector", L"DataCollectionTarget"},
    {L"Container", L"NetObj"},
    {L"CoolingZone", L"DataCollectionTarget"},
    {L"DataPoint", L"Object"},
    {L"DCI", L"Object"},
    {L"DataCollectionTarget", L"NetObj"},
    {L"DeploymentPackage", L"Object"},
    {L"DowntimeInfo", L"Object"},
    {L"Event", L"Object"},
    {L"HardwareComponent", L"Object"},
    {L"Facility", L"DataCollectionTarget"},
    {L"Interface", L"NetObj"},
    {L"LinkDataSource", L"Object"},
    {L"MaintenanceJournalRecord", L"Object"},
    {L"MobileDevice", L"DataCollectionTarget"},
    {L"NETCONFSession", L"Object"},
    {L"NetObj", L"Object"},
    {L"NetworkMap", L"NetObj"},
    {L"NetworkMapLink", L"Object"},
    {L"NetworkPathCheckResult", L"Object"},
    {L"NetworkPath", L"Object"},
    {L"NetworkPathElement", L"Object"},
    {L"Node", L"DataCollectionTarget"},
    {L"NodeDependency", L"Object"},
    {L"OSPFArea", L"Object"},
    {L"OSPFNeighbor", L"Object"},
    {L"PowerDomain", L"DataCollectionTarget"},
    {L"Rack", L"DataCollectionTarget"},
    {L"Room", L"DataCollectionTarget"},
    {L"RadioInterface", L"Object"},
    {L"ScoredDciValue", L"Object"},
    {L"Sensor", L"DataCollectionTarget"},
    {L"CloudDomain", L"DataCollectionTarget"},
    {L"Resource", L"DataCollectionTarget"},
    {L"TrafficObserver", L"DataCollectionTarget"},
    {L"ObservationPoint", L"DataCollectionTarget"},
    {L"ServiceRoot", L"NetObj"},
    {L"SNMPTransport", L"Object"},
    {L"SNMPVarBind", L"Object"},
    {L"SoftwarePackage", L"Object"},
    {L"SSHSession", L"Object"},
    {L"Subnet", L"NetObj"},
    {L"Template", L"NetObj"},
    {L"Tunnel", L"Object"},
    {L"UserDBObject", L"Object"},
    {L"User", L"UserDBObject"},
    {L"UserGroup", L"UserDBObject"},
    {L"VLAN", L"Object"},
    {L"WebService", L"Object"},
    {L"WebServiceResponse", L"Object"},
    {L"WirelessDomain", L"NetObj"},
    {L"WirelessStation", L"Object"},
    {L"Zone", L"NetObj"},
};

// The first class of the language's list that bears the name: the
// server's instances are built before any test or module adds its own.
OVSL_Class *FindBuiltClass(const wchar_t *name)
{
   int count = OVSLGetClassCount();
   for (int i = 0; i < count; i++)
   {
      OVSL_Class *candidate = OVSLGetClass(i);
      if (wcscmp(candidate->getName(), name) == 0)
         return candidate;
   }
   return nullptr;
}

std::vector<ServerScriptClass> ResolveRegistry()
{
   std::vector<ServerScriptClass> classes;
   classes.reserve(sizeof(s_rows) / sizeof(s_rows[0]));
   for (const RegistryRow &row : s_rows)
      classes.push_back(ServerScriptClass{row.name, row.parent, FindBuiltClass(row.name)});
   return classes;
}
} // namespace

const std::vector<ServerScriptClass> &GetServerScriptClasses()
{
   static const std::vector<ServerScriptClass> classes = ResolveRegistry();
   return classes;
}

OVSL_Class *FindServerScriptClass(const wchar_t *name)
{
   for (const ServerScriptClass &entry : GetServerScriptClasses())
      if (wcscmp(entry.name, name) == 0)
         return entry.instance;
   return nullptr;
}
