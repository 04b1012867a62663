// Objects that hold other objects as their members. ContainerBase keeps the
// owner's class ("object_containers") and its members' identifiers
// ("container_members"), and links the members again after the tree load,
// once every object exists. An abstract container is a plain folder of
// objects; a container is the folder an administrator arranges, filled by
// hand or by its filter in its automatic binding poll.
//
// Thread-safety: as NetObj; member rows are written under the owner's child
// list lock, and a binding pass runs under the container's poller lock.
#pragma once

#include "ovcore-classes-autobind.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-objects-pollable.h"

class ContainerBase
{
 public:
   // owner: the object holding the members, which outlives this part.
   explicit ContainerBase(NetObj *owner) : m_owner(owner) {}
   virtual ~ContainerBase() = default;
   ContainerBase(const ContainerBase &) = delete;
   ContainerBase &operator=(const ContainerBase &) = delete;

   // Reads the members' identifiers for postLoad.
   bool loadFromDatabase(db_handle_t *hdb, db_statement_t **preparedStatements);
   // Links every member read; one that no longer exists is logged and left out.
   void postLoad();
   // The class row on a change of the owner's own data, the member rows on
   // a change of its relations.
   bool saveToDatabase(db_handle_t *hdb);
   bool deleteFromDatabase(db_handle_t *hdb);
   // Writes the class row when the owner has none yet.
   bool ensureClassRow(db_handle_t *hdb);

 private:
   bool mergeClassRow(db_handle_t *hdb);

   NetObj *m_owner;
   IntegerArray<uint32_t> m_pendingMembers;
};

class AbstractContainer : public NetObj, public ContainerBase
{
 public:
   bool saveToDatabase(db_handle_t *hdb) override;
   bool deleteFromDatabase(db_handle_t *hdb) override;
   bool loadFromDatabase(db_handle_t *hdb, uint32_t id, db_statement_t **preparedStatements) override;
   void postLoad() override;
   // An empty container shows Normal rather than Unknown.
   void calculateCompoundStatus(bool forcedRecalc) override;
   json_t *toJson(uint32_t flags) override;

 protected:
   AbstractContainer();
   explicit AbstractContainer(const wchar_t *name);
};

class Container : public AbstractContainer, public AutoBindTarget, public Pollable
{
 public:
   Container();
   explicit Container(const wchar_t *name);

   // Callers reach the object's own forms by these names; the binding
   // part's are called by their class name.
   using NetObj::fillMessage;
   using NetObj::modifyFromJSON;
   using NetObj::modifyFromMessage;

   void fillMessageUnlocked(OVCPMessage *msg, uint32_t userId) override;
   uint32_t modifyFromMessageInternal(const OVCPMessage &msg, ClientSession *session) override;
   int getObjectClass() const override { return OBJECT_CONTAINER; }
   bool passesPortStopListDown() const override { return true; }
   bool saveToDatabase(db_handle_t *hdb) override;
   bool deleteFromDatabase(db_handle_t *hdb) override;
   bool loadFromDatabase(db_handle_t *hdb, uint32_t id, db_statement_t **preparedStatements) override;
   bool isMaintenanceApplicable() const override { return true; }
   bool showThresholdSummary() const override { return true; }
   bool isContainerObject() const override { return true; }
   json_t *toJson(uint32_t flags) override;
   OVSL_Value *createOVSLObject(OVSL_VM *vm) override;

   // Binds and unbinds the candidates by filter 0; the poller is the caller's.
   virtual void autobindPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId);
};
