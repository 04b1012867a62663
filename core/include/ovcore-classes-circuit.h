// A circuit: the network interfaces of one end-to-end link or leased line,
// grouped so that data is collected and status shown for the link as a
// whole. The interfaces are its children and stay children of their nodes;
// they are bound by hand or by its filter, which its automatic binding
// poll runs over every interface of the server.
//
// It is stored and shown as the data collection containers are, but it
// keeps its items' contribution to its status, passes no maintenance to
// its members and is not a container object.
//
// Thread-safety: as DataCollectionContainer; a binding pass runs under the
// circuit's poller lock.
#pragma once

#include "ovcore-classes-dc-container.h"

class Circuit : public DataCollectionContainer
{
 public:
   // For the tree load.
   Circuit();
   explicit Circuit(const wchar_t *name);

   int getObjectClass() const override { return OBJECT_CIRCUIT; }
   int getAdditionalMostCriticalStatus(StringBuffer *explanation) override
   {
      return DataCollectionTarget::getAdditionalMostCriticalStatus(explanation);
   }
   void enterMaintenanceMode(uint32_t userId, const wchar_t *comments) override
   {
      DataCollectionTarget::enterMaintenanceMode(userId, comments);
   }
   void leaveMaintenanceMode(uint32_t userId) override { DataCollectionTarget::leaveMaintenanceMode(userId); }
   bool isContainerObject() const override { return false; }

   // An object of the script class "Circuit".
   OVSL_Value *createOVSLObject(OVSL_VM *vm) override;
   // Binds and unbinds interfaces by filter 0; the poller is the caller's.
   void autobindPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId) override;

   // A new script array of the script objects of the interfaces among the
   // children, in child order from index 0.
   OVSL_Value *getInterfacesForOVSL(OVSL_VM *vm) const;

 private:
   void bindInterfacesByFilter();
   void bindInterface(const std::shared_ptr<NetObj> &iface);
   void unbindInterface(const std::shared_ptr<NetObj> &iface);
   void postBindingEvent(uint32_t code, const NetObj &iface);
};
