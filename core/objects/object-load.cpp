// The tree load at start-up: the stored properties of the built-in roots,
// then every stored object class by class in a fixed order, each object
// inserted into the global indexes as it loads, then the post-load step of
// every object, which restores the links the classes keep themselves.
//
// Only the classes this build has are in the load table. A class whose list
// of objects cannot be read stops the start-up: a server running without a
// whole class would save and clean up as if those objects were gone.
#include "ovcore-business-asset.h"
#include "ovcore-classes-chassis.h"
#include "ovcore-classes-accesspoint.h"
#include "ovcore-classes-circuit.h"
#include "ovcore-classes-clouddomain.h"
#include "ovcore-classes-cluster.h"
#include "ovcore-classes-collector.h"
#include "ovcore-classes-condition.h"
#include "ovcore-classes-container.h"
#include "ovcore-classes-coolingzone.h"
#include "ovcore-classes-facility.h"
#include "ovcore-classes-dashboard.h"
#include "ovcore-classes-interface.h"
#include "ovcore-classes-mobiledevice.h"
#include "ovcore-classes-resource.h"
#include "ovcore-classes-roots.h"
#include "ovcore-classes-sensor.h"
#include "ovcore-classes-subnet.h"
#include "ovcore-classes-template.h"
#include "ovcore-classes-templategroup.h"
#include "ovcore-classes-vpnconnector.h"
#include "ovcore-classes-wirelessdomain.h"
#include "ovcore-classes-zone.h"
#include "ovcore-kernel-modules.h"
#include "ovcore-nodes-networkservice.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-class-loaders.h"
#include "ovcore-objects-load-slots.h"
#include "ovcore-objects-indexes.h"
#include "ovcore-objects-insert.h"
#include "ovcore-objects-load.h"
#include "ovcore-objects-lookup-address.h"
#include "ovcore-objects-zone-uin.h"
#include "ovcore-objects.h"
#include "ovcore-objects-memory.h"
#include "object-identity.h"
#include "object-load-cache.h"
#include "object-load.h"

#include <ovdb.h>
#include <ovlog.h>
#include <ovsrvflags.h>
#include <ovtext.h>

#include <vector>

static const wchar_t *const LOAD_TAG = L"obj.init";

namespace
{
typedef void (*LoadAction)(const std::shared_ptr<NetObj> &object);

struct ClassLoadStep
{
   const wchar_t *name; // singular, as in the messages
   const wchar_t *objectList;
   std::shared_ptr<NetObj> (*create)();
   LoadAction beforeInsert;
   LoadAction afterInsert;
   ObjectIndex *index; // leaves start-up mode after the step; null for none
   bool zoningOnly;
};
} // namespace

template <typename T> static std::shared_ptr<NetObj> CreateObject()
{
   return MakeObject<T>();
}

static void LinkZoneToEntireNetwork(const std::shared_ptr<NetObj> &zone)
{
   if (!zone->isDeleted())
      NetObj::linkObjects(g_entireNetwork, zone);
}

static void LinkSubnet(const std::shared_ptr<NetObj> &subnet)
{
   if (IsServerFlagSet(AF_ENABLE_ZONING))
      LinkSubnetToZone(std::static_pointer_cast<Subnet>(subnet));
   else
      LinkSubnetToEntireNetwork(std::static_pointer_cast<Subnet>(subnet));
}

// A proxy node takes part in its zone's proxy selection from the state it
// was stored with.
static void UpdateZoneProxyStatus(const std::shared_ptr<NetObj> &node)
{
   if (!IsServerFlagSet(AF_ENABLE_ZONING))
      return;
   std::shared_ptr<Zone> zone = FindZoneByProxyId(node->getId());
   if (zone != nullptr)
      zone->updateProxyStatus(std::static_pointer_cast<Node>(node), false);
}

