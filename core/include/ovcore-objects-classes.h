// Object class codes: what getObjectClass answers for each kind of server
// object. The codes are stored in the database and sent to clients, so they
// never change; the name tables in core/objects/netobj-class-names.cpp
// follow the same order. Codes 25 and 26 are names without a class.
#pragma once

#define OBJECT_GENERIC 0
#define OBJECT_SUBNET 1
#define OBJECT_NODE 2
#define OBJECT_INTERFACE 3
#define OBJECT_NETWORK 4
#define OBJECT_CONTAINER 5
#define OBJECT_ZONE 6
#define OBJECT_SERVICEROOT 7
#define OBJECT_TEMPLATE 8
#define OBJECT_TEMPLATEGROUP 9
#define OBJECT_TEMPLATEROOT 10
#define OBJECT_NETWORKSERVICE 11
#define OBJECT_VPNCONNECTOR 12
#define OBJECT_CONDITION 13
#define OBJECT_CLUSTER 14
#define OBJECT_BUSINESSSERVICEPROTOTYPE 15
#define OBJECT_ASSET 16
#define OBJECT_ASSETGROUP 17
#define OBJECT_ASSETROOT 18
#define OBJECT_NETWORKMAPROOT 19
#define OBJECT_NETWORKMAPGROUP 20
#define OBJECT_NETWORKMAP 21
#define OBJECT_DASHBOARDROOT 22
#define OBJECT_DASHBOARD 23
#define OBJECT_DASHBOARDTEMPLATE 24
#define OBJECT_REPORTGROUP 25
#define OBJECT_REPORT 26
#define OBJECT_BUSINESSSERVICEROOT 27
#define OBJECT_BUSINESSSERVICE 28
#define OBJECT_COLLECTOR 29
#define OBJECT_CIRCUIT 30
#define OBJECT_MOBILEDEVICE 31
#define OBJECT_RACK 32
#define OBJECT_ACCESSPOINT 33
#define OBJECT_WIRELESSDOMAIN 34
#define OBJECT_CHASSIS 35
#define OBJECT_DASHBOARDGROUP 36
#define OBJECT_SENSOR 37
#define OBJECT_CLOUDDOMAIN 38
#define OBJECT_RESOURCE 39
#define OBJECT_TRAFFICOBSERVER 40
#define OBJECT_OBSERVATIONPOINT 41
#define OBJECT_FACILITY 42
#define OBJECT_POWERDOMAIN 43
#define OBJECT_COOLINGZONE 44
#define OBJECT_ROOM 45

// The highest code that has a name of its own; any other code is "Custom".
#define OBJECT_CLASS_MAX 45
