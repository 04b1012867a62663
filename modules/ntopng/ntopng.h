// The ntopng traffic connector's pieces as the module's files share them:
// the credentials readers, the REST request layer (version 2 paths under
// /lua/rest/v2/), the connector-side cache and the readers behind the
// connector table. Every request is built from the observer's credentials
// (a copy the core frees after the call); nothing but the cache outlives a
// call.
//
// Thread-safety: every function may run on several core threads at once;
// the cache has its own lock (NtopngCacheLock), held by a reader while it
// reads a cached value, which stays the cache's.
#pragma once

#include <ovbytestream.h>
#include <ovcore-business-traffic-connector.h>
#include <ovfixed-text.h>

#include <jansson.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>

#define NTOPNG_DEBUG_TAG L"ntopng"

extern const TrafficConnectorCredentialField g_ntopngCredentialFields[7];

// A number member as the credentials give it (string in any base, integer,
// boolean); the default for any other type or an absent member.
int64_t NtopngCredentialNumber(json_t *credentials, const char *name, int64_t defaultValue);
// Verification is off only for "false" (any case), JSON false or 0.
bool NtopngVerifyTls(json_t *credentials);
// "url" without its trailing "/" characters; empty when it is no string.
std::string NtopngBaseUrl(json_t *credentials);
// The UTF-8 text with every byte but letters, digits and "-._~" encoded, so
// that it stays one piece of a query or a path.
std::string NtopngQueryPart(const char *text);
// Flags as ntopng writes them: "true" in any case, JSON true, non-zero.
bool NtopngIsTrue(json_t *value);

// One HTTP exchange; false with *status set when no answer came.
bool NtopngHttpRequest(json_t *credentials, const char *path, const char *body, ByteStream *response, long *httpCode,
                       TrafficConnectorStatus *status);
// The REST envelope of a successful call (rc 0), new for the caller; null
// with *status set otherwise.
json_t *NtopngApiRequest(json_t *credentials, const char *path, const char *body, TrafficConnectorStatus *status);
json_t *NtopngApiPost(json_t *credentials, const char *path, json_t *body, TrafficConnectorStatus *status);
// Whether the endpoint answers with a REST envelope, whatever its HTTP code;
// its rc goes to *rc.
bool NtopngApiProbe(json_t *credentials, const char *path, json_t *body, int64_t *rc);

TrafficConnectorStatus NtopngGetBackendInfo(json_t *credentials, TrafficBackendInfo *info);
uint64_t NtopngGetCapabilities(json_t *credentials);
TrafficConnectorStatus NtopngDiscoverPoints(json_t *credentials, ObservationPointDescriptor **points);
ObjectArray<TrafficMetricDefinition> *NtopngGetMetricDefinitions(uint32_t level, json_t *credentials);
TrafficConnectorStatus NtopngSyncHostAliases(const StringMap &aliases, json_t *credentials);

// The cache's clock: seconds since 1970, the system clock unless a test set
// its own (null brings the system clock back).
time_t NtopngNow();
void SetNtopngClock(time_t (*clock)());

// Held by readers around every use of a cached value.
std::unique_lock<std::mutex> NtopngCacheLock();
// Cached values, borrowed under the lock; null when none is fresh enough.
json_t *GetCachedInterfaceData(std::unique_lock<std::mutex> &lock, json_t *credentials, const char *pointId);
json_t *GetCachedActiveHosts(std::unique_lock<std::mutex> &lock, json_t *credentials, const char *pointId);
json_t *GetCachedHostDetail(std::unique_lock<std::mutex> &lock, json_t *credentials, const char *pointId, const char *hostKey);
// Every entry not being fetched goes; the module's shutdown.
void ClearNtopngCaches();
// "%s@%d" of the host's "ip" and "vlan" (0 when absent).
std::string NtopngHostKey(json_t *host, const char *vlanMember);

// Values at a path of the data, and their text (5 when missing).
json_t *FindJsonValue(json_t *object, const char *path);
uint32_t JsonValueToText(json_t *object, const char *path, wchar_t *buffer, size_t size);
// A number member of a table row: string in any base, integer, true 1,
// anything else 0.
int64_t NtopngRowNumber(json_t *row, const char *path);

uint32_t NtopngGetObserverMetric(const wchar_t *name, wchar_t *buffer, size_t size, json_t *credentials);
uint32_t NtopngGetPointMetric(const char *pointId, const wchar_t *name, wchar_t *buffer, size_t size, json_t *credentials);
uint32_t NtopngGetPointTable(const char *pointId, const wchar_t *name, std::shared_ptr<Table> *table, json_t *credentials);
ObjectArray<TrafficHostEntry> *NtopngGetActiveHosts(const char *pointId, json_t *credentials);
uint32_t NtopngGetHostMetric(const char *pointId, const char *hostKey, const wchar_t *name, wchar_t *buffer, size_t size,
                             json_t *credentials);
uint32_t NtopngGetHostTable(const char *pointId, const char *hostKey, const wchar_t *name, std::shared_ptr<Table> *table,
                            json_t *credentials);

// The connector table the module's descriptor points at.
extern TrafficConnectorInterface g_ntopngConnector;