// In loading order: a class is loaded after the classes its objects refer to.
static const std::vector<ClassLoadStep> LOAD_STEPS = {
    {L"zone", L"zones WHERE id<>4", CreateObject<Zone>, nullptr, LinkZoneToEntireNetwork, &g_idxZoneByUIN, true},
    {L"condition", L"conditions", CreateObject<ConditionObject>, nullptr, nullptr, &g_idxConditionById, false},
    {L"subnet", L"subnets", CreateObject<Subnet>, LinkSubnet, nullptr, &g_idxSubnetById, false},
    {L"mobile device", L"mobile_devices", CreateObject<MobileDevice>, nullptr, nullptr, &g_idxMobileDeviceById, false},
    {L"node", L"nodes", CreateObject<Node>, nullptr, UpdateZoneProxyStatus, &g_idxNodeById, false},
    {L"access point", L"access_points", CreateObject<AccessPoint>, nullptr, nullptr, &g_idxAccessPointById, false},
    {L"interface", L"interfaces", CreateObject<Interface>, nullptr, nullptr, nullptr, false},
    {L"network service", L"network_services", CreateObject<NetworkService>, nullptr, nullptr, nullptr, false},
    {L"VPN connector", L"vpn_connectors", CreateObject<VPNConnector>, nullptr, nullptr, nullptr, false},
    {L"cluster", L"clusters", CreateObject<Cluster>, nullptr, nullptr, &g_idxClusterById, false},
    {L"sensor", L"sensors", CreateObject<Sensor>, nullptr, nullptr, &g_idxSensorById, false},
    {L"cloud domain", L"cloud_domains", CreateObject<CloudDomain>, nullptr, nullptr, &g_idxCloudDomainById, false},
    {L"resource", L"resources", CreateObject<Resource>, nullptr, nullptr, &g_idxResourceById, false},
    {L"collector", L"object_containers WHERE object_class=29", CreateObject<Collector>, nullptr, nullptr, &g_idxCollectorById, false},
    {L"chassis", L"chassis", CreateObject<Chassis>, nullptr, nullptr, &g_idxChassisById, false},
    {L"facility", L"facilities", CreateObject<Facility>, nullptr, nullptr, &g_idxFacilityById, false},
    {L"cooling zone", L"cooling_zones", CreateObject<CoolingZone>, nullptr, nullptr, &g_idxCoolingZoneById, false},
    {L"circuit", L"object_containers WHERE object_class=30", CreateObject<Circuit>, nullptr, nullptr, &g_idxCircuitById, false},
    {L"asset", L"assets", CreateObject<Asset>, nullptr, nullptr, &g_idxAssetById, false},
    {L"container", L"object_containers WHERE object_class=5", CreateObject<Container>, nullptr, nullptr, nullptr, false},
    {L"template group", L"object_containers WHERE object_class=9", CreateObject<TemplateGroup>, nullptr, nullptr, nullptr, false},
    {L"wireless domain", L"object_containers WHERE object_class=34", CreateObject<WirelessDomain>, nullptr, nullptr, nullptr, false},
    {L"template", L"templates", CreateObject<Template>, nullptr, nullptr, nullptr, false},
    {L"dashboard", L"dashboards", CreateObject<Dashboard>, nullptr, nullptr, nullptr, false},
    {L"dashboard template", L"dashboard_templates", CreateObject<DashboardTemplate>, nullptr, nullptr, nullptr, false},
    {L"dashboard group", L"object_containers WHERE object_class=36", CreateObject<DashboardGroup>, nullptr, nullptr, nullptr, false},
};

namespace
{
struct RegisteredStep
{
   ClassLoadStep step;
   const wchar_t *before; // a built-in step's object list; null: after them all
};
} // namespace

// Filled before the load, read by it; both on the start-up thread.
static std::vector<RegisteredStep> s_registeredSteps;

void RegisterObjectClassLoader(const ObjectClassLoader &loader)
{
   RegisteredStep step = {{loader.name, loader.objectList, loader.create, nullptr, nullptr, nullptr, false}, loader.before};
   for (RegisteredStep &registered : s_registeredSteps)
   {
      if (wcscmp(registered.step.objectList, loader.objectList) == 0)
      {
         registered = step;
         return;
      }
   }
   s_registeredSteps.push_back(step);
}


