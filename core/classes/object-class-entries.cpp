// This folder's entries in the object class registry: the console dump's
// lines of subnets, zones and access points, how clients create the
// folder's classes, and how they load from the store and which indexes their
// objects join.
#include "object-creation.h"

#include "ovcore-classes-accesspoint.h"
#include "ovcore-classes-chassis.h"
#include "ovcore-classes-circuit.h"
#include "ovcore-classes-clouddomain.h"
#include "ovcore-classes-cluster.h"
#include "ovcore-classes-collector.h"
#include "ovcore-classes-condition.h"
#include "ovcore-classes-container.h"
#include "ovcore-classes-coolingzone.h"
#include "ovcore-classes-dashboard.h"
#include "ovcore-classes-facility.h"
#include "ovcore-classes-mobiledevice.h"
#include "ovcore-classes-networkmap.h"
#include "ovcore-classes-resource.h"
#include "ovcore-classes-roots.h"
#include "ovcore-classes-sensor.h"
#include "ovcore-classes-subnet.h"
#include "ovcore-classes-template.h"
#include "ovcore-classes-templategroup.h"
#include "ovcore-classes-vpnconnector.h"
#include "ovcore-classes-wirelessdomain.h"
#include "ovcore-classes-zone.h"
#include "ovcore-classes.h"
#include "ovcore-events-builder.h"
#include "ovcore-objects-class-creation.h"
#include "ovcore-objects-class-registry.h"
#include "ovcore-objects-indexes.h"
#include "ovcore-objects-usable-address.h"
#include "ovcore-objects-zone-uin.h"
#include "ovcore-classes-macdb.h"

#include "../objects/object-zone-member.h"

#include <ovsrvconsole.h>
#include <ovsrvflags.h>

// Describes object classes to the registry as ObjectClassEntry records, whose fields hold
// callbacks, store queries and index pointers. The static functions above the registration are
// those callbacks: they take a plain NetObj and cast it to the class of the entry they are set in.
// RegisterClassesObjectClasses fills one local entry per class and hands it over once complete.
// Stored classes name a row source and a factory for empty objects, while the built-in roots give
// functions that reach objects already held in global pointers. Subnet handling depends on the
// zoning flag, which picks both the parent and the address index.
static void DumpSubnet(ServerConsole *console, const NetObj &object)
{
   InetAddress address = static_cast<const Subnet &>(object).getIpAddress();
   console->printf(L"   IP address..........: %ls/%d\n", address.toString().cstr(), address.getMaskBits());
}

static void DumpZone(ServerConsole *console, const NetObj &object)
{
   // The cast is unchecked. It holds because this function is set only in the OBJECT_ZONE entry;
   // setting it for another class would read the object as something it is not.
   const Zone &zone = static_cast<const Zone &>(object);
   console->printf(L"   UIN.................: %d\n", zone.getUIN());
   zone.dumpState(console);
}

static void DumpAccessPoint(ServerConsole *console, const NetObj &object)
{
   const AccessPoint &accessPoint = static_cast<const AccessPoint &>(object);
   console->printf(L"   MAC address.........: %ls\n   IP address..........: %ls\n",
                   accessPoint.getMacAddress().toString(MacAddressNotation::COLON_SEPARATED).cstr(),
                   accessPoint.getPrimaryIpAddress().toString().cstr());
}

// Picks the parent of a loaded subnet: its zone when zoning is on, otherwise the network root. The
// flag tested here is the one ChangeSubnetIndexes tests, so parent and address index follow the
// same mode.
static void LinkSubnet(const std::shared_ptr<NetObj> &subnet)
{
   if (IsServerFlagSet(AF_ENABLE_ZONING))
      LinkSubnetToZone(std::static_pointer_cast<Subnet>(subnet));
   else
      LinkSubnetToEntireNetwork(std::static_pointer_cast<Subnet>(subnet));
}

