// This folder's entries in the object class registry: what the console dump
// adds for subnets, zones and access points, and how clients create the
// folder's classes.
#include "object-creation.h"

#include "ovcore-classes-accesspoint.h"
#include "ovcore-classes-circuit.h"
#include "ovcore-classes-clouddomain.h"
#include "ovcore-classes-collector.h"
#include "ovcore-classes-container.h"
#include "ovcore-classes-coolingzone.h"
#include "ovcore-classes-dashboard.h"
#include "ovcore-classes-facility.h"
#include "ovcore-classes-networkmap.h"
#include "ovcore-classes-sensor.h"
#include "ovcore-classes-template.h"
#include "ovcore-classes-templategroup.h"
#include "ovcore-classes-wirelessdomain.h"
#include "ovcore-classes.h"
#include "ovcore-classes-subnet.h"
#include "ovcore-classes-zone.h"
#include "ovcore-objects-class-creation.h"
#include "ovcore-objects-class-registry.h"

#include <ovsrvconsole.h>

static void DumpSubnet(ServerConsole *console, const NetObj &object)
{
   InetAddress address = static_cast<const Subnet &>(object).getIpAddress();
   console->printf(L"   IP address..........: %ls/%d\n", address.toString().cstr(), address.getMaskBits());
}

static void DumpZone(ServerConsole *console, const NetObj &object)
{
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

void RegisterClassesObjectClasses()
{
   ObjectClassEntry subnet{OBJECT_SUBNET};
   subnet.dumpProperties = DumpSubnet;
   subnet.createFromMessage = CreateSubnetFromMessage;
   subnet.createFromJson = CreateSubnetFromJson;
   RegisterObjectClass(subnet);
   ObjectClassEntry zone{OBJECT_ZONE};
   zone.dumpProperties = DumpZone;
   zone.createFromMessage = CreateZoneFromMessage;
   zone.createFromJson = CreateZoneFromJson;
   RegisterObjectClass(zone);
   ObjectClassEntry accessPoint{OBJECT_ACCESSPOINT};
   accessPoint.dumpProperties = DumpAccessPoint;
   RegisterObjectClass(accessPoint);
   ObjectClassEntry container{OBJECT_CONTAINER};
   container.createFromMessage = CreateNamedObject<Container, true>;
   container.createFromJson = CreateNamedObject<Container, true>;
   RegisterObjectClass(container);
   ObjectClassEntry templateObject{OBJECT_TEMPLATE};
   templateObject.createFromMessage = CreateNamedObject<Template, true>;
   templateObject.createFromJson = CreateNamedObject<Template, true>;
   RegisterObjectClass(templateObject);
   ObjectClassEntry templateGroup{OBJECT_TEMPLATEGROUP};
   templateGroup.createFromMessage = CreateNamedObject<TemplateGroup, true>;
   templateGroup.createFromJson = CreateNamedObject<TemplateGroup, true>;
   RegisterObjectClass(templateGroup);
   ObjectClassEntry networkMapGroup{OBJECT_NETWORKMAPGROUP};
   networkMapGroup.createFromMessage = CreateNamedObject<NetworkMapGroup, true>;
   networkMapGroup.createFromJson = CreateNamedObject<NetworkMapGroup, true>;
   RegisterObjectClass(networkMapGroup);
   ObjectClassEntry collector{OBJECT_COLLECTOR};
   collector.createFromMessage = CreateNamedObject<Collector, true>;
   collector.createFromJson = CreateNamedObject<Collector, true>;
   RegisterObjectClass(collector);
   ObjectClassEntry dashboardGroup{OBJECT_DASHBOARDGROUP};
   dashboardGroup.createFromMessage = CreateNamedObject<DashboardGroup, true>;
   dashboardGroup.createFromJson = CreateNamedObject<DashboardGroup, true>;
   RegisterObjectClass(dashboardGroup);
   ObjectClassEntry cluster{OBJECT_CLUSTER};
   cluster.createFromMessage = CreateClusterFromMessage;
   cluster.createFromJson = CreateClusterFromJson;
   cluster.adoptNewChild = AdoptClusterMember;
   RegisterObjectClass(cluster);
   ObjectClassEntry dashboard{OBJECT_DASHBOARD};
   dashboard.createFromMessage = CreateNamedObject<Dashboard, false>;
   dashboard.createFromJson = CreateNamedObject<Dashboard, false>;
   RegisterObjectClass(dashboard);
   ObjectClassEntry dashboardTemplate{OBJECT_DASHBOARDTEMPLATE};
   dashboardTemplate.createFromMessage = CreateNamedObject<DashboardTemplate, false>;
   dashboardTemplate.createFromJson = CreateNamedObject<DashboardTemplate, false>;
   RegisterObjectClass(dashboardTemplate);
   ObjectClassEntry circuit{OBJECT_CIRCUIT};
   circuit.createFromMessage = CreateNamedObject<Circuit, false>;
   circuit.createFromJson = CreateNamedObject<Circuit, false>;
   RegisterObjectClass(circuit);
   ObjectClassEntry wirelessDomain{OBJECT_WIRELESSDOMAIN};
   wirelessDomain.createFromMessage = CreateNamedObject<WirelessDomain, false>;
   wirelessDomain.createFromJson = CreateNamedObject<WirelessDomain, false>;
   RegisterObjectClass(wirelessDomain);
   ObjectClassEntry facility{OBJECT_FACILITY};
   facility.createFromMessage = CreateObjectReadingRequest<Facility, true>;
   facility.createFromJson = CreateObjectReadingRequest<Facility, true>;
   RegisterObjectClass(facility);
   ObjectClassEntry coolingZone{OBJECT_COOLINGZONE};
   coolingZone.createFromMessage = CreateObjectReadingRequest<CoolingZone, true>;
   coolingZone.createFromJson = CreateObjectReadingRequest<CoolingZone, true>;
   RegisterObjectClass(coolingZone);
   ObjectClassEntry sensor{OBJECT_SENSOR};
   sensor.createFromMessage = CreateObjectReadingRequest<Sensor, false>;
   sensor.createFromJson = CreateObjectReadingRequest<Sensor, false>;
   sensor.checkJsonRequest = CheckNewSensorGateway;
   RegisterObjectClass(sensor);
   ObjectClassEntry cloudDomain{OBJECT_CLOUDDOMAIN};
   cloudDomain.createFromMessage = CreateObjectReadingRequest<CloudDomain, false>;
   cloudDomain.createFromJson = CreateObjectReadingRequest<CloudDomain, false>;
   RegisterObjectClass(cloudDomain);
   ObjectClassEntry vpnConnector{OBJECT_VPNCONNECTOR};
   vpnConnector.createFromMessage = CreateVpnConnectorFromMessage;
   vpnConnector.createFromJson = CreateVpnConnectorFromJson;
   RegisterObjectClass(vpnConnector);
   ObjectClassEntry condition{OBJECT_CONDITION};
   condition.createFromMessage = CreateConditionFromMessage;
   condition.createFromJson = CreateConditionFromJson;
   RegisterObjectClass(condition);
   ObjectClassEntry networkMap{OBJECT_NETWORKMAP};
   networkMap.createFromMessage = CreateNetworkMapFromMessage;
   networkMap.createFromJson = CreateNetworkMapFromJson;
   RegisterObjectClass(networkMap);
   ObjectClassEntry mobileDevice{OBJECT_MOBILEDEVICE};
   mobileDevice.createFromMessage = CreateMobileDeviceFromMessage;
   mobileDevice.createFromJson = CreateMobileDeviceFromJson;
   RegisterObjectClass(mobileDevice);
   ObjectClassEntry chassis{OBJECT_CHASSIS};
   chassis.createFromMessage = CreateChassisFromMessage;
   chassis.createFromJson = CreateChassisFromJson;
   RegisterObjectClass(chassis);
}
