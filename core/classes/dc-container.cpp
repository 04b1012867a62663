// A container that is also a data collection target (the base of collectors and circuits):
// members, automatic binding, items, and maintenance passed on to its managed nodes.
#include "ovcore-classes-dc-container.h"

#include <ovjson.h>

// Joins a data collection target, a member list and a binding rule in one object, and passes each
// operation on to the bases it concerns. Saving, deleting and loading chain the bases and report
// failure once a required step fails. Maintenance is applied to the object itself first and then
// to its directly attached managed nodes. The autobind poll hands the work to a shared runner,
// which gets the container's own poll as a callback.
DataCollectionContainer::DataCollectionContainer(uint32_t pollTypes)
    : DataCollectionTarget(pollTypes), ContainerBase(this), AutoBindTarget(this)
{
}

DataCollectionContainer::DataCollectionContainer(const wchar_t *name, uint32_t pollTypes)
    : DataCollectionTarget(name, pollTypes), ContainerBase(this), AutoBindTarget(this)
{
}

void DataCollectionContainer::fillMessageUnlocked(OVCPMessage *msg, uint32_t userId)
{
   DataCollectionTarget::fillMessageUnlocked(msg, userId);
   AutoBindTarget::fillMessage(msg);
}

uint32_t DataCollectionContainer::modifyFromMessageInternal(const OVCPMessage &msg, ClientSession *session)
{
   // The rule takes its fields from the message first; the result code returned is that of the
   // target part alone.
   AutoBindTarget::modifyFromMessage(msg);
   return DataCollectionTarget::modifyFromMessageInternal(msg, session);
}

bool DataCollectionContainer::saveToDatabase(db_handle_t *hdb)
{
   // The rule is written only when class data has changed; skipping it counts as success. A
   // failure in an earlier part stops the later ones.
   return DataCollectionTarget::saveToDatabase(hdb) && ContainerBase::saveToDatabase(hdb) &&
          (!isModified(CHANGE_CLASS_DATA) || AutoBindTarget::saveToDatabase(hdb));
}

bool DataCollectionContainer::deleteFromDatabase(db_handle_t *hdb)
{
   return DataCollectionTarget::deleteFromDatabase(hdb) && ContainerBase::deleteFromDatabase(hdb) &&
          AutoBindTarget::deleteFromDatabase(hdb);
}

// The target's load brings its items with their thresholds and the list of
// deleted items still to clean up.
bool DataCollectionContainer::loadFromDatabase(db_handle_t *hdb, uint32_t objectId, db_statement_t **preparedStatements)
{
   if (!loadCommonPart(hdb, objectId, preparedStatements) || !DataCollectionTarget::loadFromDatabase(hdb, objectId, preparedStatements) ||
       !AutoBindTarget::loadFromDatabase(hdb, objectId))
      return false;
   // An object marked as deleted gets no member list, yet its load still succeeds.
   if (!isDeleted())
      ContainerBase::loadFromDatabase(hdb, preparedStatements);
   // Set on every successful load, so a loaded container does not have to wait for a configuration
   // poll to get this flag.
   m_runtimeFlags |= ODF_CONFIGURATION_POLL_PASSED;
   return true;
}

void DataCollectionContainer::postLoad()
{
   DataCollectionTarget::postLoad();
   ContainerBase::postLoad();
}

void DataCollectionContainer::forEachManagedChildNode(const std::function<void(NetObj &)> &operation)
{
   // Walks a snapshot, not the live child list, while the operation runs. Only direct children
   // count: a node inside a nested container is not reached from here, and an unmanaged node is
   // passed over.
   for (const std::shared_ptr<NObject> &child : childListSnapshot())
   {
      auto &object = static_cast<NetObj &>(*child);
      if ((object.getObjectClass() == OBJECT_NODE) && (object.getStatus() != STATUS_UNMANAGED))
         operation(object);
   }
}

void DataCollectionContainer::enterMaintenanceMode(uint32_t userId, const wchar_t *comments)
{
   DataCollectionTarget::enterMaintenanceMode(userId, comments);
   forEachManagedChildNode([userId, comments](NetObj &node) { node.enterMaintenanceMode(userId, comments); });
}

void DataCollectionContainer::leaveMaintenanceMode(uint32_t userId)
{
   DataCollectionTarget::leaveMaintenanceMode(userId);
   // The children are looked up afresh, so this reaches the nodes that are managed now, not a list
   // remembered from entering maintenance.
   forEachManagedChildNode([userId](NetObj &node) { node.leaveMaintenanceMode(userId); });
}

json_t *DataCollectionContainer::toJson(uint32_t flags)
{
   json_t *json = DataCollectionTarget::toJson(flags);
   AutoBindTarget::toJson(json);
   return json;
}

void DataCollectionContainer::autobindPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId)
{
   // The callback captures this as a raw pointer, so the object must outlive the run.
   runAutoBindPoll(this, &autobindPollState(), poller, session, requestId, getObjectClassNameW(), [this] { runContainerAutoBindPoll(); });
}
