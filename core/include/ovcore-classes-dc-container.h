// The base of grouping objects that also collect data (collectors and, as
// they move onto it, the facility-type objects): a data collection target
// whose members are kept by ContainerBase and gathered by its filter. Such
// objects have no configuration poll of their own, so they answer instance
// discovery from the start, and they pass maintenance on to their nodes.
//
// Thread-safety: as DataCollectionTarget; a binding pass runs under the
// object's poller lock.
#pragma once

#include "ovcore-classes-autobind.h"
#include "ovcore-classes-container.h"
#include "ovcore-datacoll-target.h"

class DataCollectionContainer : public DataCollectionTarget, public ContainerBase, public AutoBindTarget
{
 public:
   // Callers reach the object's own forms by these names; the binding
   // part's are called by their class name.
   using NetObj::fillMessage;
   using NetObj::modifyFromJSON;
   using NetObj::modifyFromMessage;

   // Its members add nothing to its status.
   int getAdditionalMostCriticalStatus(StringBuffer *explanation) override { return STATUS_NORMAL; }
   void fillMessageUnlocked(OVCPMessage *msg, uint32_t userId) override;
   uint32_t modifyFromMessageInternal(const OVCPMessage &msg, ClientSession *session) override;
   bool saveToDatabase(db_handle_t *hdb) override;
   bool deleteFromDatabase(db_handle_t *hdb) override;
   bool loadFromDatabase(db_handle_t *hdb, uint32_t id, db_statement_t **preparedStatements) override;
   void postLoad() override;
   void enterMaintenanceMode(uint32_t userId, const wchar_t *comments) override;
   void leaveMaintenanceMode(uint32_t userId) override;
   bool showThresholdSummary() const override { return true; }
   bool isContainerObject() const override { return true; }
   json_t *toJson(uint32_t flags) override;
   // Through the prototype's source node, or the object itself.
   StringMap *getInstanceList(DCObject *prototype) override { return getInstanceListFromSourceNodeOrSelf(prototype); }

   // Binds and unbinds the candidates by filter 0; the poller is the caller's.
   virtual void autobindPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId);

 protected:
   // For the tree load.
   explicit DataCollectionContainer(uint32_t pollTypes);
   DataCollectionContainer(const wchar_t *name, uint32_t pollTypes);

 private:
   // Calls the operation on every child node that is not unmanaged.
   void forEachManagedChildNode(const std::function<void(NetObj &)> &operation);
};
