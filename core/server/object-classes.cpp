// The composition of the object class registry: each folder registers the
// classes it owns, in the order read here, and the order the tree load reads
// the classes in; and who makes a new data collection target's data tables.
#include "ovcore-server-object-classes.h"

#include "ovcore-business.h"
#include "ovcore-classes.h"
#include "ovcore-datacoll-tables.h"
#include "ovcore-nodes.h"
#include "ovcore-objects-class-registry.h"
#include "ovcore-objects-classes.h"
#include "ovcore-objects-insert.h"

// The built-in objects first; then each class after the classes its objects
// refer to (racks before the chassis that bind to them, traffic observers
// before their observation points).
static void SetLoadOrder()
{
   SetObjectClassLoadOrder({OBJECT_NETWORK, OBJECT_SERVICEROOT, OBJECT_TEMPLATEROOT, OBJECT_NETWORKMAPROOT, OBJECT_DASHBOARDROOT,
                            OBJECT_ASSETROOT, OBJECT_BUSINESSSERVICEROOT, OBJECT_ZONE, OBJECT_CONDITION, OBJECT_SUBNET,
                            OBJECT_MOBILEDEVICE, OBJECT_NODE, OBJECT_ACCESSPOINT, OBJECT_INTERFACE, OBJECT_NETWORKSERVICE,
                            OBJECT_VPNCONNECTOR, OBJECT_CLUSTER, OBJECT_SENSOR, OBJECT_CLOUDDOMAIN, OBJECT_RESOURCE, OBJECT_COLLECTOR,
                            OBJECT_RACK, OBJECT_CHASSIS, OBJECT_FACILITY, OBJECT_COOLINGZONE, OBJECT_CIRCUIT, OBJECT_ASSET,
                            OBJECT_CONTAINER, OBJECT_TEMPLATEGROUP, OBJECT_WIRELESSDOMAIN, OBJECT_TEMPLATE, OBJECT_DASHBOARD,
                            OBJECT_DASHBOARDTEMPLATE, OBJECT_DASHBOARDGROUP, OBJECT_NETWORKMAPGROUP, OBJECT_NETWORKMAP,
                            OBJECT_BUSINESSSERVICEPROTOTYPE, OBJECT_BUSINESSSERVICE, OBJECT_TRAFFICOBSERVER, OBJECT_OBSERVATIONPOINT,
                            OBJECT_ROOM, OBJECT_POWERDOMAIN, OBJECT_ASSETGROUP});
}

void RegisterAllObjectClasses()
{
   RegisterObjectModelHooks();
   RegisterClassesObjectClasses();
   RegisterBusinessObjectClasses();
   RegisterNodeObjectClasses();
   SetLoadOrder();
   SetObjectDataTablesCreator(CreateObjectDataTables);
}
