#include "ovcore-classes-container.h"
#include "ovcore-object-load-slots.h"

#include <ovdb.h>
#include <ovtext.h>

AbstractContainer::AbstractContainer(const wchar_t *containerName)
{
   wcslcpy(name, containerName, NAME_SIZE);
}

static const wchar_t *const s_containerColumns[] = {L"object_class", nullptr};

bool AbstractContainer::saveToDatabase(db_handle_t *hdb)
{
   return NetObj::saveToDatabase(hdb) &&
          (!isModified(CHANGE_CLASS_DATA) ||
           mergeClassRow(hdb, L"object_containers", s_containerColumns,
                         [this](db_statement_t *statement) { DBBind(statement, 1, DB_SQLTYPE_INTEGER, getObjectClass()); })) &&
          (!isModified(CHANGE_RELATIONS) || saveChildIds(hdb, L"DELETE FROM container_members WHERE container_id=?",
                                                         L"INSERT INTO container_members (container_id,object_id) VALUES (?,?)"));
}

bool AbstractContainer::deleteFromDatabase(db_handle_t *hdb)
{
   return NetObj::deleteFromDatabase(hdb) && ExecuteQueryOnObject(hdb, id, L"DELETE FROM object_containers WHERE id=?") &&
          ExecuteQueryOnObject(hdb, id, L"DELETE FROM container_members WHERE container_id=?");
}

bool AbstractContainer::loadFromDatabase(db_handle_t *hdb, uint32_t objectId, db_statement_t **preparedStatements)
{
   return loadCommonPart(hdb, objectId, preparedStatements) &&
          (isDeleted() || loadChildIds(hdb, preparedStatements, LOAD_SLOT_CONTAINER_MEMBERS,
                                       L"SELECT object_id FROM container_members WHERE container_id=?", &m_storedMembers));
}

void AbstractContainer::postLoad()
{
   NetObj::postLoad();
   linkChildren(&m_storedMembers);
}

Container::Container() : AutoBindTarget(this) {}

Container::Container(const wchar_t *containerName) : AbstractContainer(containerName), AutoBindTarget(this) {}
