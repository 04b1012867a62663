// Input fields in their message and table forms, shared by their owners.
#include "ovcore-objects-input-fields.h"

#include <ovcp.h>
#include <ovdb.h>

// Carries an input field between its struct, a message and a database row. In a message a field
// takes six consecutive identifiers from baseId, so base 100 uses 100 to 105 and the next field
// must start at 106 or later. Both message functions must keep the same offsets. In the database
// the type is stored as one character, which the insert and the row reader convert in opposite
// directions.
InputField InputFieldFromMessage(const OVCPMessage &msg, uint32_t baseId)
{
   InputField field;
   msg.getFieldAsString(baseId, field.name, MAX_INPUT_FIELD_NAME);
   field.type = msg.getFieldAsInt16(baseId + 1);
   msg.getFieldAsString(baseId + 2, field.displayName, MAX_INPUT_FIELD_DISPLAY_NAME);
   field.flags = msg.getFieldAsUInt32(baseId + 3);
   field.sequence = msg.getFieldAsInt16(baseId + 4);
   msg.getFieldAsString(baseId + 5, field.defaultValue, MAX_INPUT_FIELD_DEFAULT_VALUE);
   return field;
}

void InputFieldToMessage(const InputField &field, OVCPMessage *msg, uint32_t baseId)
{
   msg->setField(baseId, field.name);
   msg->setField(baseId + 1, field.type);
   msg->setField(baseId + 2, field.displayName);
   msg->setField(baseId + 3, field.flags);
   msg->setField(baseId + 4, field.sequence);
   msg->setField(baseId + 5, field.defaultValue);
}

// Columns are read by position, so the query must select name, type, display name, flags, sequence
// number and default value in that order. This differs from the insert below, where the display
// name comes before the type.
InputField InputFieldFromRow(db_result_t *result, int row)
{
   InputField field;
   DBGetField(result, row, 0, field.name, MAX_INPUT_FIELD_NAME);
   // Room for one character and the terminator; '3' minus '0' gives type 3.
   wchar_t type[2];
   DBGetField(result, row, 1, type, 2);
   field.type = static_cast<int16_t>(type[0] - L'0');
   DBGetField(result, row, 2, field.displayName, MAX_INPUT_FIELD_DISPLAY_NAME);
   field.flags = DBGetFieldUInt32(result, row, 3);
   field.sequence = static_cast<int16_t>(DBGetFieldInt32(result, row, 4));
   DBGetField(result, row, 5, field.defaultValue, MAX_INPUT_FIELD_DEFAULT_VALUE);
   return field;
}

// Adds rows without deleting the owner's earlier ones. An empty list succeeds once the statement
// is prepared.
bool InsertInputFields(db_handle_t *hdb, wchar_t category, uint32_t ownerId, const std::vector<InputField> &fields)
{
   db_statement_t *statement =
       DBPrepare(hdb, L"INSERT INTO input_fields (category,owner_id,name,display_name,input_type,flags,sequence_num,default_value) "
                      L"VALUES (?,?,?,?,?,?,?,?)");
   if (statement == nullptr)
      return false;
   wchar_t categoryText[2] = {category, 0};
   bool success = true;
   for (const InputField &field : fields)
   {
      // This buffer lives for one pass of the loop, so it is bound as transient, while the other
      // texts outlive the statement's use and are bound as static.
      wchar_t type[2] = {static_cast<wchar_t>(L'0' + field.type), 0};
      DBBind(statement, 1, DB_SQLTYPE_VARCHAR, categoryText, DB_BIND_STATIC);
      DBBind(statement, 2, DB_SQLTYPE_INTEGER, ownerId);
      DBBind(statement, 3, DB_SQLTYPE_VARCHAR, field.name, DB_BIND_STATIC);
      DBBind(statement, 4, DB_SQLTYPE_VARCHAR, field.displayName, DB_BIND_STATIC);
      DBBind(statement, 5, DB_SQLTYPE_VARCHAR, type, DB_BIND_TRANSIENT);
      DBBind(statement, 6, DB_SQLTYPE_INTEGER, field.flags);
      DBBind(statement, 7, DB_SQLTYPE_INTEGER, static_cast<int32_t>(field.sequence));
      DBBind(statement, 8, DB_SQLTYPE_VARCHAR, field.defaultValue, DB_BIND_STATIC);
      if (!DBExecute(statement))
      {
         // Rows inserted before the failing one are not undone here. The loop is left by break so
         // that the statement is still freed.
         success = false;
         break;
      }
   }
   DBFreeStatement(statement);
   return success;
}
