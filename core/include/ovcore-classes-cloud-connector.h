// Cloud connectors: the function tables through which server modules reach
// cloud and container platforms, the records of what a discovery found, and
// the registry that the core fills from the loaded modules at start-up.
//
// A module that offers a connector points its descriptor's
// cloudConnectorInterface at a table whose entries initialize, discover,
// getMetric and getResourceState are set; the core calls no other entry.
// The table's layout is a binary interface with modules built apart from
// the server: fixed entry order, no entry removed.
//
// Discovery hands the core a list of descriptor trees allocated with new;
// the core owns and deletes them, and deleting a descriptor deletes its
// tags, its children and the siblings after it.
//
// Thread-safety: the registry is written only by InitCloudConnectors during
// start-up and read without a lock afterwards. Connector entries are called
// from poller and data collector threads at once; a module guards its own
// state.
#pragma once

#include <ovarray.h>
#include <ovstrlist.h>
#include <ovstrmap.h>

#include <cstddef>
#include <cstdint>

typedef struct json_t json_t;

// Results of a connector's initialize.
typedef int32_t CloudConnectorStatus;
#define CLOUD_CONNECTOR_SUCCESS 0
#define CLOUD_CONNECTOR_UNAVAILABLE 1
#define CLOUD_CONNECTOR_NOT_IMPLEMENTED 2
#define CLOUD_CONNECTOR_API_ERROR 3
#define CLOUD_CONNECTOR_AUTH_ERROR 4

// States of a cloud resource as connectors report them.
#define RESOURCE_STATE_UNKNOWN 0
#define RESOURCE_STATE_ACTIVE 1
#define RESOURCE_STATE_DEGRADED 2
#define RESOURCE_STATE_INACTIVE 3
#define RESOURCE_STATE_FAILED 4
#define RESOURCE_STATE_CREATING 5
#define RESOURCE_STATE_DELETING 6
#define RESOURCE_STATE_UNREACHABLE 7

// One discovered resource; texts are UTF-8 and zero-terminated.
struct ResourceDescriptor
{
   char cloudId[1024] = "";
   char name[64] = "";
   char type[256] = ""; // e.g. "docker.container"
   char region[128] = "";
   int16_t state = RESOURCE_STATE_UNKNOWN;
   char providerState[256] = ""; // the platform's own state word
   StringMap *tags = nullptr;    // owned; null for none
   char host[256] = "";          // host name or address; empty for none
   ResourceDescriptor *firstChild = nullptr;
   ResourceDescriptor *next = nullptr;

   ResourceDescriptor() = default;
   ResourceDescriptor(const ResourceDescriptor &) = delete;
   ResourceDescriptor &operator=(const ResourceDescriptor &) = delete;
   // The siblings go in a loop, so a long list does not nest destructors.
   ~ResourceDescriptor()
   {
      delete tags;
      delete firstChild;
      ResourceDescriptor *sibling = next;
      while (sibling != nullptr)
      {
         ResourceDescriptor *following = sibling->next;
         sibling->next = nullptr;
         delete sibling;
         sibling = following;
      }
   }
};

// One metric a connector reads for resources of a type; texts are
// zero-terminated. The codes and the number are given by each connector
// for clients to read; nothing in the core reads them.
struct MetricDefinition
{
   wchar_t name[256] = L"";
   wchar_t displayName[256] = L"";
   wchar_t unit[64] = L"";
   wchar_t description[1024] = L"";
   int32_t code1 = 0;
   int32_t code2 = 0;
   int32_t number = 300;
};

struct CloudConnectorInterface
{
   CloudConnectorStatus (*initialize)(); // success registers the connector
   void (*shutdown)();
   // credentials: a copy the caller frees afterwards, null for none; filter:
   // the domain's discovery filter, empty for none. Null: no results.
   ResourceDescriptor *(*discover)(json_t *credentials, const wchar_t *filter);
   // A new owning list for the caller; null when the type has none.
   ObjectArray<MetricDefinition> *(*getAvailableMetrics)(const wchar_t *resourceType);
   // A data collection result code; the value goes into buffer (bufferSize
   // characters). context is always null.
   int (*getMetric)(const wchar_t *resourceId, const wchar_t *metricName, void *context, wchar_t *buffer, size_t bufferSize,
                    json_t *credentials);
   void *reserved;
   // The resource state, negative on failure; the platform's state word
   // (UTF-8) goes into providerState (bufferSize bytes).
   int16_t (*getResourceState)(const wchar_t *resourceId, char *providerState, size_t bufferSize, json_t *credentials);
};

// The text of an initialize result; "Unknown error" for other codes.
const wchar_t *GetCloudConnectorErrorMessage(CloudConnectorStatus status);
// The connector registered under the (module's upper-case) name; null when
// none is.
CloudConnectorInterface *FindCloudConnector(const wchar_t *name);
// The registered names, new for the caller.
StringList *GetCloudConnectorNames();
