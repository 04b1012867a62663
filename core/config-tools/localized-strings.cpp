// Translations of entity texts: the set that resolves a client's language
// with its fallbacks, its message form, and its rows in localized_strings.
#include "ovcore-config-tools-localized-strings.h"

#include <ovcp.h>
#include <ovdb.h>
#include <ovstring.h>

#include <cwchar>

namespace
{
// Texts live in one map under a key joined from tag, separator and language. The language is
// normalized before it enters a key, so writes and lookups agree. Rows and messages are turned
// into set() calls, and forEach() splits the keys again for output to either. Saving replaces an
// entity's rows in one transaction: delete first, then insert what the set holds. Overloads
// without a database handle borrow a pooled connection around the ones that take it.
const wchar_t KEY_SEPARATOR = L'\x1F';

// Only the underscore is rewritten, so pt_BR and pt-BR share a key; letter case is kept, and pt-br
// is a different one. language must not be null.
std::wstring NormalizedLanguage(const wchar_t *language)
{
   std::wstring text(language);
   for (wchar_t &ch : text)
   {
      if (ch == L'_')
         ch = L'-';
   }
   return text;
}

std::wstring Key(const wchar_t *tag, const std::wstring &language)
{
   return std::wstring(tag) + KEY_SEPARATOR + language;
}

// A text of the row cut to the limit the set keeps for tags and languages.
std::wstring LimitedField(db_result_t *result, int row, int column, size_t limit)
{
   return std::wstring(DBGetFieldAsString(result, row, column).cstr()).substr(0, limit);
}

// first is the column of the tag, with language and text after it: 0 when the query selects only
// those three, 1 when entity_id precedes them. Rows that give the same key overwrite each other,
// so the last one read stays.
void AddRow(LocalizedStringSet *set, db_result_t *result, int row, int first)
{
   std::wstring tag = LimitedField(result, row, first, MAX_LOCALIZED_FIELD_TAG);
   std::wstring language = LimitedField(result, row, first + 1, MAX_LOCALIZED_LANGUAGE);
   set->set(tag.c_str(), language.c_str(), DBGetFieldAsString(result, row, first + 2).cstr());
}

// entityId is null for a query with a single placeholder. A null return covers a failed prepare as
// well as a failed select; otherwise the result belongs to the caller, who frees it with
// DBFreeResult.
db_result_t *SelectForEntity(db_handle_t *hdb, const wchar_t *query, const wchar_t *entityClass, const uint32_t *entityId)
{
   db_statement_t *stmt = DBPrepare(hdb, query);
   if (stmt == nullptr)
      return nullptr;
   DBBind(stmt, 1, DB_SQLTYPE_VARCHAR, entityClass, DB_BIND_STATIC);
   if (entityId != nullptr)
      DBBind(stmt, 2, DB_SQLTYPE_INTEGER, *entityId);
   db_result_t *result = DBSelectPrepared(stmt);
   DBFreeStatement(stmt);
   return result;
}

bool InsertAll(db_handle_t *hdb, const wchar_t *entityClass, uint32_t entityId, const LocalizedStringSet &set)
{
   db_statement_t *stmt =
       DBPrepare(hdb, L"INSERT INTO localized_strings (entity_class,entity_id,field_tag,language,value) VALUES (?,?,?,?,?)", set.size() > 1);
   if (stmt == nullptr)
      return false;
   bool success = true;
   set.forEach(
       [&](const wchar_t *tag, const wchar_t *language, const wchar_t *text)
       {
          // forEach cannot be stopped, so after the first failed insert the remaining entries are
          // passed over here. Rows inserted before it are undone by the rollback in
          // SaveLocalizedStrings.
          if (!success)
             return;
          DBBind(stmt, 1, DB_SQLTYPE_VARCHAR, entityClass, DB_BIND_STATIC);
          DBBind(stmt, 2, DB_SQLTYPE_INTEGER, entityId);
          DBBind(stmt, 3, DB_SQLTYPE_VARCHAR, tag, DB_BIND_STATIC);
          DBBind(stmt, 4, DB_SQLTYPE_VARCHAR, language, DB_BIND_STATIC);
          DBBind(stmt, 5, DB_SQLTYPE_TEXT, text, DB_BIND_STATIC);
          // The statement runs inside the callback because tag points at a string that forEach
          // destroys right after it.
          success = DBExecute(stmt);
       });
   DBFreeStatement(stmt);
   return success;
}
} // namespace

