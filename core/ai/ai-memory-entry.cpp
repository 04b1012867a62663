// One AI memory entry: its row in ai_memory, its JSON and message forms.
#include "ovcore-ai-memory.h"

#include <ovcp.h>
#include <ovdb.h>
#include <ovtext.h>

#include <strings.h>

namespace
{
// DB_BIND_STATIC binds the caller's buffer without a copy, so text must live unchanged until the
// statement has run. The callers pass members of the entry, which do.
void BindEntryText(db_statement_t *statement, int position, int sqlType, const std::string &text)
{
   DBBind(statement, position, sqlType, DB_CTYPE_UTF8_STRING, const_cast<char *>(text.c_str()), DB_BIND_STATIC);
}

void BindEntryCharacter(db_statement_t *statement, int position, char c)
{
   wchar_t text[2] = {static_cast<wchar_t>(c), 0};
   // The array is gone when this function returns, hence DB_BIND_TRANSIENT, which has the value
   // copied; a static bind would leave a dangling pointer.
   DBBind(statement, position, DB_SQLTYPE_VARCHAR, text, DB_BIND_TRANSIENT);
}

// Without a buffer the call returns allocated text, which is freed here after copying. A null
// result becomes an empty string.
std::string EntryFieldText(db_result_t *result, int row, int column)
{
   char *text = DBGetFieldUTF8(result, row, column, nullptr, 0);
   std::string value = (text != nullptr) ? text : "";
   MemFree(text);
   return value;
}

char EntryFieldCharacter(db_result_t *result, int row, int column)
{
   // Room for one character and the terminator. It starts empty, so a column that yields nothing
   // gives the character 0.
   char text[2] = "";
   DBGetFieldUTF8(result, row, column, text, sizeof(text));
   return text[0];
}

// Zero stands for "no time" and becomes JSON null rather than a date in 1970.
json_t *EntryTimeJson(int64_t seconds)
{
   return (seconds != 0) ? json_string(FormatISO8601Timestamp(seconds).c_str()) : json_null();
}

// Maps the letter stored in source_type to the word used in JSON; other letters give "unknown"
// instead of failing.
const char *SourceTypeName(char type)
{
   switch (type)
   {
   case 'C':
      return "chat";
   case 'H':
      return "human";
   case 'O':
      return "operator";
   case 'T':
      return "task";
   default:
      return "unknown";
   }
}
} // namespace

// Builds a new entry in memory only; insertIntoDatabase stores it. Null texts become empty, and
// creation and update time start out equal.
AIMemoryEntry::AIMemoryEntry(uint32_t id, AIMemoryScope scope, uint32_t scopeId, const char *title, const char *content,
                             bool createdByModel, uint32_t sourceUserId, char sourceType, uint32_t sourceId, int64_t timestamp)
    : m_id(id), m_scope(scope), m_scopeId(scopeId), m_title((title != nullptr) ? title : ""),
      m_content((content != nullptr) ? content : ""), m_createdByModel(createdByModel), m_sourceUserId(sourceUserId),
      m_sourceType(sourceType), m_sourceId(sourceId), m_createdAt(timestamp), m_updatedAt(timestamp)
{
}

// Reads columns by position, so the query must select them in the order of the column list in
// insertIntoDatabase, from id as 0 to pending as 12.
AIMemoryEntry::AIMemoryEntry(db_result_t *result, int row)
{
   m_id = DBGetFieldUInt32(result, row, 0);
   char scope = EntryFieldCharacter(result, row, 1);
   // The scope is stored as a digit: '1' becomes 1, the user scope. Anything outside '0' to '2' is
   // read as object scope, which keeps m_scope within the range the scope tables cover.
   m_scope = ((scope >= '0') && (scope <= '2')) ? static_cast<AIMemoryScope>(scope - '0') : AI_MEMORY_SCOPE_OBJECT;
   m_scopeId = DBGetFieldUInt32(result, row, 2);
   m_title = EntryFieldText(result, row, 3);
   m_content = EntryFieldText(result, row, 4);
   m_createdByModel = (EntryFieldCharacter(result, row, 5) == 'M');
   m_sourceUserId = DBGetFieldUInt32(result, row, 6);
   m_sourceType = EntryFieldCharacter(result, row, 7);
   m_sourceId = DBGetFieldUInt32(result, row, 8);
   m_createdAt = DBGetFieldUInt32(result, row, 9);
   m_updatedAt = DBGetFieldUInt32(result, row, 10);
   m_locked = (EntryFieldCharacter(result, row, 11) == '1');
   m_pending = (EntryFieldCharacter(result, row, 12) == '1');
}

// A null text means "leave as it is", an empty one clears the field. The update time moves even if
// both are null. The row changes only when updateInDatabase is called.
void AIMemoryEntry::update(const char *title, const char *content, int64_t timestamp)
{
   if (title != nullptr)
      m_title = title;
   if (content != nullptr)
      m_content = content;
   m_updatedAt = timestamp;
}

