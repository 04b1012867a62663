// Traffic connectors: the function tables through which server modules reach
// outside traffic analysers, and the registry that the core fills from the
// loaded modules at start-up.
//
// A module that offers a connector points its descriptor's
// trafficConnectorInterface at a table; the connector is registered under the
// module's name once its initialize (when it has one) succeeds. The table's
// layout is a binary interface with modules built apart from the server:
// fixed entry order, no entry removed. Any entry may be null for "not
// supported"; callers check each before they call it. Every function that
// takes credentials gets a private copy of the observer's credentials (or
// null), which the caller frees when the call returns.
//
// Thread-safety: the registry is written only by InitTrafficConnectors during
// start-up and read without a lock afterwards. A connector's entries (all
// but initialize) may be called from several threads at once; a module
// guards its own state.
#pragma once

#include <ovarray.h>
#include <ovinetaddr.h>
#include <ovmacaddr.h>
#include <ovstrlist.h>

#include <cstdint>
#include <ctime>
#include <memory>

typedef struct json_t json_t;
class StringMap;
class Table;

// Results of a connector's functions (metric and table reads return data
// collection result codes instead).
typedef int32_t TrafficConnectorStatus;
#define TC_SUCCESS 0
#define TC_UNAVAILABLE 1
#define TC_NOT_IMPLEMENTED 2
#define TC_API_ERROR 3
#define TC_AUTH_ERROR 4

// The capability bit by which a backend accepts host aliases.
#define TRAFFIC_CAPABILITY_HOST_ALIASES UINT64_C(0x40)

// Types of credential fields; a password is never shown to clients.
#define TRAFFIC_CREDENTIAL_STRING 0
#define TRAFFIC_CREDENTIAL_PASSWORD 1
#define TRAFFIC_CREDENTIAL_INTEGER 2
#define TRAFFIC_CREDENTIAL_BOOLEAN 3

// One key of the credentials object a connector expects; texts are
// zero-terminated, null for none.
struct TrafficConnectorCredentialField
{
   const char *name; // UTF-8
   const wchar_t *displayName;
   const wchar_t *description;
   int32_t type;
   bool required;
   const wchar_t *defaultValue;
};

// What a connection test learns of the analyser; UTF-8 texts.
struct TrafficBackendInfo
{
   char product[64];
   char version[64];
   char edition[64];
   uint64_t capabilities;
};

// One capture point of an analyser, in a chain the connector allocates and
// the caller frees (each descriptor with its network list).
struct ObservationPointDescriptor
{
   char externalId[128]; // UTF-8, unique per observer
   char name[64];
   char pointType[32];
   int16_t state; // 0 unknown, 1 active, 2 inactive
   char providerState[64];
   // Whether the point's hosts are worth matching to nodes, as the connector
   // judges it: a new point starts with this scope, an operator's later
   // choice stands.
   bool inScope;
   uint32_t samplingRate; // 1: every packet, 0: unknown
   StringList *localNetworks;
   ObservationPointDescriptor *next;
};

// One host seen at a point.
struct TrafficHostEntry
{
   char hostKey[128]; // UTF-8, unique within the point
   InetAddress ipAddress;
   int32_t vlan;
   MacAddress macAddress;
   wchar_t name[192];
   uint32_t flags; // 0x1 local, 0x2 multicast, 0x4 broadcast, 0x8 blacklisted
   time_t firstSeen;
   time_t lastSeen;
};

// One metric or table a connector offers.
struct TrafficMetricDefinition
{
   wchar_t name[256];
   wchar_t displayName[256];
   wchar_t units[64];
   wchar_t description[1024];
   uint8_t type; // 0 single value, 1 table
   uint64_t requiredCapabilities; // 0: always offered
};

// The objects a metric definitions query is made for.
#define TRAFFIC_METRIC_SCOPE_OBSERVER 0
#define TRAFFIC_METRIC_SCOPE_OBSERVATION_POINT 1
#define TRAFFIC_METRIC_SCOPE_NODE 2

struct TrafficConnectorInterface
{
   TrafficConnectorStatus (*initialize)();
   TrafficConnectorStatus (*testConnection)(json_t *credentials, TrafficBackendInfo *info);
   uint64_t (*getCapabilities)(json_t *credentials);
   TrafficConnectorStatus (*discoverPoints)(json_t *credentials, ObservationPointDescriptor **points);
   uint32_t (*getObserverMetric)(const wchar_t *metric, wchar_t *value, size_t size, json_t *credentials);
   uint32_t (*getPointMetric)(const char *pointId, const wchar_t *metric, wchar_t *value, size_t size, json_t *credentials);
   uint32_t (*getPointTable)(const char *pointId, const wchar_t *table, std::shared_ptr<Table> *result, json_t *credentials);
   ObjectArray<TrafficHostEntry> *(*getActiveHosts)(const char *pointId, json_t *credentials);
   uint32_t (*getHostMetric)(const char *pointId, const char *hostKey, const wchar_t *metric, wchar_t *value, size_t size,
                             json_t *credentials);
   uint32_t (*getHostTable)(const char *pointId, const char *hostKey, const wchar_t *table, std::shared_ptr<Table> *result,
                            json_t *credentials);
   ObjectArray<TrafficMetricDefinition> *(*getMetricDefinitions)(uint32_t scope, json_t *credentials);
   TrafficConnectorStatus (*syncHostAliases)(const StringMap &aliases, json_t *credentials);
   const TrafficConnectorCredentialField *credentialFields;
   size_t credentialFieldCount;
};

// The connector registered under the (module's) name; null when none is.
TrafficConnectorInterface *FindTrafficConnector(const wchar_t *name);
// The registered names in name order, new for the caller.
StringList *GetTrafficConnectorNames();
// A new array: per connector {"name", "credentialFields": [{"name",
// "displayName", "description", "type", "required", "defaultValue"}]}.
json_t *GetTrafficConnectorsAsJson();
// The constant text of a status; "Unknown error" outside 0..4.
const wchar_t *GetTrafficConnectorErrorMessage(TrafficConnectorStatus status);