void LocalizedStringSet::set(const wchar_t *tag, const wchar_t *language, const wchar_t *text)
{
   if ((tag == nullptr) || (*tag == 0) || (language == nullptr) || (*language == 0))
      return;
   // A null text is stored as an empty one: the entry exists, is saved and sent, but find() treats
   // it as missing.
   m_texts[Key(tag, NormalizedLanguage(language))] = (text != nullptr) ? text : L"";
}

void LocalizedStringSet::remove(const wchar_t *tag, const wchar_t *language)
{
   if ((tag == nullptr) || (language == nullptr))
      return;
   m_texts.erase(Key(tag, NormalizedLanguage(language)));
}

const wchar_t *LocalizedStringSet::find(const wchar_t *tag, const std::wstring &language) const
{
   auto it = m_texts.find(Key(tag, language));
   return ((it != m_texts.end()) && !it->second.empty()) ? it->second.c_str() : nullptr;
}

const wchar_t *LocalizedStringSet::resolve(const wchar_t *tag, const wchar_t *language, const wchar_t *defaultText) const
{
   if ((tag == nullptr) || (language == nullptr) || (*language == 0))
      return defaultText;
   std::wstring exact = NormalizedLanguage(language);
   const wchar_t *text = find(tag, exact);
   if (text != nullptr)
      return text;
   size_t cut = exact.find(L'-');
   if (cut == std::wstring::npos)
      return defaultText;
   // The fallback is the part before the first hyphen: de_AT is tried as de-AT, then as de, and
   // zh-Hant-TW goes straight to zh. The cut to MAX_LOCALIZED_LANGUAGE matches the limit on
   // languages read from rows and messages.
   text = find(tag, exact.substr(0, std::min(cut, static_cast<size_t>(MAX_LOCALIZED_LANGUAGE))));
   return (text != nullptr) ? text : defaultText;
}

void LocalizedStringSet::fillMessage(OVCPMessage *msg, uint32_t countFieldId, uint32_t baseFieldId) const
{
   // Each entry takes three consecutive fields: with a base of 1000, the second starts at 1003.
   // loadFromMessage steps by the same three.
   uint32_t fieldId = baseFieldId;
   uint32_t count = 0;
   forEach(
       [&](const wchar_t *tag, const wchar_t *language, const wchar_t *text)
       {
          msg->setField(fieldId++, tag);
          msg->setField(fieldId++, language);
          msg->setField(fieldId++, text);
          count++;
       });
   msg->setField(countFieldId, count);
}

void LocalizedStringSet::loadFromMessage(const OVCPMessage &msg, uint32_t countFieldId, uint32_t baseFieldId)
{
   m_texts.clear();
   uint32_t count = ReadListCount(msg, countFieldId);
   uint32_t fieldId = baseFieldId;
   // The step sits in the loop header so that an entry skipped by continue still moves past its
   // three fields.
   for (uint32_t i = 0; i < count; i++, fieldId += 3)
   {
      wchar_t tag[MAX_LOCALIZED_FIELD_TAG + 1], language[MAX_LOCALIZED_LANGUAGE + 1];
      if ((msg.getFieldAsString(fieldId, tag, MAX_LOCALIZED_FIELD_TAG + 1) == nullptr) ||
          (msg.getFieldAsString(fieldId + 1, language, MAX_LOCALIZED_LANGUAGE + 1) == nullptr))
         continue;
      wchar_t *text = msg.getFieldAsString(fieldId + 2);
      set(tag, language, text);
      MemFree(text);
   }
}

