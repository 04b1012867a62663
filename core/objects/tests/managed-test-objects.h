// Objects for the management and maintenance tests: a test object whose
// status, visibility and poll requestor a test sets and reads, one that
// refuses management changes, and a node with the identifier a test gives
// it, as the store would set it.
#pragma once

#include "netobj-test-object.h"

#include <ovcore-nodes-node.h>

#include <memory>

class ManagedObject : public TestObject
{
 public:
   ManagedObject(uint32_t objectId, const wchar_t *objectName, int objectClass = OBJECT_CONTAINER)
       : TestObject(objectId, objectName, objectClass)
   {
   }

   bool isManagementStatusChangeAllowed(bool) override { return !refuseManagementChange; }
   void onMgmtStatusChange(bool managed, int oldStatus) override
   {
      changes++;
      lastChangeToManaged = managed;
      lastOldStatus = oldStatus;
   }

   void calculateCompoundStatus(bool forcedRecalc) override
   {
      recalculations++;
      NetObj::calculateCompoundStatus(forcedRecalc);
   }

   void setStatus(int status) { m_status = status; }
   int status() const { return m_status; }
   bool isHidden() const { return m_isHidden; }
   bool isUnpublished() const { return m_isUnpublished; }
   SharedString nameOnMap() const { return m_nameOnMap; }
   void setPollRequestor(ClientSession *session, uint32_t requestId)
   {
      m_pollRequestor = session;
      m_pollRequestId = requestId;
   }

   bool refuseManagementChange = false;
   int changes = 0;
   int recalculations = 0;
   bool lastChangeToManaged = false;
   int lastOldStatus = -1;
};

class TestNode : public Node
{
 public:
   TestNode(uint32_t objectId, const wchar_t *objectName) : Node(objectName, InetAddress(), 0) { id = objectId; }

   void setStatus(int status) { m_status = status; }
   void setState(uint32_t state) { m_state = state; }
};

template <typename T, typename... Args> std::shared_ptr<T> LinkedChild(const std::shared_ptr<NetObj> &parent, Args &&...args)
{
   auto child = std::make_shared<T>(std::forward<Args>(args)...);
   NetObj::linkObjects(parent, child);
   return child;
}
