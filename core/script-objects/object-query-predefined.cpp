// One predefined object query: built from a client message or a stored row,
// its message form and its rows.
#include "ovcore-script-objects-query-store.h"

#include "ovcore-kernel-db-merge.h"
#include "ovcore-kernel-ids.h"
#include "ovcore-script-objects-vm.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovdb.h>
#include <ovlog.h>
#include <ovsl-program.h>
#include <ovtext.h>

#include <algorithm>

namespace
{
// Builds a predefined object query from a client message or a database row and turns it back into
// message fields or rows. Both constructors fill the same members and end with compile(), where a
// failure is logged and leaves the rest of the query in place. Input fields live in a table of
// their own, so saving and deleting change two tables inside one transaction that CommitOrRollback
// ends.
constexpr uint32_t FIELDS_PER_ENTRY = 10;
constexpr int MAX_STORED_DESCRIPTION = 255;

// The text of a string field, or an empty text when it is absent.
String TextField(const OVCPMessage &msg, uint32_t fieldId)
{
   // The text is copied into the String before it is freed, so the result does not depend on the
   // message's buffer.
   wchar_t *text = msg.getFieldAsString(fieldId);
   String result((text != nullptr) ? text : L"");
   MemFree(text);
   return result;
}

// Ends the transaction the caller began. The result is true only when the steps succeeded and the
// commit did too.
bool CommitOrRollback(db_handle_t *hdb, bool success)
{
   if (success)
      return DBCommit(hdb);
   DBRollback(hdb);
   return false;
}
} // namespace

ObjectQuery::ObjectQuery(const OVCPMessage &msg)
{
   m_id = msg.getFieldAsUInt32(VID_QUERY_ID);
   // Zero asks for a new query. The new identifier can be zero as well when none could be had; a
   // constructor returns no status, so the creator has to check getId().
   if (m_id == 0)
      m_id = CreateUniqueId(IDG_OBJECT_QUERIES);
   m_guid = msg.getFieldAsGUID(VID_GUID);
   // This holds for existing queries too: a client that changes one must send its GUID back to
   // keep it.
   if (m_guid.isNull())
      m_guid = uuid::generate();
   msg.getFieldAsString(VID_NAME, m_name, MAX_OBJECT_QUERY_NAME);
   m_description = TextField(msg, VID_DESCRIPTION);
   m_source = TextField(msg, VID_SCRIPT_CODE);

   // The count comes from the client: a message cannot describe more
   // fields than it carries, whatever it claims.
   size_t count = ReadListCount(msg, VID_NUM_PARAMETERS);
   m_inputFields.reserve(count);
   // Each field owns a block of ten identifiers: field 0 starts at VID_LIST_BASE and field 3 at
   // VID_LIST_BASE + 30.
   for (size_t i = 0; i < count; i++)
      m_inputFields.push_back(InputFieldFromMessage(msg, VID_LIST_BASE + FIELDS_PER_ENTRY * static_cast<uint32_t>(i)));
   compile();
}

ObjectQuery::ObjectQuery(db_handle_t *hdb, db_result_t *result, int row)
{
   // Column numbers follow the SELECT in LoadObjectQueries: id, guid, name, description, script. A
   // change of order there must be made here too.
   m_id = DBGetFieldUInt32(result, row, 0);
   m_guid = DBGetFieldGUID(result, row, 1);
   DBGetField(result, row, 2, m_name, MAX_OBJECT_QUERY_NAME);
   m_description = DBGetFieldAsString(result, row, 3);
   m_source = DBGetFieldAsString(result, row, 4);
   // Needs m_id, which selects the rows.
   loadInputFields(hdb);
   compile();
}

ObjectQuery::~ObjectQuery() = default;

