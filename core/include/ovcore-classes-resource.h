// A cloud resource: the server's mirror of one object on a cloud or
// container platform (a container, a network, a virtual machine), created
// and refreshed by its cloud domain's discovery below the domain or below
// its parent resource, matched there by its cloud ID.
//
// It carries the platform's identifiers, type, region, tags and state; its
// state gives its status (active and being created Normal, degraded and
// being deleted Warning, inactive Minor, unreachable Major, failed
// Critical, any other Unknown). Its items of the cloud origin and its
// status poll reach the platform through the owner domain's connector and
// credentials; the owner domain is held weakly, found again after the load
// by walking up the parents. Its rows are `resources` and `resource_tags`.
// The account ID and connector data are only stored and shown.
//
// Thread-safety: the fields are guarded by the object's mutex; the owner
// domain's fields are read under the domain's mutex, taken after the
// resource's own. The state changes only through updateState, from the
// domain's discovery and status poll and the resource's own status poll.
#pragma once

#include "ovcore-datacoll-target.h"

#include <ovsharedstring.h>
#include <ovstrmap.h>

#include <ctime>
#include <memory>
#include <string>

class CloudDomain;
class OVCPMessage;
struct CloudConnectorInterface;
class PollerInfo;
struct ResourceDescriptor;
struct db_result_t;
typedef struct json_t json_t;

class Resource : public DataCollectionTarget
{
 public:
   Resource();
   explicit Resource(const wchar_t *name);
   ~Resource() override;

   int getObjectClass() const override { return OBJECT_RESOURCE; }
   // Waits until no status poll is pending.
   void prepareForDeletion() override;
   int getAdditionalMostCriticalStatus(StringBuffer *explanation) override;

   void fillMessageLocked(OVCPMessage *msg, uint32_t userId) override;
   // Only the linked node can be changed by a client.
   uint32_t modifyFromMessageInternal(const OVCPMessage &msg, ClientSession *session) override;
   json_t *toJson(uint32_t flags) override;
   OVSL_Value *createOVSLObject(OVSL_VM *vm) override;

   bool saveToDatabase(db_handle_t *hdb) override;
   bool deleteFromDatabase(db_handle_t *hdb) override;
   bool loadFromDatabase(db_handle_t *hdb, uint32_t id, db_statement_t **preparedStatements) override;
   // Links the resource below its stored parent and finds its owner domain.
   void postLoad() override;

   void statusPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId) override;

   // The descriptor's cloud ID, type, region, state, provider state and
   // tags; the parent is parentId and the discovery time now. The caller
   // names the resource.
   void updateFromDiscovery(const ResourceDescriptor &descriptor, uint32_t parentId);
   // Stores and marks only a change.
   void updateState(int16_t state, const char *providerState);
   enum class StateQuery
   {
      FAILED,
      UNCHANGED,
      CHANGED
   };
   // Asks the connector for the state and provider state (256 bytes) and
   // stores what changed.
   StateQuery queryState(CloudConnectorInterface *connector, json_t *credentials, int16_t *state, char *providerState);
   void setLinkedNodeId(uint32_t nodeId);
   void setOwnerDomain(const std::shared_ptr<CloudDomain> &domain);
   // Null once the domain is gone or deleted.
   std::shared_ptr<CloudDomain> getOwnerDomain() const;

   SharedString getCloudResourceId() const;
   uint32_t getParentId() const;
   int16_t getState() const;
   std::string getProviderState() const;
   uint32_t getLinkedNodeId() const;
   time_t getLastDiscoveryTime() const;
   std::string getResourceType() const;
   std::string getRegion() const;
   std::string getAccountId() const;
   // A copy; empty when the resource has no tags.
   StringMap getTags() const;

   // The owner domain's connector reads the metric; NOT_SUPPORTED without
   // the domain or its connector.
   DataCollectionError getMetricFromCloudConnector(const wchar_t *name, wchar_t *buffer, size_t size);
   // The cloud origin.
   DataCollectionError getMetricFromOwnSource(int origin, const wchar_t *name, wchar_t *buffer, size_t size) override;

 private:
   void readRow(db_result_t *result);

   uint32_t m_parentId = 0;
   SharedString m_cloudResourceId;
   std::string m_resourceType; // UTF-8, as are the texts below
   std::string m_region;
   int16_t m_state = 0;
   std::string m_providerState;
   uint32_t m_linkedNodeId = 0;
   StringMap *m_tags = nullptr; // null: no tags
   std::string m_accountId;
   std::string m_connectorData;
   time_t m_lastDiscoveryTime = 0;
   std::weak_ptr<CloudDomain> m_ownerDomain;
};

// A descriptor's cloud ID as resources keep it: wide, at most 1023
// characters.
std::wstring CloudIdOf(const ResourceDescriptor &descriptor);

// The steps both cloud status polls share, inside their poll frame; kind
// ("cloud domain", "resource") and title ("Cloud domain", "Resource") name
// the object in the messages. The close recalculates the status and runs
// the hook script "StatusPoll".
void OpenCloudStatusPoll(NetObj &object, PollerInfo *poller, const wchar_t *kind);
void CloseCloudStatusPoll(NetObj &object, PollerInfo *poller, const wchar_t *kind, const wchar_t *title);