// A subnet without a usable address is in no address index.
static void ChangeSubnetIndexes(const NetObj &object, IndexChange change)
{
   const Subnet &subnet = static_cast<const Subnet &>(object);
   InetAddress address = subnet.getIpAddress();
   if (!IsUsableUnicastAddress(address))
      return;
   // With zoning on, the address index belongs to the zone, so the same network can exist once in
   // each zone. With zoning off there is one global index.
   if (IsServerFlagSet(AF_ENABLE_ZONING))
   {
      std::shared_ptr<Zone> zone = ZoneOfMember(subnet, L"subnet");
      // A subnet whose zone is not found joins no address index, and on leaving there is no index
      // to take it from.
      if (zone == nullptr)
         return;
      // Joining stores a shared pointer, which SharedObjectOf gets from the plain reference.
      // Leaving needs only the reference, so it works without taking a new share of the object.
      if (change == IndexChange::JOIN)
         zone->addToIndex(SharedObjectOf(subnet));
      else
         zone->removeFromIndex(subnet);
   }
   else if (change == IndexChange::JOIN)
   {
      g_idxSubnetByAddr.put(address, SharedObjectOf(subnet));
   }
   else
   {
      g_idxSubnetByAddr.remove(address);
   }
}

// Posts the event that tells of a new subnet. It applies the same address test as
// ChangeSubnetIndexes, so a subnet that is kept out of the address index for its address is not
// announced either.
static void AnnounceSubnet(const NetObj &object)
{
   const Subnet &subnet = static_cast<const Subnet &>(object);
   InetAddress address = subnet.getIpAddress();
   if (!IsUsableUnicastAddress(address))
      return;
   // The event's source is the system event source and not the subnet, which is why the subnet's
   // ID, name, address and mask travel as parameters. The mask is given as a bit count, such as
   // 24, and not as a dotted mask.
   EventBuilder(SYS_SUBNET_ADDED, GetSystemEventSourceId())
       .param(L"subnetObjectId", subnet.getId(), EventBuilder::OBJECT_ID_FORMAT)
       .param(L"subnetName", subnet.getName())
       .param(L"ipAddress", address)
       .param(L"networkMask", static_cast<uint32_t>(address.getMaskBits()))
       .post();
}

static void LinkZoneToEntireNetwork(const std::shared_ptr<NetObj> &zone)
{
   // A zone loaded in deleted state gets no parent link, so it does not show up below the network
   // root.
   if (!zone->isDeleted())
      NetObj::linkObjects(g_entireNetwork, zone);
}

// Gives the key of the zone index, the UIN in place of the object ID: a zone with UIN 7 is found
// under key 7 whatever its ID. Client creation refuses UINs of zero or less, so the widening to 64
// bits keeps the number of a zone made that way unchanged.
static uint64_t ZoneUIN(const NetObj &zone)
{
   return static_cast<uint64_t>(static_cast<const Zone &>(zone).getUIN());
}

// A deleted zone's UIN stays taken, so that no later zone reuses it.
static void ChangeZoneIndexes(const NetObj &zone, IndexChange change)
{
   // Joining needs no step here, as the entry names g_idxZoneByUIN as the class index. Only
   // leaving has extra work, because the UIN has to be remembered after the zone is gone.
   if (change == IndexChange::LEAVE)
      RememberZoneUIN(static_cast<const Zone &>(zone).getUIN());
}

static void ChangeAccessPointIndexes(const NetObj &object, IndexChange change)
{
   const AccessPoint &accessPoint = static_cast<const AccessPoint &>(object);
   // The MAC database takes a shared pointer on joining and a plain reference on leaving, as the
   // zone's subnet index does. Each JOIN needs its LEAVE, or the database would go on answering
   // with an access point that has left.
   if (change == IndexChange::JOIN)
      MacDbAddAccessPoint(SharedObjectOf(accessPoint));
   else
      MacDbRemoveAccessPoint(accessPoint);
}

// Loads a built-in root into the object that already exists. The template argument is the address
// of the global pointer and not its value, so the pointer is read when the load runs. Registration
// may thus come before the root is created, but the load may not: it dereferences the pointer
// without a test.
template <typename Root, std::shared_ptr<Root> *root> static void LoadRootProperties(db_handle_t *hdb, db_statement_t **preparedStatements)
{
   (*root)->loadFromDatabase(hdb, preparedStatements);
}

template <typename Root, std::shared_ptr<Root> *root> static NetObj *RootObject()
{
   // The result is a borrowed pointer that the global shared pointer keeps alive, and it is null
   // while the root has not been created. Callers must not delete it.
   return root->get();
}

