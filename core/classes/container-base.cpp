// The member list that every kind of container shares: its rows in `object_containers` and
// `container_members`, and members linked after load once all objects exist.
#include "ovcore-classes-container.h"
#include "ovcore-objects-load-slots.h"
#include "ovcore-objects-lookup.h"

#include <ovdb.h>
#include <ovlog.h>

static const wchar_t *const s_containerColumns[] = {L"object_class", nullptr};

bool ContainerBase::loadFromDatabase(db_handle_t *hdb, db_statement_t **preparedStatements)
{
   return m_owner->loadChildIds(hdb, preparedStatements, LOAD_SLOT_CONTAINER_MEMBERS,
                                L"SELECT object_id FROM container_members WHERE container_id=?", &m_pendingMembers);
}

void ContainerBase::postLoad()
{
   std::shared_ptr<NetObj> owner = m_owner->self();
   for (int i = 0; i < m_pendingMembers.size(); i++)
   {
      uint32_t memberId = m_pendingMembers.get(i);
      std::shared_ptr<NetObj> member = FindObjectById(memberId, -1);
      if (member != nullptr)
         NetObj::linkObjects(owner, member);
      else
         ovlog_write_tag(OVLOG_ERROR, L"obj.init",
                         L"Inconsistent database: container object %ls [%u] has reference to non-existing child object [%u]",
                         m_owner->getName(), m_owner->getId(), memberId);
   }
   m_pendingMembers.clear();
}

bool ContainerBase::mergeClassRow(db_handle_t *hdb)
{
   int objectClass = m_owner->getObjectClass();
   return m_owner->mergeClassRow(hdb, L"object_containers", s_containerColumns,
                                 [objectClass](db_statement_t *statement) { DBBind(statement, 1, DB_SQLTYPE_INTEGER, objectClass); });
}

bool ContainerBase::saveToDatabase(db_handle_t *hdb)
{
   return (!m_owner->isModified(CHANGE_CLASS_DATA) || mergeClassRow(hdb)) &&
          (!m_owner->isModified(CHANGE_RELATIONS) ||
           m_owner->saveChildIds(hdb, L"container_members", L"container_id", L"object_id"));
}

// The loader finds a container by its class in this row, so the row is
// written with the class, never with the identifier alone. A save of the
// class data has just written it.
bool ContainerBase::ensureClassRow(db_handle_t *hdb)
{
   return m_owner->isModified(CHANGE_CLASS_DATA) || IsDatabaseRecordExist(hdb, L"object_containers", L"id", m_owner->getId()) || mergeClassRow(hdb);
}

bool ContainerBase::deleteFromDatabase(db_handle_t *hdb)
{
   uint32_t id = m_owner->getId();
   return ExecuteQueryOnObject(hdb, id, L"DELETE FROM object_containers WHERE id=?") &&
          ExecuteQueryOnObject(hdb, id, L"DELETE FROM container_members WHERE container_id=?");
}
