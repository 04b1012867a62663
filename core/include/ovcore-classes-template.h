// A data collection template: applied to the nodes and other targets below
// it. Templates that share an exclusion group (compared with regard to
// case) are alternatives: a target carries at most one of them.
//
// A template commits item changes when the client closes its item list;
// every commit raises its version and queues it for application to its
// targets. Its filter (the AutoBindTarget part) decides, in each target's
// configuration poll and in the template's own automatic binding poll (its
// only poll), whether the template is applied to or removed from the
// target. It stores its exclusion group ("templates"), its targets
// ("dct_node_map"), its filters ("auto_bind_target") and its version; its
// status is always normal.
//
// Templates carry agent policies ("ap_common", owned by the template): they
// are deployed to a node when the template is applied and whenever the
// node's agent lacks them or holds an older copy, and uninstalled when the
// template leaves the node or drops the policy. All policy work of one node
// runs in order on the "MAIN" pool under "AgentPolicyDeployment_<node id>".
//
// Thread-safety: as NetObj; the exclusion group and the policy lists are
// read and written under the object's mutex.
#pragma once

#include "ovcore-classes-autobind.h"
#include "ovcore-classes-versionable.h"
#include "ovcore-datacoll-owner.h"
#include "ovcore-objects-pollable.h"

#include <ovstring.h>

class AgentPolicyInfo;
class GenericAgentPolicy;
class Node;

// Change bit: the template's agent policies.
#define CHANGE_AGENT_POLICIES 0x00001000u

class Template : public DataCollectionOwner, public AutoBindTarget, public Pollable, public VersionableObject
{
 public:
   // For the tree load.
   Template();
   explicit Template(const wchar_t *name);
   // A template that a configuration import brings in under its GUID.
   Template(const wchar_t *name, const uuid &importedGuid);

   // Callers reach the object's own forms by these names; the binding
   // part's are called by their class name.
   using NetObj::modifyFromJSON;
   using NetObj::modifyFromMessage;