// Fills and registers one entry per class. A field that is not set keeps the entry's default, so
// what an entry leaves out matters as much as what it sets: without creation functions, for
// example, this registration offers clients no way to create the class. A new class needs its own
// block here, with all fields set before RegisterObjectClass is called.
void RegisterClassesObjectClasses()
{
   ObjectClassEntry subnet{OBJECT_SUBNET};
   subnet.dumpProperties = DumpSubnet;
   subnet.createFromMessage = CreateSubnetFromMessage;
   subnet.createFromJson = CreateSubnetFromJson;
   subnet.loadName = L"subnet";
   // The list is a table name, which may carry a WHERE clause, as the zone and container entries
   // show. Text added here has to stay valid in that position of a query.
   subnet.objectList = L"subnets";
   subnet.createStored = CreateEmptyObject<Subnet>;
   // Subnets are linked to their parent before insertion, zones only after it. The two hooks are
   // separate fields, so moving a function from one to the other changes what the object is linked
   // to while it is being inserted.
   subnet.beforeLoadInsert = LinkSubnet;
   // The class index finds subnets by object ID. The lookup by address is a second index, kept by
   // changeIndexes, and with zoning on it lives in the zone.
   subnet.classIndex = &g_idxSubnetById;
   subnet.changeIndexes = ChangeSubnetIndexes;
   subnet.announceNew = AnnounceSubnet;
   RegisterObjectClass(subnet);
   ObjectClassEntry zone{OBJECT_ZONE};
   zone.dumpProperties = DumpZone;
   zone.createFromMessage = CreateZoneFromMessage;
   zone.createFromJson = CreateZoneFromJson;
   zone.loadName = L"zone";
   // The row with ID 4 is left out of the list because that zone is named as built in below. The
   // number stands in both places and has to be changed in both, or the built-in zone would either
   // be listed like an ordinary one or be missed.
   zone.objectList = L"zones WHERE id<>4";
   zone.createStored = CreateEmptyObject<Zone>;
   zone.builtInStoredId = 4;
   // Goes with the use of zones elsewhere here: with zoning off, subnets are linked to the network
   // root and indexed globally, so nothing in these callbacks asks for a zone.
   zone.loadedWithZoningOnly = true;
   zone.afterLoadInsert = LinkZoneToEntireNetwork;
   zone.classIndex = &g_idxZoneByUIN;
   // The zone is the one entry here that sets its own key function, because its index is ordered
   // by UIN. The other class indexes are named for the object ID and set none.
   zone.classIndexKey = ZoneUIN;
   zone.changeIndexes = ChangeZoneIndexes;
   RegisterObjectClass(zone);
   // Access points have no creation functions, so their entry covers only the dump, the load and
   // the indexes.
   ObjectClassEntry accessPoint{OBJECT_ACCESSPOINT};
   accessPoint.dumpProperties = DumpAccessPoint;
   accessPoint.loadName = L"access point";
   accessPoint.objectList = L"access_points";
   accessPoint.createStored = CreateEmptyObject<AccessPoint>;
   accessPoint.classIndex = &g_idxAccessPointById;
   accessPoint.changeIndexes = ChangeAccessPointIndexes;
   RegisterObjectClass(accessPoint);
   ObjectClassEntry container{OBJECT_CONTAINER};
   // One template instance serves both request forms, as a container needs nothing from the
   // request beyond what both forms share in NewObjectRequest.
   container.createFromMessage = CreateNamedObject<Container, true>;
   container.createFromJson = CreateNamedObject<Container, true>;
   container.loadName = L"container";
   // Several classes share the table object_containers, and the object_class number tells their
   // rows apart: 5 here, 9 for template groups, 20 for network map groups, 29 for collectors.
   // Without the condition, rows of the other classes would be loaded as Container too.
   container.objectList = L"object_containers WHERE object_class=5";
   container.createStored = CreateEmptyObject<Container>;
   RegisterObjectClass(container);
   // The variable cannot be called just template, which is a C++ keyword.
   ObjectClassEntry templateObject{OBJECT_TEMPLATE};
   templateObject.createFromMessage = CreateNamedObject<Template, true>;
   templateObject.createFromJson = CreateNamedObject<Template, true>;
   templateObject.loadName = L"template";
   templateObject.objectList = L"templates";
   templateObject.createStored = CreateEmptyObject<Template>;
   RegisterObjectClass(templateObject);
   ObjectClassEntry templateGroup{OBJECT_TEMPLATEGROUP};
   templateGroup.createFromMessage = CreateNamedObject<TemplateGroup, true>;
   templateGroup.createFromJson = CreateNamedObject<TemplateGroup, true>;
   templateGroup.loadName = L"template group";
   templateGroup.objectList = L"object_containers WHERE object_class=9";
   templateGroup.createStored = CreateEmptyObject<TemplateGroup>;
   RegisterObjectClass(templateGroup);
   ObjectClassEntry networkMapGroup{OBJECT_NETWORKMAPGROUP};
   networkMapGroup.createFromMessage = CreateNamedObject<NetworkMapGroup, true>;
   networkMapGroup.createFromJson = CreateNamedObject<NetworkMapGroup, true>;
   networkMapGroup.loadName = L"network map group";
   networkMapGroup.objectList = L"object_containers WHERE object_class=20";
   networkMapGroup.createStored = CreateEmptyObject<NetworkMapGroup>;
   RegisterObjectClass(networkMapGroup);
   ObjectClassEntry collector{OBJECT_COLLECTOR};
   collector.createFromMessage = CreateNamedObject<Collector, true>;
   collector.createFromJson = CreateNamedObject<Collector, true>;
   collector.loadName = L"collector";
   collector.objectList = L"object_containers WHERE object_class=29";
   collector.createStored = CreateEmptyObject<Collector>;
   // Collectors have a class index, unlike the containers and groups that share their table.
   collector.classIndex = &g_idxCollectorById;
   RegisterObjectClass(collector);
   ObjectClassEntry dashboardGroup{OBJECT_DASHBOARDGROUP};
   dashboardGroup.createFromMessage = CreateNamedObject<DashboardGroup, true>;
   dashboardGroup.createFromJson = CreateNamedObject<DashboardGroup, true>;
   dashboardGroup.loadName = L"dashboard group";
   dashboardGroup.objectList = L"object_containers WHERE object_class=36";
   dashboardGroup.createStored = CreateEmptyObject<DashboardGroup>;
   RegisterObjectClass(dashboardGroup);
   ObjectClassEntry cluster{OBJECT_CLUSTER};
   cluster.createFromMessage = CreateClusterFromMessage;
   cluster.createFromJson = CreateClusterFromJson;
   // The cluster is the only class here that acts on a new child: AdoptClusterMember applies the
   // cluster to it if it is a data collection target.
   cluster.adoptNewChild = AdoptClusterMember;
   cluster.loadName = L"cluster";
   cluster.objectList = L"clusters";
   cluster.createStored = CreateEmptyObject<Cluster>;
   cluster.classIndex = &g_idxClusterById;
   RegisterObjectClass(cluster);
   ObjectClassEntry dashboard{OBJECT_DASHBOARD};
   dashboard.createFromMessage = CreateNamedObject<Dashboard, false>;
   dashboard.createFromJson = CreateNamedObject<Dashboard, false>;
   dashboard.loadName = L"dashboard";
   dashboard.objectList = L"dashboards";
   dashboard.createStored = CreateEmptyObject<Dashboard>;
   RegisterObjectClass(dashboard);
   ObjectClassEntry dashboardTemplate{OBJECT_DASHBOARDTEMPLATE};
   dashboardTemplate.createFromMessage = CreateNamedObject<DashboardTemplate, false>;
   dashboardTemplate.createFromJson = CreateNamedObject<DashboardTemplate, false>;
   dashboardTemplate.loadName = L"dashboard template";
   dashboardTemplate.objectList = L"dashboard_templates";
   dashboardTemplate.createStored = CreateEmptyObject<DashboardTemplate>;
   RegisterObjectClass(dashboardTemplate);
   ObjectClassEntry circuit{OBJECT_CIRCUIT};
   circuit.createFromMessage = CreateNamedObject<Circuit, false>;
   circuit.createFromJson = CreateNamedObject<Circuit, false>;
   circuit.loadName = L"circuit";
   // Circuits and wireless domains are rows of object_containers as well, under numbers 30 and 34,
   // although they are created with false as the second template argument where the containers and
   // groups pass true.
   circuit.objectList = L"object_containers WHERE object_class=30";
   circuit.createStored = CreateEmptyObject<Circuit>;
   circuit.classIndex = &g_idxCircuitById;
   RegisterObjectClass(circuit);
   ObjectClassEntry wirelessDomain{OBJECT_WIRELESSDOMAIN};
   wirelessDomain.createFromMessage = CreateNamedObject<WirelessDomain, false>;
   wirelessDomain.createFromJson = CreateNamedObject<WirelessDomain, false>;
   wirelessDomain.loadName = L"wireless domain";
   wirelessDomain.objectList = L"object_containers WHERE object_class=34";
   wirelessDomain.createStored = CreateEmptyObject<WirelessDomain>;
   RegisterObjectClass(wirelessDomain);
   ObjectClassEntry facility{OBJECT_FACILITY};
   // Facilities, cooling zones, sensors and cloud domains go through a template that reads the
   // request itself, again with one instance for both forms.
   facility.createFromMessage = CreateObjectReadingRequest<Facility, true>;
   facility.createFromJson = CreateObjectReadingRequest<Facility, true>;
   facility.loadName = L"facility";
   facility.objectList = L"facilities";
   facility.createStored = CreateEmptyObject<Facility>;
   facility.classIndex = &g_idxFacilityById;
   RegisterObjectClass(facility);
   ObjectClassEntry coolingZone{OBJECT_COOLINGZONE};
   coolingZone.createFromMessage = CreateObjectReadingRequest<CoolingZone, true>;
   coolingZone.createFromJson = CreateObjectReadingRequest<CoolingZone, true>;
   coolingZone.loadName = L"cooling zone";
   coolingZone.objectList = L"cooling_zones";
   coolingZone.createStored = CreateEmptyObject<CoolingZone>;
   coolingZone.classIndex = &g_idxCoolingZoneById;
   RegisterObjectClass(coolingZone);
   ObjectClassEntry sensor{OBJECT_SENSOR};
   sensor.createFromMessage = CreateObjectReadingRequest<Sensor, false>;
   sensor.createFromJson = CreateObjectReadingRequest<Sensor, false>;
   // Runs for the JSON form, and can refuse the sensor because of its gateway node before the
   // object is made.
   sensor.checkJsonRequest = CheckNewSensorGateway;
   sensor.loadName = L"sensor";
   sensor.objectList = L"sensors";
   sensor.createStored = CreateEmptyObject<Sensor>;
   sensor.classIndex = &g_idxSensorById;
   RegisterObjectClass(sensor);
   ObjectClassEntry cloudDomain{OBJECT_CLOUDDOMAIN};
   cloudDomain.createFromMessage = CreateObjectReadingRequest<CloudDomain, false>;
   cloudDomain.createFromJson = CreateObjectReadingRequest<CloudDomain, false>;
   cloudDomain.loadName = L"cloud domain";
   cloudDomain.objectList = L"cloud_domains";
   cloudDomain.createStored = CreateEmptyObject<CloudDomain>;
   cloudDomain.classIndex = &g_idxCloudDomainById;
   RegisterObjectClass(cloudDomain);
   ObjectClassEntry vpnConnector{OBJECT_VPNCONNECTOR};
   vpnConnector.createFromMessage = CreateVpnConnectorFromMessage;
   vpnConnector.createFromJson = CreateVpnConnectorFromJson;
   vpnConnector.loadName = L"VPN connector";
   vpnConnector.objectList = L"vpn_connectors";
   vpnConnector.createStored = CreateEmptyObject<VPNConnector>;
   RegisterObjectClass(vpnConnector);
   ObjectClassEntry condition{OBJECT_CONDITION};
   condition.createFromMessage = CreateConditionFromMessage;
   condition.createFromJson = CreateConditionFromJson;
   condition.loadName = L"condition";
   condition.objectList = L"conditions";
   condition.createStored = CreateEmptyObject<ConditionObject>;
   condition.classIndex = &g_idxConditionById;
   // Conditions, network maps and chassis carry this mark in addition to their own class index.
   condition.lookedUpAmongAllObjects = true;
   RegisterObjectClass(condition);
   ObjectClassEntry networkMap{OBJECT_NETWORKMAP};
   networkMap.createFromMessage = CreateNetworkMapFromMessage;
   networkMap.createFromJson = CreateNetworkMapFromJson;
   networkMap.loadName = L"network map";
   networkMap.objectList = L"network_maps";
   networkMap.createStored = CreateEmptyObject<NetworkMap>;
   networkMap.classIndex = &g_idxNetMapById;
   networkMap.lookedUpAmongAllObjects = true;
   RegisterObjectClass(networkMap);
   ObjectClassEntry mobileDevice{OBJECT_MOBILEDEVICE};
   mobileDevice.createFromMessage = CreateMobileDeviceFromMessage;
   mobileDevice.createFromJson = CreateMobileDeviceFromJson;
   mobileDevice.loadName = L"mobile device";
   mobileDevice.objectList = L"mobile_devices";
   mobileDevice.createStored = CreateEmptyObject<MobileDevice>;
   mobileDevice.classIndex = &g_idxMobileDeviceById;
   RegisterObjectClass(mobileDevice);
   ObjectClassEntry chassis{OBJECT_CHASSIS};
   chassis.createFromMessage = CreateChassisFromMessage;
   chassis.createFromJson = CreateChassisFromJson;
   chassis.loadName = L"chassis";
   chassis.objectList = L"chassis";
   chassis.createStored = CreateEmptyObject<Chassis>;
   chassis.classIndex = &g_idxChassisById;
   chassis.lookedUpAmongAllObjects = true;
   RegisterObjectClass(chassis);
   ObjectClassEntry network{OBJECT_NETWORK};
   // A root is created elsewhere and held in a global pointer, so its entry has no list, load name
   // or factory. It only names the function that loads properties into the existing object.
   network.loadBuiltInObject = LoadRootProperties<Network, &g_entireNetwork>;
   network.statusRoot = RootObject<Network, &g_entireNetwork>;
   RegisterObjectClass(network);
   ObjectClassEntry serviceRoot{OBJECT_SERVICEROOT};
   serviceRoot.loadBuiltInObject = LoadRootProperties<ServiceRoot, &g_infrastructureServiceRoot>;
   serviceRoot.statusRoot = RootObject<ServiceRoot, &g_infrastructureServiceRoot>;
   RegisterObjectClass(serviceRoot);
   ObjectClassEntry templateRoot{OBJECT_TEMPLATEROOT};
   templateRoot.loadBuiltInObject = LoadRootProperties<TemplateRoot, &g_templateRoot>;
   templateRoot.statusRoot = RootObject<TemplateRoot, &g_templateRoot>;
   RegisterObjectClass(templateRoot);
   // The asset root sets no statusRoot, and neither does the dashboard root; the other five root
   // entries do.
   ObjectClassEntry assetRoot{OBJECT_ASSETROOT};
   assetRoot.loadBuiltInObject = LoadRootProperties<AssetRoot, &g_assetRoot>;
   RegisterObjectClass(assetRoot);
   ObjectClassEntry mapRoot{OBJECT_NETWORKMAPROOT};
   mapRoot.loadBuiltInObject = LoadRootProperties<NetworkMapRoot, &g_mapRoot>;
   mapRoot.statusRoot = RootObject<NetworkMapRoot, &g_mapRoot>;
   RegisterObjectClass(mapRoot);
   ObjectClassEntry dashboardRoot{OBJECT_DASHBOARDROOT};
   dashboardRoot.loadBuiltInObject = LoadRootProperties<DashboardRoot, &g_dashboardRoot>;
   RegisterObjectClass(dashboardRoot);
   ObjectClassEntry businessServiceRoot{OBJECT_BUSINESSSERVICEROOT};
   businessServiceRoot.loadBuiltInObject = LoadRootProperties<BusinessServiceRoot, &g_businessServiceRoot>;
   businessServiceRoot.statusRoot = RootObject<BusinessServiceRoot, &g_businessServiceRoot>;
   RegisterObjectClass(businessServiceRoot);
   // Like access points, resources have no creation functions here: the entry covers loading and
   // the class index.
   ObjectClassEntry resource{OBJECT_RESOURCE};
   resource.loadName = L"resource";
   resource.objectList = L"resources";
   resource.createStored = CreateEmptyObject<Resource>;
   resource.classIndex = &g_idxResourceById;
   RegisterObjectClass(resource);
}