void ObjectQuery::loadInputFields(db_handle_t *hdb)
{
   wchar_t query[192];
   // With a ten-digit identifier the text is 151 characters, which fits the 192 with its
   // terminator. Check the size again when adding columns.
   swprintf(query, 192,
            L"SELECT name,input_type,display_name,flags,sequence_num,default_value FROM input_fields WHERE category='Q' AND owner_id=%u "
            L"ORDER BY sequence_num",
            m_id);
   db_result_t *result = DBSelect(hdb, query);
   if (result == nullptr)
      return;
   int count = DBGetNumRows(result);
   m_inputFields.reserve(count);
   for (int row = 0; row < count; row++)
      m_inputFields.push_back(InputFieldFromRow(result, row));
   DBFreeResult(result);
}

void ObjectQuery::compile()
{
   // Reads m_source and m_name, so both must be set before the call.
   m_compiledScript.reset(CompileServerScript(m_source, L"Object query", nullptr, 0, L"ObjectQuery::%ls", m_name));
   if (m_compiledScript == nullptr)
      ovlog_write_tag(OVLOG_WARNING, L"obj.query", L"Failed to compile script for predefined object query %ls [%u]", m_name, m_id);
}

// Writes a block of ten identifiers for the query, then one for each input field, and returns the
// first identifier after them. With baseId 1000 and two fields, the blocks start at 1000, 1010 and
// 1020, and 1030 is returned.
uint32_t ObjectQuery::fillMessage(OVCPMessage *msg, uint32_t baseId) const
{
   msg->setField(baseId, m_id);
   msg->setField(baseId + 1, m_guid);
   msg->setField(baseId + 2, m_name);
   msg->setField(baseId + 3, m_description);
   msg->setField(baseId + 4, m_source);
   msg->setField(baseId + 5, static_cast<int16_t>(isCompiled() ? 1 : 0));
   msg->setField(baseId + 9, static_cast<int32_t>(m_inputFields.size()));
   uint32_t fieldId = baseId + FIELDS_PER_ENTRY;
   for (const InputField &field : m_inputFields)
   {
      InputFieldToMessage(field, msg, fieldId);
      fieldId += FIELDS_PER_ENTRY;
   }
   return fieldId;
}

bool ObjectQuery::saveToDatabase(db_handle_t *hdb) const
{
   if (!DBBegin(hdb))
      return false;
   static const wchar_t *const columns[] = {L"guid", L"name", L"description", L"script", nullptr};
   DBStatementOwner statement = DBPrepareMerge(hdb, L"object_queries", L"id", m_id, columns);
   bool success = (statement != nullptr);
   if (success)
   {
      // Positions 1 to 4 follow the columns array and the key comes last, so a new column moves
      // the identifier from position 5.
      DBBind(statement.get(), 1, DB_SQLTYPE_VARCHAR, m_guid);
      DBBind(statement.get(), 2, DB_SQLTYPE_VARCHAR, m_name, DB_BIND_STATIC);
      DBBind(statement.get(), 3, DB_SQLTYPE_VARCHAR, m_description, DB_BIND_STATIC, MAX_STORED_DESCRIPTION);
      DBBind(statement.get(), 4, DB_SQLTYPE_TEXT, m_source, DB_BIND_STATIC);
      DBBind(statement.get(), 5, DB_SQLTYPE_INTEGER, m_id);
      success = DBExecute(statement.get());
      // The old input fields are deleted and the current ones inserted, so fields dropped from the
      // query disappear. An empty list skips the insert and still counts as success; the first
      // failing step stops the rest.
      success = success && ExecuteQueryOnObject(hdb, m_id, L"DELETE FROM input_fields WHERE category='Q' AND owner_id=?") &&
                (m_inputFields.empty() || InsertInputFields(hdb, L'Q', m_id, m_inputFields));
   }
   return CommitOrRollback(hdb, success);
}

// Both rows go in one transaction, so a failure leaves neither the query
// without its fields nor fields without their query.
bool ObjectQuery::deleteFromDatabase(db_handle_t *hdb) const
{
   if (!DBBegin(hdb))
      return false;
   bool success = ExecuteQueryOnObject(hdb, m_id, L"DELETE FROM object_queries WHERE id=?") &&
                  ExecuteQueryOnObject(hdb, m_id, L"DELETE FROM input_fields WHERE category='Q' AND owner_id=?");
   return CommitOrRollback(hdb, success);
}
