// Traffic connectors: the function tables through which server modules reach
// outside traffic analysers, and the registry that the core fills from the
// loaded modules at start-up.
//
// A module that offers a connector points its descriptor's
// trafficConnectorInterface at a table; the connector is registered under the
// module's name. The table's layout is a binary interface with modules built
// apart from the server: fixed entry order, no entry removed.
//
// Thread-safety: the registry is written only by InitTrafficConnectors during
// start-up and read without a lock afterwards. A connector's entries may be
// called from several threads at once; a module guards its own state.
#pragma once

#include <ovstrlist.h>

#include <cstdint>

typedef struct json_t json_t;
template <typename T> class StructArray;

// What a connector asks for when an observer is set up; texts are
// zero-terminated, null for none.
struct TrafficConnectorCredentialField
{
   const char *name; // UTF-8
   const wchar_t *displayName;
   const wchar_t *description;
   int16_t type;
   bool required;
   const wchar_t *defaultValue;
};

// One metric a connector can collect.
struct TrafficMetricDefinition
{
   wchar_t name[256];
   wchar_t displayName[256];
   wchar_t unit[64];
   wchar_t description[1024];
   uint8_t dataType;
   uint64_t requiredCapabilities; // observer capability bits; 0: none
};

// The objects a metric definitions query is made for.
#define TRAFFIC_METRIC_SCOPE_OBSERVER 0
#define TRAFFIC_METRIC_SCOPE_OBSERVATION_POINT 1
#define TRAFFIC_METRIC_SCOPE_NODE 2

struct TrafficConnectorInterface
{
   const TrafficConnectorCredentialField *credentialFields;
   size_t credentialFieldCount;
   // configuration: the observer's connector configuration, a copy the
   // caller frees afterwards, null when no observer is involved. Returns a
   // list the caller deletes, or null for none.
   StructArray<TrafficMetricDefinition> *(*getMetricDefinitions)(int scope, json_t *configuration);
};

// The connector registered under the (module's) name; null when none is.
TrafficConnectorInterface *FindTrafficConnector(const wchar_t *name);
// The registered names, new for the caller.
StringList *GetTrafficConnectorNames();
