// A data collection template: applied to the nodes and other targets below
// it. Templates that share an exclusion group are alternatives: a target
// carries at most one of them.
//
// A template commits item changes when the client closes its item list,
// and every commit queues it for application to its targets. Its filter
// (the AutoBindTarget part) decides, in each target's configuration poll,
// whether the template is applied to or removed from the target.
//
// Thread-safety: as NetObj; the exclusion group is read and written under
// the object's mutex.
#pragma once

#include "ovcore-classes-autobind.h"
#include "ovcore-datacoll-owner.h"

#include <ovstring.h>

class Node;

class Template : public DataCollectionOwner, public AutoBindTarget
{
 public:
   explicit Template(const wchar_t *name);

   int getObjectClass() const override { return OBJECT_TEMPLATE; }
   bool isApplyDCIChangesDeferred() const override { return true; }
   void onDataCollectionChange() override { queueUpdate(); }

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
   String m_exclusionGroup;
};