void LinkSubnetToZone(const std::shared_ptr<Subnet> &subnet)
{
   if (subnet->isDeleted())
      return;
   std::shared_ptr<NetObj> zone = g_idxZoneByUIN.get(static_cast<uint64_t>(subnet->getZoneUIN()));
   if (zone != nullptr)
      NetObj::linkObjects(zone, subnet);
}

void LinkSubnetToEntireNetwork(const std::shared_ptr<Subnet> &subnet)
{
   if (!subnet->isDeleted())
      NetObj::linkObjects(g_entireNetwork, subnet);
}

String PluralOfClassName(const wchar_t *name)
{
   wchar_t plural[64];
   wcslcpy(plural, name, 64);
   size_t length = wcslen(plural);
   if ((length > 0) && (plural[length - 1] == L'y'))
   {
      plural[length - 1] = 0;
      wcslcat(plural, L"ies", 64);
   }
   else if (wcscmp(plural, L"chassis") != 0)
   {
      wcslcat(plural, L"s", 64);
   }
   return String(plural);
}

static void LoadRootProperties(db_handle_t *hdb, db_statement_t **preparedStatements)
{
   ovlog_debug_tag(LOAD_TAG, 2, L"Loading built-in object properties...");
   g_entireNetwork->loadFromDatabase(hdb, preparedStatements);
   for (UniversalRoot *root : std::initializer_list<UniversalRoot *>{g_infrastructureServiceRoot.get(), g_templateRoot.get(), g_mapRoot.get(),
                                                                      g_dashboardRoot.get(), g_assetRoot.get(), g_businessServiceRoot.get()})
      root->loadFromDatabase(hdb, preparedStatements);
}

static void SetStartupMode(bool on)
{
   g_idxObjectById.setStartupMode(on);
   for (const ClassLoadStep &step : LOAD_STEPS)
   {
      if (step.index != nullptr)
         step.index->setStartupMode(on);
   }
}

static void LoadDefaultZone(db_handle_t *hdb, db_statement_t **preparedStatements)
{
   auto zone = MakeObject<Zone>();
   ObjectIdentity::setGuid(*zone, uuid::generate());
   zone->loadFromDatabase(hdb, 4, preparedStatements);
   NetObjInsert(zone, false, false);
   NetObj::linkObjects(g_entireNetwork, zone);
}

static void LoadObject(const ClassLoadStep &step, db_handle_t *hdb, uint32_t id, db_statement_t **preparedStatements)
{
   std::shared_ptr<NetObj> object = step.create();
   if (!object->loadFromDatabase(hdb, id, preparedStatements))
   {
      object->destroy();
      ovlog_write_tag(OVLOG_ERROR, LOAD_TAG, L"Failed to load %ls object with ID %u from database", step.name, id);
      return;
   }
   if (step.beforeInsert != nullptr)
      step.beforeInsert(object);
   NetObjInsert(object, false, false);
   if (step.afterInsert != nullptr)
      step.afterInsert(object);
}

// False when the list of the class's objects cannot be read.
static bool LoadClass(const ClassLoadStep &step, db_handle_t *hdb, db_statement_t **preparedStatements)
{
   String plural = PluralOfClassName(step.name);
   ovlog_debug_tag(LOAD_TAG, 2, L"Loading %ls...", plural.cstr());
   wchar_t errorText[DBDRV_MAX_ERROR_TEXT] = L"";
   db_result_t *result = DBSelectEx(hdb, String::format(L"SELECT id FROM %ls", step.objectList), errorText);
   if (result == nullptr)
   {
      ovlog_write_tag(OVLOG_ERROR, LOAD_TAG, L"Cannot read the list of %ls from database (%ls); the server cannot start without them",
                      plural.cstr(), errorText);
      return false;
   }
   int count = DBGetNumRows(result);
   for (int i = 0; i < count; i++)
      LoadObject(step, hdb, DBGetFieldUInt32(result, i, 0), preparedStatements);
   DBFreeResult(result);
   return true;
}

