// Agent policies: named documents a template carries and the server
// installs on the agents of the template's nodes (an agent configuration
// fragment, a log parser configuration, a set of files to deliver, or any
// type an agent understands). Each policy is stored in "ap_common" keyed by
// its GUID, the identity the agent keeps too.
//
// GenericAgentPolicy is the class of every type without special handling;
// FileDeliveryPolicy and LogParserPolicy derive from it. The owning
// template holds policies by shared reference, so a queued deployment
// keeps its policy alive after the template dropped it.
//
// A policy's deployment to its node is defined with the nodes it goes to
// (core/nodes/agent-policy-deployment.cpp), and so is the removal
// (ovcore-nodes-agent-policy-removal.h).
//
// Thread-safety: m_lock guards the content, flags, version and last change
// time against client changes, deployment and file-list reads; agent
// requests run outside it. Name, type, GUID and owner change only before a
// policy is shared (load, import) or under the owner's mutex.
#pragma once

#include <ovhash.h>
#include <ovmutex.h>
#include <ovstring.h>
#include <ovuuid.h>

#include <cstdint>
#include <ctime>
#include <memory>

class ConfigEntry;
class ImportContext;
class Node;
class OVCPMessage;
class StringList;
struct db_handle_t;
typedef struct json_t json_t;

#define AGENT_POLICY_DEBUG_TAG L"agent.policy"

#define MAX_POLICY_NAME 64
#define MAX_POLICY_TYPE 32

// Content with macros, expanded for each node at deployment.
#define POLICY_FLAG_EXPAND_MACROS 0x01u

// One deployment of one policy to one node.
struct AgentPolicyDeploymentData
{
   std::shared_ptr<Node> node;
   bool forceInstall = false;
   uint32_t currVersion = 0;     // installed on the agent, 0 when unknown
   uint8_t currHash[16] = {};    // MD5 of the installed content
   bool newTypeFormat = false;   // the agent takes policy types as text
   String debugId;               // names node and policy in debug lines
};

// Removal of a policy that none of the node's templates carries any more.
struct AgentPolicyRemovalData
{
   std::shared_ptr<Node> node;
   uuid guid;
   wchar_t policyType[MAX_POLICY_TYPE] = {};
   bool newTypeFormat = false;
   String debugId;
};

class GenericAgentPolicy
{
 public:
   // For loading: no name, no content.
   GenericAgentPolicy(const uuid &guid, const wchar_t *type, uint32_t ownerId);
   // A new policy with a fresh GUID.
   GenericAgentPolicy(const wchar_t *name, const wchar_t *type, uint32_t ownerId);
   virtual ~GenericAgentPolicy();
   GenericAgentPolicy(const GenericAgentPolicy &) = delete;
   GenericAgentPolicy &operator=(const GenericAgentPolicy &) = delete;

   // False when there is no content or the agent cannot take the type.
   virtual bool createDeploymentMessage(OVCPMessage *msg, char *content, bool newTypeFormat);
   virtual void importAdditionalData(const ConfigEntry *config, ImportContext *context) {}
   virtual void importAdditionalData(json_t *data, ImportContext *context) {}
   // Problems the user should hear of go to the list.
   virtual void exportAdditionalData(json_t *record, StringList *problems) const {}

   // In the caller's transaction.
   virtual bool saveToDatabase(db_handle_t *hdb);
   virtual bool deleteFromDatabase(db_handle_t *hdb);
   virtual bool loadFromDatabase(db_handle_t *hdb);

   virtual void fillMessage(OVCPMessage *msg, uint32_t baseId) const;
   virtual void fillUpdateMessage(OVCPMessage *msg) const;
   virtual uint32_t modifyFromMessage(const OVCPMessage &msg);
   // The caller sets GUID and owner first.
   virtual void updateFromImport(const ConfigEntry *config, ImportContext *context);
   virtual void updateFromImport(json_t *data, ImportContext *context);

   virtual void getEventList(HashSet<uint32_t> *eventList) const {}
   virtual bool isUsingEvent(uint32_t eventCode) const { return false; }

   virtual json_t *createExportRecord(StringList *problems) const;
   virtual json_t *toJson() const;

   // Runs on the "MAIN" pool, serialised per node.
   virtual void deploy(std::shared_ptr<AgentPolicyDeploymentData> data);
   virtual void validate() {}

   const uuid &getGuid() const { return m_guid; }
   void setGuid(const uuid &guid) { m_guid = guid; }
   uint32_t getOwnerId() const { return m_ownerId; }
   void setOwnerId(uint32_t ownerId) { m_ownerId = ownerId; }
   const wchar_t *getName() const { return m_name; }
   const wchar_t *getType() const { return m_type; }
   uint32_t getVersion() const;
   uint32_t getFlags() const;

 protected:
   // Content as UTF-8 (null: none), copied under the lock; the caller frees it.
   char *copyContent() const;
   void setContent(const char *content);
   // The owner's name, or the fallback when it no longer exists.
   String getOwnerName(const wchar_t *fallback) const;

   uint32_t m_ownerId;
   uuid m_guid;
   wchar_t m_name[MAX_POLICY_NAME];
   wchar_t m_type[MAX_POLICY_TYPE];
   char *m_content = nullptr;
   uint32_t m_version = 1;
   uint32_t m_flags = 0;
   time_t m_lastModified;
   mutable Mutex m_lock;
};

// The agent's numeric code of a type for agents that take types as
// numbers; 0 for a type without one.
int16_t AgentPolicyTypeCode(const wchar_t *type);
