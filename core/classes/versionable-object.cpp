// The version a template carries, raised on each change: its row in `versionable_object`,
// and its field in client messages, imports and JSON.
#include "ovcore-classes-versionable.h"
#include "ovcore-objects-netobj.h"

#include <ovconfig.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovdb.h>
#include <ovjson.h>

void VersionableObject::fillMessage(OVCPMessage *msg) const
{
   msg->setField(VID_VERSION, static_cast<int32_t>(getVersion()));
}

// Chooses between an update and an insert by looking for the owner's row first. Both statements
// take the version as parameter 1 and the object id as parameter 2, so the same bindings serve
// either.
bool VersionableObject::saveToDatabase(db_handle_t *hdb) const
{
   uint32_t ownerId = m_owner->getId();
   db_statement_t *statement = DBPrepare(hdb, IsDatabaseRecordExist(hdb, L"versionable_object", L"object_id", ownerId)
                                                  ? L"UPDATE versionable_object SET version=? WHERE object_id=?"
                                                  : L"INSERT INTO versionable_object (version,object_id) VALUES (?,?)");
   if (statement == nullptr)
      return false;
   DBBind(statement, 1, DB_SQLTYPE_INTEGER, getVersion());
   DBBind(statement, 2, DB_SQLTYPE_INTEGER, ownerId);
   bool success = DBExecute(statement);
   DBFreeStatement(statement);
   return success;
}

bool VersionableObject::deleteFromDatabase(db_handle_t *hdb) const
{
   return ExecuteQueryOnObject(hdb, m_owner->getId(), L"DELETE FROM versionable_object WHERE object_id=?");
}

// An object without a row loads as version 0, which is no error. Only a failed query returns
// false, and then the version in memory is unchanged.
bool VersionableObject::loadFromDatabase(db_handle_t *hdb, uint32_t id)
{
   db_result_t *result = SelectOnObject(hdb, id, L"SELECT version FROM versionable_object WHERE object_id=?");
   if (result == nullptr)
      return false;
   m_version = (DBGetNumRows(result) > 0) ? DBGetFieldUInt32(result, 0, 0) : 0;
   DBFreeResult(result);
   return true;
}

void VersionableObject::updateFromImport(ConfigEntry *config)
{
   // The current version is the default, so an import without a version keeps it.
   m_version = config->getSubEntryValueAsUInt(L"version", 0, getVersion());
}

void VersionableObject::updateFromImport(json_t *data)
{
   json_t *version = json_object_get(data, "version");
   // A missing version or one of another type, such as the text "5", leaves the current version as
   // it is.
   if (json_is_integer(version))
      m_version = static_cast<uint32_t>(json_integer_value(version));
}

void VersionableObject::toJson(json_t *json) const
{
   // json_object_set_new takes over the reference to the new integer, so it is not released here.
   json_object_set_new(json, "version", json_integer(getVersion()));
}
