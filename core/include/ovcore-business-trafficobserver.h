// A traffic observer: a traffic analyser reached through a named traffic
// connector with the observer's credentials; its observation points are
// its children.
//
// It holds what creation gives it: the connector name, the credentials and
// the synchronisation settings as text, the zone, the linked node and the
// removal policy and grace period of points that disappear. Its status poll
// tests the analyser's API through the connector: the connection state
// (0 unknown, 1 reachable, 2 unreachable, 3 credentials rejected) decides
// its status, and each change into 2 or 3, and back to 1 from them, posts
// its event. Its metrics are the connector's, and "Sync.HostAliases.*" its
// own counters. Its row in traffic_observers holds the credentials
// encrypted under its GUID; clients see them without the keys the
// connector declares as passwords, and a password sent back empty keeps
// the stored one. The sync configuration ({"hostAliases": {"enabled",
// "interval"}}) says whether and how often host aliases are pushed. Its
// configuration poll discovers the analyser's capture
// points as observation points below it and retires the ones no longer
// reported by its removal policy (0 mark inactive, 1 delete once the grace
// period in days has passed, 2 delete at once, any other leave alone). The
// credentials are confidential: nothing here logs them.
//
// The capability flags, the analyser's edition, product and version and
// the outcome of the last discovery are what the observer's connector
// reports; they start at none, 0 and empty.
//
// Thread-safety: as DataCollectionTarget; the connector settings are set
// once, at construction; what the connector reports is read and written
// under m_mutex.
#pragma once

class OVCPMessage;

#include "ovcore-datacoll-target.h"

struct TrafficBackendInfo;
struct TrafficConnectorInterface;

// Debug tag of the observers' polls and connector calls.
constexpr const wchar_t *TRAFFIC_OBSERVER_TAG = L"traffic.poll";

// Change bit of the observer's own row.
#define CHANGE_TRAFFIC_DATA 0x80000000u

#include <ovstring.h>

#include <jansson.h>

#include <ctime>
#include <set>
#include <string>

class TrafficObserver : public DataCollectionTarget
{
 public:
   // Reads "connectorName", "credentials" and "syncConfig" (documents or
   // their text), "zoneUIN", "linkedNodeId", "removalPolicy" and
   // "gracePeriod" (default 30) of a creation request.
   TrafficObserver(const wchar_t *name, json_t *request);
   // A client's message: the fields modifyFromMessageInternal takes.
   TrafficObserver(const wchar_t *name, const OVCPMessage &request);
   // For the tree load.
   TrafficObserver();

   void fillMessageLocked(OVCPMessage *msg, uint32_t userId) override;
   uint32_t modifyFromMessageInternal(const OVCPMessage &msg, ClientSession *session) override;
   // Each key of the JSON form that may change, checked as it is applied:
   // RCC_INVALID_ARGUMENT at the first of the wrong type, the keys before it
   // applied.
   uint32_t modifyFromJSONInternal(json_t *data, GenericClientSession *session) override;
   json_t *toJson(uint32_t flags) override;
   // Whether the sync configuration turns host alias synchronisation on,
   // and its interval in seconds (default 3600, at least 60).
   bool isHostAliasSyncEnabled(uint32_t *interval) const;
   // Sends the names of the nodes matched to the points' hosts to the
   // analyser when it takes host aliases (capability 0x40); a failure
   // posts SYS_TRAFFIC_SYNC_FAILED.
   void syncHostAliases();
   // Host alias sync when enabled and, unless forced, the analyser is
   // reachable and the interval has passed since the last run.
   void runConfigSync(bool force);
   bool saveToDatabase(db_handle_t *hdb) override;
   bool deleteFromDatabase(db_handle_t *hdb) override;
   bool loadFromDatabase(db_handle_t *hdb, uint32_t id, db_statement_t **preparedStatements) override;