// Bind positions count from 1, so each is one higher than the column index the row constructor
// reads. Returns false if the statement cannot be prepared or executed; the caller owns the
// connection.
bool AIMemoryEntry::insertIntoDatabase(db_handle_t *hdb) const
{
   db_statement_t *statement =
       DBPrepare(hdb, L"INSERT INTO ai_memory (id,scope_type,scope_id,title,content,created_by,source_user_id,source_type,source_id,"
                      L"created_at,updated_at,locked,pending) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)");
   if (statement == nullptr)
      return false;
   DBBind(statement, 1, DB_SQLTYPE_INTEGER, m_id);
   BindEntryCharacter(statement, 2, static_cast<char>('0' + m_scope));
   DBBind(statement, 3, DB_SQLTYPE_INTEGER, m_scopeId);
   BindEntryText(statement, 4, DB_SQLTYPE_VARCHAR, m_title);
   BindEntryText(statement, 5, DB_SQLTYPE_TEXT, m_content);
   BindEntryCharacter(statement, 6, m_createdByModel ? 'M' : 'H');
   DBBind(statement, 7, DB_SQLTYPE_INTEGER, m_sourceUserId);
   BindEntryCharacter(statement, 8, m_sourceType);
   DBBind(statement, 9, DB_SQLTYPE_INTEGER, m_sourceId);
   // Times go to the table as unsigned 32-bit seconds and are read back the same way, which covers
   // values up to 4294967295, in the year 2106.
   DBBind(statement, 10, DB_SQLTYPE_INTEGER, static_cast<uint32_t>(m_createdAt));
   DBBind(statement, 11, DB_SQLTYPE_INTEGER, static_cast<uint32_t>(m_updatedAt));
   BindEntryCharacter(statement, 12, m_locked ? '1' : '0');
   BindEntryCharacter(statement, 13, m_pending ? '1' : '0');
   bool success = DBExecute(statement);
   DBFreeStatement(statement);
   return success;
}

// Writes only what may change after creation: texts, update time and the two flags. Scope, author
// and source keep the values of the insert, so changing those members would not reach the row.
bool AIMemoryEntry::updateInDatabase(db_handle_t *hdb) const
{
   db_statement_t *statement = DBPrepare(hdb, L"UPDATE ai_memory SET title=?,content=?,updated_at=?,locked=?,pending=? WHERE id=?");
   if (statement == nullptr)
      return false;
   BindEntryText(statement, 1, DB_SQLTYPE_VARCHAR, m_title);
   BindEntryText(statement, 2, DB_SQLTYPE_TEXT, m_content);
   DBBind(statement, 3, DB_SQLTYPE_INTEGER, static_cast<uint32_t>(m_updatedAt));
   BindEntryCharacter(statement, 4, m_locked ? '1' : '0');
   BindEntryCharacter(statement, 5, m_pending ? '1' : '0');
   DBBind(statement, 6, DB_SQLTYPE_INTEGER, m_id);
   bool success = DBExecute(statement);
   DBFreeStatement(statement);
   return success;
}

// Returns a new reference that the caller must release. Codes are spelled out for readers, so
// source type 'C' appears as "chat".
json_t *AIMemoryEntry::toJson() const
{
   json_t *json = json_object();
   json_object_set_new(json, "id", json_integer(m_id));
   json_object_set_new(json, "scope", json_string(AIMemoryScopeName(m_scope)));
   json_object_set_new(json, "scopeId", json_integer(m_scopeId));
   json_object_set_new(json, "title", json_string(m_title.c_str()));
   json_object_set_new(json, "content", json_string(m_content.c_str()));
   json_object_set_new(json, "createdBy", json_string(m_createdByModel ? "model" : "human"));
   json_object_set_new(json, "sourceUserId", json_integer(m_sourceUserId));
   json_object_set_new(json, "sourceType", json_string(SourceTypeName(m_sourceType)));
   json_object_set_new(json, "sourceId", json_integer(m_sourceId));
   json_object_set_new(json, "createdAt", EntryTimeJson(m_createdAt));
   json_object_set_new(json, "updatedAt", EntryTimeJson(m_updatedAt));
   json_object_set_new(json, "locked", json_boolean(m_locked));
   json_object_set_new(json, "pending", json_boolean(m_pending));
   return json;
}

// Fills 13 consecutive fields, base to base + 12, in column order; entries in one message must be
// spaced at least that far apart. Unlike the JSON form, it sends raw values: source type 'C' goes
// out as 67 and an unset time as 0.
void AIMemoryEntry::fillMessage(OVCPMessage *msg, uint32_t base) const
{
   msg->setField(base, m_id);
   msg->setField(base + 1, static_cast<int16_t>(m_scope));
   msg->setField(base + 2, m_scopeId);
   msg->setFieldFromUtf8String(base + 3, m_title.c_str());
   msg->setFieldFromUtf8String(base + 4, m_content.c_str());
   msg->setField(base + 5, static_cast<int16_t>(m_createdByModel));
   msg->setField(base + 6, m_sourceUserId);
   msg->setField(base + 7, static_cast<int16_t>(m_sourceType));
   msg->setField(base + 8, m_sourceId);
   msg->setField(base + 9, m_createdAt);
   msg->setField(base + 10, m_updatedAt);
   msg->setField(base + 11, static_cast<int16_t>(m_locked));
   msg->setField(base + 12, static_cast<int16_t>(m_pending));
}

const char *AIMemoryScopeName(AIMemoryScope scope)
{
   static const char *const names[] = {"environment", "user", "object"};
   // The names are indexed by the enum value, so their order must follow it. The range test
   // catches values cast from a number.
   return ((scope >= 0) && (scope <= 2)) ? names[scope] : "unknown";
}

// Ignores case, so "USER" gives the user scope. On an unknown name scope is left untouched; name
// must not be null.
bool AIMemoryScopeFromName(const char *name, AIMemoryScope *scope)
{
   for (int i = 0; i <= 2; i++)
      if (strcasecmp(name, AIMemoryScopeName(static_cast<AIMemoryScope>(i))) == 0)
      {
         *scope = static_cast<AIMemoryScope>(i);
         return true;
      }
   return false;
}