// The registered steps that load just before the built-in one (null: after
// all of them); false when one cannot read its list.
static bool LoadRegisteredSteps(const wchar_t *before, db_handle_t *hdb, db_statement_t **preparedStatements)
{
   for (const RegisteredStep &registered : s_registeredSteps)
   {
      bool placed = (before == nullptr) ? (registered.before == nullptr) : ((registered.before != nullptr) && (wcscmp(registered.before, before) == 0));
      if (placed && !LoadClass(registered.step, hdb, preparedStatements))
         return false;
   }
   return true;
}

static bool LoadClasses(db_handle_t *hdb, db_statement_t **preparedStatements)
{
   for (const ClassLoadStep &step : LOAD_STEPS)
   {
      if (!LoadRegisteredSteps(step.objectList, hdb, preparedStatements))
         return false;
      bool loaded = (step.zoningOnly && !IsServerFlagSet(AF_ENABLE_ZONING)) || LoadClass(step, hdb, preparedStatements);
      if (step.index != nullptr)
         step.index->setStartupMode(false);
      if (!loaded)
         return false;
   }
   if (!LoadRegisteredSteps(nullptr, hdb, preparedStatements))
      return false;
   return true;
}

static void CallModuleLoadEntries()
{
   if (!IsServerFlagSet(AF_SHUTDOWN))
      ForEachModuleEntry(&OVMODULE::pfLoadObjects, [](const OVMODULE &, auto load) { load(); return false; });
}

static void PostLoadObjects()
{
   ovlog_debug_tag(LOAD_TAG, 2, L"Executing post-load object hooks...");
   std::unique_ptr<SharedObjectArray<NetObj>> objects = g_idxObjectById.getObjects();
   for (int i = 0; i < objects->size(); i++)
      objects->get(i)->postLoad();
}

static void CalculateTreeStatus()
{
   for (NetObj *root : std::initializer_list<NetObj *>{g_entireNetwork.get(), g_infrastructureServiceRoot.get(), g_templateRoot.get(),
                                                        g_mapRoot.get(), g_businessServiceRoot.get()})
      root->calculateCompoundStatus(false);
   if (IsServerFlagSet(AF_ENABLE_ZONING))
   {
      std::unique_ptr<SharedObjectArray<NetObj>> zones = g_idxZoneByUIN.getObjects();
      for (int i = 0; i < zones->size(); i++)
         zones->get(i)->calculateCompoundStatus(false);
   }
}

static bool LoadStoredTree(db_handle_t *hdb)
{
   db_statement_t *preparedStatements[LOAD_SLOT_COUNT] = {};
   LoadRootProperties(hdb, preparedStatements);
   SetStartupMode(true);
   if (IsServerFlagSet(AF_ENABLE_ZONING))
      LoadDefaultZone(hdb, preparedStatements);
   bool loaded = LoadClasses(hdb, preparedStatements);
   SetStartupMode(false);
   for (db_statement_t *statement : preparedStatements)
   {
      if (statement != nullptr)
         DBFreeStatement(statement);
   }
   return loaded;
}

bool LoadObjects()
{
   g_objectsLoading = true;
   LoadZoneUINHistory();
   db_handle_t *pooled = DBConnectionPoolAcquireConnection();
   db_handle_t *cache = IsServerFlagSet(AF_CACHE_DB_ON_STARTUP) ? CacheObjectTables(pooled) : nullptr;
   bool loaded = LoadStoredTree((cache != nullptr) ? cache : pooled);
   if (loaded)
   {
      CallModuleLoadEntries();
      PostLoadObjects();
   }
   DBConnectionPoolReleaseConnection(pooled);
   if (cache != nullptr)
      DBCloseInMemoryDatabase(cache);
   if (loaded)
      CalculateTreeStatus();
   return loaded;
}