   int getObjectClass() const override { return OBJECT_TEMPLATE; }
   // A "Template" script object.
   OVSL_Value *createOVSLObject(OVSL_VM *vm) override;
   bool isApplyDCIChangesDeferred() const override { return true; }
   void onDataCollectionChange() override;
   bool applyToTarget(const std::shared_ptr<DataCollectionTarget> &target) override;
   // Bound to a target, the template applies itself instead of a link;
   // unbound, it removes what it gave the target.
   uint32_t bindChild(const std::shared_ptr<NetObj> &child, bool removeConflicts, SharedString *conflictingTemplateName) override;
   void onChildUnbound(const std::shared_ptr<NetObj> &child, bool removeDCI) override;
   void calculateCompoundStatus(bool forcedRecalc) override;
   // Every target loses the template and the items copied from it.
   void prepareForDeletion() override;
   // Applies the template to every candidate its filter 0 accepts and
   // removes it, after the grace period, from every target the filter
   // rejects while unbinding is on; the poller is the caller's.
   void autobindPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId) override;

   bool loadFromDatabase(db_handle_t *hdb, uint32_t id, db_statement_t **preparedStatements) override;
   bool saveToDatabase(db_handle_t *hdb) override;
   bool deleteFromDatabase(db_handle_t *hdb) override;

   using NetObj::fillMessage;
   void fillMessageLocked(OVCPMessage *msg, uint32_t userId) override;
   void fillMessageUnlocked(OVCPMessage *msg, uint32_t userId) override;
   uint32_t modifyFromMessageInternal(const OVCPMessage &msg, ClientSession *session) override;
   json_t *toJson(uint32_t flags) override;
   // The items, filters, version and exclusion group of an exported
   // template; every part of the template is then marked changed.
   void updateFromImport(ConfigEntry *config, ImportContext *context, bool scriptsInV5Syntax);
   void updateFromImport(json_t *data, ImportContext *context);
   // Appends the template's export record: its identity, exclusion group,
   // the path of template groups above it, its items, its agent policies
   // and its filters when it has any; what a policy could not export goes
   // to problems.
   void createExportRecord(json_t *array, StringList *problems) const;

   // The items' events and those of the policies (log parser rules).
   HashSet<uint32_t> *getRelatedEventsList() const override;
   void getEventReferences(uint32_t eventCode, ObjectArray<EventReference> *references) const override;

   // Empty: the template is in no group.
   void setExclusionGroup(const wchar_t *group);
   String getExclusionGroup() const;

   // Another template of the same exclusion group already applied to the
   // object, or none.
   std::shared_ptr<Template> findExclusionGroupConflict(const NetObj &object) const;
   bool hasPolicy(const uuid &guid) const;
   int getPolicyCount() const;
   // Policy i at VID_LIST_BASE + 100 * i, then VID_POLICY_COUNT.
   void fillPolicyListMessage(OVCPMessage *msg) const;
   bool fillPolicyDetailsMessage(OVCPMessage *msg, const uuid &guid) const;
   // Creates (no VID_GUID) or changes a policy and tells the clients; the
   // null GUID when the named policy does not exist. Nothing is deployed.
   uuid updatePolicyFromMessage(const OVCPMessage &msg);
   // The policy's rows go at the next save; every node child uninstalls it.
   bool removePolicy(const uuid &guid);
   // The store name of a file of a file delivery policy.
   uint32_t resolvePolicyFile(const uuid &policyGuid, const uuid &fileGuid, wchar_t *buffer, size_t size) const;

   // Asks the agent of every node below (directly or through a cluster)
   // for its inventory and deploys what it lacks.
   void applyPolicyChanges();
   void applyPolicyChanges(const SharedObjectArray<NetObj> &nodes);
   // Queues a deployment of every policy; each policy decides from the
   // agent's version and hash whether to send itself.
   void checkPolicyDeployment(const std::shared_ptr<Node> &node, AgentPolicyInfo *inventory);
   void forceDeployPolicies(const std::shared_ptr<NetObj> &node);
   void forceApplyPolicyChanges();
   // Queues the uninstall of every policy from the node.
   void removeAllPolicies(const std::shared_ptr<NetObj> &node);
   // Each policy checks itself (file delivery: the store has its files).
   void initiatePolicyValidation();

 private:
   // The policies of "ap_common" owned by the template; a row that does
   // not load is logged and skipped, the others still load.
   bool loadPolicies(db_handle_t *hdb);
   bool savePolicies(db_handle_t *hdb);
   void importPolicies(ConfigEntry *config, ImportContext *context);
   void importPolicies(json_t *data, ImportContext *context);
   // Replaces a listed policy of the same GUID, else appends; under m_mutex.
   void addImportedPolicy(const std::shared_ptr<GenericAgentPolicy> &policy);
   std::shared_ptr<GenericAgentPolicy> findPolicy(const uuid &guid) const;
   void queueDeployment(const std::shared_ptr<GenericAgentPolicy> &policy, const std::shared_ptr<Node> &node, bool forceInstall,
                        AgentPolicyInfo *inventory, int inventoryIndex);
   void queueRemoval(const GenericAgentPolicy &policy, const std::shared_ptr<NetObj> &node);
   // Nodes below the template and below its clusters.
   SharedObjectArray<NetObj> getNodesForPolicies() const;

   // The binding poll's pass; false when filter 0 does not bind.
   bool applyByFilter();
   void applyByFilter(const std::shared_ptr<DataCollectionTarget> &target);

   // The targets stored in "dct_node_map", linked below the template; rows
   // naming a missing object or one that collects no data are logged.
   void loadTargets(db_handle_t *hdb, db_statement_t **preparedStatements);

   String m_exclusionGroup;
   SharedObjectArray<GenericAgentPolicy> m_policyList;
   SharedObjectArray<GenericAgentPolicy> m_deletedPolicyList; // rows deleted at the next save
};

// A policy of the class its type names (without regard to case).
std::shared_ptr<GenericAgentPolicy> CreateAgentPolicy(const uuid &guid, const wchar_t *type, uint32_t ownerId);
std::shared_ptr<GenericAgentPolicy> CreateAgentPolicy(const wchar_t *name, const wchar_t *type, uint32_t ownerId);
