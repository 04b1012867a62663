// A cloud domain: one account or endpoint of a cloud or container platform,
// reached through the cloud connector registered under its connector name,
// with the domain's credentials.
//
// Its configuration poll asks the connector to discover the platform's
// resources and mirrors them as a tree of Resource objects below it:
// resources are matched by cloud ID among the children of their parent,
// created, refreshed and linked to the node at their host; those no
// discovery reported any more follow the removal policy (0 marked inactive,
// 1 marked inactive and deleted once unreported for longer than the grace
// period in days, 2 deleted at once, others left alone). A discovery with no
// results or without a connector changes no resource. Its status poll asks
// the connector for the state of each direct resource.
//
// The credentials are a JSON document kept as its UTF-8 text and parsed
// form. They are confidential: the row `cloud_domains` keeps them in the
// base library's encrypted form with the domain's GUID as login (a stored
// plain text still reads and is encrypted at the next save); clients learn
// only whether there are any, JSON leaves them out, and no log line quotes
// them, not even the parser's message. Connectors get a copy, so that no
// lock is held while they run.
//
// Thread-safety: the fields are read and written under the object's mutex,
// briefly; no resource is locked while it is held. Polls of one kind are
// serialised by the poller mutex.
#pragma once

#include "ovcore-datacoll-target.h"

#include <ovsharedstring.h>

#include <ctime>
#include <set>
#include <string>

class OVCPMessage;
class Resource;
class PollerInfo;
struct ResourceDescriptor;
struct db_result_t;
typedef struct json_t json_t;

// Change bit: the domain's own row (and a resource's).
#define CHANGE_CLOUD_DATA 0x80000000u

// What happens to a resource that a discovery no longer reports.
#define RESOURCE_REMOVAL_MARK_INACTIVE 0
#define RESOURCE_REMOVAL_AFTER_GRACE_PERIOD 1
#define RESOURCE_REMOVAL_IMMEDIATE 2

#define CLOUD_DISCOVERY_SUCCESS 0
#define CLOUD_DISCOVERY_FAILURE 2

class CloudDomain : public DataCollectionTarget
{
 public:
   // For the load: removal policy 0, grace period 30 days.
   CloudDomain();
   // A client's creation: every field as the request carries it, absent
   // ones empty or 0 (a grace period too).
   CloudDomain(const wchar_t *name, const OVCPMessage &request);
   // Reads "connectorName", "credentials" (a document or its text),
   // "discoveryFilter", "removalPolicy" and "gracePeriod" (default 30) of a
   // creation request.
   CloudDomain(const wchar_t *name, json_t *request);
   ~CloudDomain() override;

   int getObjectClass() const override { return OBJECT_CLOUDDOMAIN; }
   // Waits until no status or configuration poll is pending.
   void prepareForDeletion() override;

   void fillMessageLocked(OVCPMessage *msg, uint32_t userId) override;
   uint32_t modifyFromMessageInternal(const OVCPMessage &msg, ClientSession *session) override;
   json_t *toJson(uint32_t flags) override;
   OVSL_Value *createOVSLObject(OVSL_VM *vm) override;

   bool saveToDatabase(db_handle_t *hdb) override;
   bool deleteFromDatabase(db_handle_t *hdb) override;
   bool loadFromDatabase(db_handle_t *hdb, uint32_t id, db_statement_t **preparedStatements) override;

   void statusPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId) override;
   virtual void configurationPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId);

   SharedString getConnectorName() const;
   // A deep copy of the parsed credentials for the caller to free; null
   // when there are none or they did not parse.
   json_t *copyCredentials() const;
   bool hasCredentials() const;
   int16_t getRemovalPolicy() const;
   uint32_t getGracePeriod() const;
   int16_t getLastDiscoveryStatus() const;
   time_t getLastDiscoveryTime() const;
   std::string getLastDiscoveryMessage() const;

 private:
   // Under the mutex: parses the text again, warning with the parser's
   // line and column only when it does not parse.
   void parseCredentials();
   void readRow(db_result_t *result);
   void setDiscoveryResult(int16_t status, const char *message);
   // Creates and refreshes the resources of a descriptor list below the
   // object parentId, collecting every cloud ID reported.
   void processDescriptors(const ResourceDescriptor *list, uint32_t parentId, std::set<std::wstring> *seen);
   // Null when no identifier could be stored for it.
   std::shared_ptr<Resource> createResource(const ResourceDescriptor &descriptor, const std::shared_ptr<NetObj> &parent);
   void linkToHostNode(Resource *resource, const char *host);
   // Applies the removal policy to the unreported resources below the
   // object, deepest first.
   void reconcile(uint32_t parentId, const std::set<std::wstring> &seen, int16_t removalPolicy, uint32_t gracePeriod);
   void retireResource(Resource *resource, int16_t removalPolicy, uint32_t gracePeriod);

   SharedString m_connectorName;
   std::string m_credentials; // UTF-8 JSON; empty: none
   json_t *m_parsedCredentials = nullptr;
   SharedString m_discoveryFilter;
   int16_t m_removalPolicy = RESOURCE_REMOVAL_MARK_INACTIVE;
   uint32_t m_gracePeriod = 30;
   int16_t m_lastDiscoveryStatus = CLOUD_DISCOVERY_SUCCESS;
   time_t m_lastDiscoveryTime = 0;
   std::string m_lastDiscoveryMessage; // UTF-8
};