void LocalizedStringSet::forEach(const std::function<void(const wchar_t *, const wchar_t *, const wchar_t *)> &callback) const
{
   for (const auto &entry : m_texts)
   {
      size_t cut = entry.first.find(KEY_SEPARATOR);
      std::wstring tag = entry.first.substr(0, cut);
      callback(tag.c_str(), entry.first.c_str() + cut + 1, entry.second.c_str());
   }
}

// Adds to whatever the set already holds and overwrites equal keys; an entity without rows gives
// true and leaves the set as it was.
bool LoadLocalizedStrings(db_handle_t *hdb, const wchar_t *entityClass, uint32_t entityId, LocalizedStringSet *set)
{
   db_result_t *result =
       SelectForEntity(hdb, L"SELECT field_tag,language,value FROM localized_strings WHERE entity_class=? AND entity_id=?", entityClass, &entityId);
   if (result == nullptr)
      return false;
   for (int row = 0; row < DBGetNumRows(result); row++)
      AddRow(set, result, row, 0);
   DBFreeResult(result);
   return true;
}

bool LoadLocalizedStrings(const wchar_t *entityClass, uint32_t entityId, LocalizedStringSet *set)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   bool success = LoadLocalizedStrings(hdb, entityClass, entityId, set);
   DBConnectionPoolReleaseConnection(hdb);
   return success;
}

bool LoadLocalizedStringsForClass(const wchar_t *entityClass, std::map<uint32_t, LocalizedStringSet> *sets)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_result_t *result =
       SelectForEntity(hdb, L"SELECT entity_id,field_tag,language,value FROM localized_strings WHERE entity_class=?", entityClass, nullptr);
   if (result != nullptr)
   {
      // Indexing the map creates the set on an entity's first row, so entities without rows get
      // none.
      for (int row = 0; row < DBGetNumRows(result); row++)
         AddRow(&(*sets)[DBGetFieldUInt32(result, row, 0)], result, row, 1);
      DBFreeResult(result);
   }
   DBConnectionPoolReleaseConnection(hdb);
   return result != nullptr;
}

bool DeleteLocalizedStrings(db_handle_t *hdb, const wchar_t *entityClass, uint32_t entityId)
{
   db_statement_t *stmt = DBPrepare(hdb, L"DELETE FROM localized_strings WHERE entity_class=? AND entity_id=?");
   if (stmt == nullptr)
      return false;
   DBBind(stmt, 1, DB_SQLTYPE_VARCHAR, entityClass, DB_BIND_STATIC);
   DBBind(stmt, 2, DB_SQLTYPE_INTEGER, entityId);
   bool success = DBExecute(stmt);
   DBFreeStatement(stmt);
   return success;
}

bool DeleteLocalizedStrings(const wchar_t *entityClass, uint32_t entityId)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   bool success = DeleteLocalizedStrings(hdb, entityClass, entityId);
   DBConnectionPoolReleaseConnection(hdb);
   return success;
}

bool SaveLocalizedStrings(db_handle_t *hdb, const wchar_t *entityClass, uint32_t entityId, const LocalizedStringSet &set)
{
   if (!DBBegin(hdb))
      return false;
   // An empty set needs the delete alone. If the delete or an insert fails, the rollback brings
   // the old rows back.
   if (DeleteLocalizedStrings(hdb, entityClass, entityId) && (set.isEmpty() || InsertAll(hdb, entityClass, entityId, set)))
      return DBCommit(hdb);
   DBRollback(hdb);
   return false;
}

bool SaveLocalizedStrings(const wchar_t *entityClass, uint32_t entityId, const LocalizedStringSet &set)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   bool success = SaveLocalizedStrings(hdb, entityClass, entityId, set);
   DBConnectionPoolReleaseConnection(hdb);
   return success;
}
