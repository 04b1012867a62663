// A data collection template: applied to the nodes and other targets below
// it. Templates that share an exclusion group (compared with regard to
// case) are alternatives: a target carries at most one of them.
//
// A template commits item changes when the client closes its item list;
// every commit raises its version and queues it for application to its
// targets. Its filter (the AutoBindTarget part) decides, in each target's
// configuration poll, whether the template is applied to or removed from
// the target. It stores its exclusion group ("templates"), its targets
// ("dct_node_map") and its version; its status is always normal.
//
// Templates carry no agent policies yet: the policy count is 0 and
// applying or removing a template deploys or uninstalls nothing.
//
// Thread-safety: as NetObj; the exclusion group is read and written under
// the object's mutex.
#pragma once

#include "ovcore-classes-autobind.h"
#include "ovcore-classes-versionable.h"
#include "ovcore-datacoll-owner.h"

#include <ovstring.h>

class Node;

class Template : public DataCollectionOwner, public AutoBindTarget, public VersionableObject
{
 public:
   // For the tree load.
   Template();
   explicit Template(const wchar_t *name);

   // Callers reach the object's own forms by these names; the binding
   // part's are called by their class name.
   using NetObj::modifyFromJSON;
   using NetObj::modifyFromMessage;

   int getObjectClass() const override { return OBJECT_TEMPLATE; }
   bool isApplyDCIChangesDeferred() const override { return true; }
   void onDataCollectionChange() override;
   bool applyToTarget(const std::shared_ptr<DataCollectionTarget> &target) override;
   void calculateCompoundStatus(bool forcedRecalc) override;
   // Every target loses the template and the items copied from it.
   void prepareForDeletion() override;

   bool loadFromDatabase(db_handle_t *hdb, uint32_t id, db_statement_t **preparedStatements) override;
   bool saveToDatabase(db_handle_t *hdb) override;
   bool deleteFromDatabase(db_handle_t *hdb) override;

   using NetObj::fillMessage;
   void fillMessageLocked(OVCPMessage *msg, uint32_t userId) override;
   uint32_t modifyFromMessageInternal(const OVCPMessage &msg, ClientSession *session) override;
   json_t *toJson(uint32_t flags) override;
   // The items, version and exclusion group of an exported template; every
   // part of the template is then marked changed.
   void updateFromImport(ConfigEntry *config, ImportContext *context, bool scriptsInV5Syntax);
   void updateFromImport(json_t *data, ImportContext *context);
   // Appends the template's export record: its identity, exclusion group,
   // the path of template groups above it, its items and its (so far
   // always empty) agent policies.
   void createExportRecord(json_t *array) const;

   // Empty: the template is in no group.
   void setExclusionGroup(const wchar_t *group);
   String getExclusionGroup() const;

   // Another template of the same exclusion group already applied to the
   // object, or none.
   std::shared_ptr<Template> findExclusionGroupConflict(const NetObj &object) const;
   // Schedules the uninstall of the template's agent policies from the
   // node; templates carry no agent policies yet, so there is none to undo.
   void removeAllPolicies(Node *node);

 private:
   // The targets stored in "dct_node_map", linked below the template; rows
   // naming a missing object or one that collects no data are logged.
   void loadTargets(db_handle_t *hdb, db_statement_t **preparedStatements);

   String m_exclusionGroup;
};