   // New credentials (UTF-8 JSON, null for none); a password key of the
   // connector that the new object lacks or leaves empty keeps its stored
   // value.
   void setCredentials(const char *text, const TrafficConnectorInterface *connector);
   // A copy of the credentials without the connector's password keys, new
   // for the caller: an empty object when they are no object, null without
   // a connector (which alone tells the secret keys) or credentials.
   json_t *sanitizedCredentials(const TrafficConnectorInterface *connector) const;
   int getObjectClass() const override { return OBJECT_TRAFFICOBSERVER; }
   int getAdditionalMostCriticalStatus(StringBuffer *explanation) override;
   void statusPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId) override;
   void configurationPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId) override;
   // Waits until no status or configuration poll is pending, unless called
   // from one of them, then deletes the observation points.
   void prepareForDeletion() override;
   // A new state posts its event and is announced to clients; details
   // (may be null) tell why the analyser is unreachable.
   void updateConnectionState(int16_t state, const wchar_t *details);
   // What a successful connection test reported; clients hear of a change.
   void updateBackendInfo(const TrafficBackendInfo &info);
   int32_t getZoneUIN() const override { return m_zoneUIN; }
   OVSL_Value *createOVSLObject(OVSL_VM *vm) override;
   // "Sync.HostAliases.LastRun", ".RecordsSynced" and ".Errors" (any
   // letter case) from the observer; any other name from the connector.
   DataCollectionError getMetricFromConnector(const wchar_t *name, wchar_t *buffer, size_t size);
   // The traffic observer origin.
   DataCollectionError getMetricFromOwnSource(int origin, const wchar_t *name, wchar_t *buffer, size_t size) override;

   uint64_t getCapabilities() const;
   void setCapabilities(uint64_t capabilities);
   // What the analyser says it is (UTF-8 texts).
   void setAnalyserIdentity(const char *edition, const char *product, const char *version);
   std::string getEdition() const;
   std::string getProduct() const;
   std::string getVersion() const;
   int16_t getConnectionState() const;
   void setConnectionState(int16_t state);
   // The status code and time of the last discovery of observation points.
   void setDiscoveryResult(int16_t status, time_t when);
   int16_t getLastDiscoveryStatus() const;
   time_t getLastDiscoveryTime() const;
   uint32_t getLinkedNodeId() const { return m_linkedNodeId; }
   int16_t getRemovalPolicy() const { return m_removalPolicy; }
   uint32_t getGracePeriod() const { return m_gracePeriod; }
   // A deep copy of the connector configuration (the credentials document;
   // null when there is none) for the caller to free, taken under the lock
   // so that the connector is called without it.
   String getConnectorName() const { return m_connectorName; }
   json_t *copyConnectorConfiguration() const;

 private:
   // The observer's own fields that the message holds.
   void takeMessageFields(const OVCPMessage &msg);
   void recordDiscovery(int16_t status, const std::string &message);
   // False when discovery failed; the failure is recorded.
   bool discoverPoints(TrafficConnectorInterface *connector);
   void retireMissingPoints(const std::set<std::string> &seen);

   String m_connectorName;
   std::string m_credentials; // UTF-8 JSON; empty: none
   std::string m_syncConfig;  // UTF-8 JSON; empty: none
   int32_t m_zoneUIN = 0;
   uint32_t m_linkedNodeId = 0;
   int16_t m_removalPolicy = 0;
   uint32_t m_gracePeriod = 30;
   uint64_t m_capabilities = 0;
   int16_t m_connectionState = 0;
   int16_t m_lastDiscoveryStatus = 0;
   time_t m_lastDiscoveryTime = 0;
   std::string m_lastDiscoveryMessage; // UTF-8
   std::string m_edition; // UTF-8, as are product and version
   std::string m_product;
   std::string m_version;
   time_t m_hostAliasLastRun = 0;
   uint32_t m_hostAliasRecordsSynced = 0;
   uint32_t m_hostAliasErrors = 0;
};
