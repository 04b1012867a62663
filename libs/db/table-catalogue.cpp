// The table set shared by the connections of one database.
#include "table-catalogue.h"
#include "schema.h"

// Kept as UTF-8 text, folded where the engine folds: only ASCII letters
// change case, in SQLite and in unquoted PostgreSQL names.
static std::string Key(const wchar_t *name, bool foldCase)
{
   std::string key = WideToUTF8(name);
   if (foldCase)
      for (char &c : key)
         if ((c >= 'A') && (c <= 'Z'))
            c += 'a' - 'A';
   return key;
}

// SQLite keeps names as written and ignores their case; PostgreSQL keeps an
// unquoted name in lower case and a quoted one as written.
static std::string StoredKey(Engine engine, const wchar_t *name)
{
   return Key(name, engine == Engine::SQLite);
}

// Asked and own names are unquoted.
static std::string NameKey(const wchar_t *name)
{
   return Key(name, true);
}

// Bumped by every statement that changes the schema, by any connection of
// any process; -1 when it cannot be read.
static int64_t ReadSchemaVersion(db_handle_t *hdb)
{
   db_result_t *result = DBSelect(hdb, L"PRAGMA schema_version");
   if (result == nullptr)
      return -1;
   int64_t version = (DBGetNumRows(result) > 0) ? DBGetFieldInt64(result, 0, 0) : -1;
   DBFreeResult(result);
   return version;
}

// The same tables as the per-name check of DBIsTableExist counts.
static const wchar_t *TableListQuery(Engine engine)
{
   return (engine == Engine::SQLite) ? L"SELECT name FROM sqlite_master WHERE type='table'"
                                     : L"SELECT table_name FROM information_schema.tables WHERE table_catalog=current_database() AND "
                                       L"table_schema=current_schema()";
}

bool TableCatalogue::reload(db_handle_t *hdb, int64_t schemaVersion)
{
   Engine engine = EngineOf(hdb);
   db_result_t *result = DBSelect(hdb, TableListQuery(engine));
   if (result == nullptr)
      return false;
   m_names.clear();
   int count = DBGetNumRows(result);
   for (int i = 0; i < count; i++)
      m_names.insert(StoredKey(engine, DBGetFieldAsString(result, i, 0)));
   DBFreeResult(result);
   m_loaded = true;
   m_schemaVersion = schemaVersion;
   return true;
}

// The version is read before the list, so a change between the two makes the
// next check read the list again rather than trust one that missed it.
int TableCatalogue::lookup(db_handle_t *hdb, const wchar_t *table)
{
   LockGuardT<Mutex> guard(m_lock);
   int64_t version = -1;
   if (EngineOf(hdb) == Engine::SQLite)
   {
      version = ReadSchemaVersion(hdb);
      if (version < 0)
         return -1;
   }
   if ((!m_loaded || (version != m_schemaVersion)) && !reload(hdb, version))
      return -1;
   return (m_names.count(NameKey(table)) > 0) ? 1 : 0;
}

// Inside a transaction the change counts from its commit; a rollback drops
// it with the transaction.
void TableCatalogue::noteStatement(db_handle_t *hdb, const wchar_t *statement, bool succeeded)
{
   TableSetChange change = TableSetChangeOf(statement);
   if (change.kind == TableSetChange::Kind::None)
      return;
   int64_t versionAfter = -1;
   bool followed = succeeded && (change.kind != TableSetChange::Kind::Unknown);
   if (followed && (EngineOf(hdb) == Engine::SQLite))
   {
      versionAfter = ReadSchemaVersion(hdb);
      followed = versionAfter >= 0;
   }
   if (!followed)
   {
      LockGuardT<Mutex> guard(m_lock);
      m_loaded = false;
      return;
   }
   std::shared_ptr<TableCatalogue> self = hdb->catalogue;
   DBAfterCommit(hdb, [self, change, versionAfter] { self->apply(change, versionAfter); });
}

// On SQLite the change is the set's own only when it moved the schema version
// by one from the version the set holds; otherwise another change came in
// between, and the next check reads the list again.
void TableCatalogue::apply(const TableSetChange &change, int64_t schemaVersionAfter)
{
   LockGuardT<Mutex> guard(m_lock);
   if (!m_loaded)
      return;
   switch (change.kind)
   {
      case TableSetChange::Kind::Create:
         m_names.insert(NameKey(change.names[0].c_str()));
         break;
      case TableSetChange::Kind::Drop:
         for (const std::wstring &name : change.names)
            m_names.erase(NameKey(name.c_str()));
         break;
      case TableSetChange::Kind::Rename:
         m_names.erase(NameKey(change.names[0].c_str()));
         m_names.insert(NameKey(change.names[1].c_str()));
         break;
      default:
         break;
   }
   if (schemaVersionAfter >= 0)
   {
      if (m_schemaVersion == schemaVersionAfter - 1)
         m_schemaVersion = schemaVersionAfter;
      else
         m_loaded = false;
   }
}

void DBKeepTableCatalogue(db_handle_t *hdb)
{
   if (hdb->catalogue == nullptr)
      hdb->catalogue = std::make_shared<TableCatalogue>();
}
