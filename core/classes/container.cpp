// Containers: the plain base that dashboard groups and the like share, and the container
// that gathers its members by automatic binding.
#include "ovcore-classes-container.h"

#include <ovjson.h>
#include <ovtext.h>

#include <ctime>

// Joins the general object behaviour of NetObj with the member list of ContainerBase, and adds
// automatic binding for Container. Each save, load and delete runs the object part first and stops
// at the first failure. Members are read as identifiers during the load and become links in
// postLoad(), when the other objects can be found.
AbstractContainer::AbstractContainer() : ContainerBase(this) {}

AbstractContainer::AbstractContainer(const wchar_t *containerName) : ContainerBase(this)
{
   // A name that does not fit is cut to NAME_SIZE, terminator included.
   wcslcpy(name, containerName, NAME_SIZE);
   m_creationTime = time(nullptr);
}

bool AbstractContainer::saveToDatabase(db_handle_t *hdb)
{
   return NetObj::saveToDatabase(hdb) && ContainerBase::saveToDatabase(hdb);
}

bool AbstractContainer::deleteFromDatabase(db_handle_t *hdb)
{
   return NetObj::deleteFromDatabase(hdb) && ContainerBase::deleteFromDatabase(hdb);
}

bool AbstractContainer::loadFromDatabase(db_handle_t *hdb, uint32_t objectId, db_statement_t **preparedStatements)
{
   // A container marked as deleted loads without its members, and that counts as success.
   return loadCommonPart(hdb, objectId, preparedStatements) && (isDeleted() || ContainerBase::loadFromDatabase(hdb, preparedStatements));
}

void AbstractContainer::postLoad()
{
   NetObj::postLoad();
   ContainerBase::postLoad();
}

void AbstractContainer::calculateCompoundStatus(bool forcedRecalc)
{
   NetObj::calculateCompoundStatus(forcedRecalc);
   // A container without children has nothing to derive a status from, so unknown becomes normal.
   // With children, an unknown status stands.
   if ((getStatus() == STATUS_UNKNOWN) && (getChildrenCount(-1) == 0))
      setCompoundStatus(STATUS_NORMAL);
}

json_t *AbstractContainer::toJson(uint32_t flags)
{
   json_t *json = NetObj::toJson(flags);
   LockGuard guard(m_mutex);
   json_object_set_new(json, "flags", json_integer(m_flags));
   return json;
}

Container::Container() : AutoBindTarget(this), Pollable(this, POLL_TYPE_AUTOBIND)
{
}

Container::Container(const wchar_t *containerName) : AbstractContainer(containerName), AutoBindTarget(this), Pollable(this, POLL_TYPE_AUTOBIND)
{
}

void Container::fillMessageUnlocked(OVCPMessage *msg, uint32_t userId)
{
   AbstractContainer::fillMessageUnlocked(msg, userId);
   AutoBindTarget::fillMessage(msg);
}

uint32_t Container::modifyFromMessageInternal(const OVCPMessage &msg, ClientSession *session)
{
   AutoBindTarget::modifyFromMessage(msg);
   return AbstractContainer::modifyFromMessageInternal(msg, session);
}

bool Container::saveToDatabase(db_handle_t *hdb)
{
   // ensureClassRow() writes the class row even if just the relations changed and the row is
   // missing. It comes after the ContainerBase save, which has already written the row when the
   // class data changed. The binding settings are stored with the class data.
   return NetObj::saveToDatabase(hdb) && ContainerBase::saveToDatabase(hdb) && ensureClassRow(hdb) &&
          (!isModified(CHANGE_CLASS_DATA) || AutoBindTarget::saveToDatabase(hdb));
}

bool Container::deleteFromDatabase(db_handle_t *hdb)
{
   return AbstractContainer::deleteFromDatabase(hdb) && AutoBindTarget::deleteFromDatabase(hdb);
}

bool Container::loadFromDatabase(db_handle_t *hdb, uint32_t objectId, db_statement_t **preparedStatements)
{
   return AbstractContainer::loadFromDatabase(hdb, objectId, preparedStatements) && AutoBindTarget::loadFromDatabase(hdb, objectId);
}

json_t *Container::toJson(uint32_t flags)
{
   json_t *json = AbstractContainer::toJson(flags);
   AutoBindTarget::toJson(json);
   return json;
}

void Container::autobindPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId)
{
   // The shared poll routine gets the container's own binding work as a callback.
   runAutoBindPoll(this, &autobindPollState(), poller, session, requestId, L"container", [this] { runContainerAutoBindPoll(); });
}
