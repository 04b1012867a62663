// Insert-or-update statements in the form of the server database's dialect;
// the parameters are the columns in order, then the key, in every form.
#include "merge-statement.h"

#include "ovcore-kernel-db-merge.h"

#include <ovdb.h>
#include <ovsrvflags.h>
#include <ovstring.h>

#include <functional>
#include <vector>

// Composes and prepares SQL that stores one row whether or not it already exists. Both
// DBPrepareMerge overloads go through PrepareMerge, which picks a form from the global dialect and
// the AF_DB_SUPPORTS_MERGE flag, lets MergeStatementText build the text from the Append helpers,
// and passes it to DBPrepare. In the ExistenceCheck form the row is looked up first and the result
// is a plain UPDATE or INSERT, so a statement prepared that way fits only the key that was looked
// up.
MergeForm MergeFormForDialect(int syntax, bool onConflictAccepted)
{
   switch (syntax)
   {
      case DB_SYNTAX_MYSQL:
         return MergeForm::DuplicateKeyUpdate;
      case DB_SYNTAX_SQLITE:
         return MergeForm::OnConflictUpdate;
      case DB_SYNTAX_PGSQL:
      case DB_SYNTAX_TSDB:
         return onConflictAccepted ? MergeForm::OnConflictUpdate : MergeForm::ExistenceCheck;
      case DB_SYNTAX_ORACLE:
         return MergeForm::MergeInto;
      default:
         return MergeForm::ExistenceCheck;
   }
}

// Splits at commas without trimming, so "a,b" gives a and b, while a space after the comma would
// become part of the second name.
static std::vector<String> KeyColumns(const wchar_t *keyColumn)
{
   std::vector<String> keys;
   StringBuffer current;
   for (const wchar_t *c = keyColumn; *c != 0; c++)
   {
      if (*c == L',')
      {
         keys.emplace_back(current);
         current.clear();
      }
      else
      {
         current.append(*c);
      }
   }
   // The last name has no comma after it and is added here; for a single-column key this is the
   // only name.
   keys.emplace_back(current);
   return keys;
}

// Each name through the pattern, joined by the separator.
static void AppendEach(StringBuffer *text, const std::vector<String> &names, const wchar_t *separator,
                       const std::function<void(StringBuffer *, const wchar_t *)> &pattern)
{
   for (size_t i = 0; i < names.size(); i++)
   {
      if (i > 0)
         text->append(separator);
      pattern(text, names[i].cstr());
   }
}

// Writes one placeholder per name, so columns a and b with key k give INSERT INTO t (a,b,k) VALUES
// (?,?,?).
static void AppendInsert(StringBuffer *text, const wchar_t *table, const std::vector<String> &all)
{
   text->append(L"INSERT INTO ").append(table).append(L" (");
   AppendEach(text, all, L",", [](StringBuffer *t, const wchar_t *name) { t->append(name); });
   text->append(L") VALUES (");
   AppendEach(text, all, L",", [](StringBuffer *t, const wchar_t *) { t->append(L'?'); });
   text->append(L')');
}

// VALUES(name) refers to the value the INSERT offered, so the clause adds no parameters. The list
// includes the key columns, which on a key match are set to what they already hold.
static void AppendDuplicateKeyUpdate(StringBuffer *text, const std::vector<String> &all)
{
   text->append(L" ON DUPLICATE KEY UPDATE ");
   AppendEach(text, all, L",", [](StringBuffer *t, const wchar_t *name) { t->append(name).append(L"=VALUES(").append(name).append(L')'); });
}

// The key list goes in unsplit, as the conflict target takes the same comma-separated form; the
// database needs a unique index or primary key on exactly these columns. The excluded row is the
// one the INSERT offered, so nothing is bound twice.
static void AppendOnConflictUpdate(StringBuffer *text, const wchar_t *keyColumn, const std::vector<String> &columns)
{
   text->append(L" ON CONFLICT (").append(keyColumn).append(L") DO UPDATE SET ");
   AppendEach(text, columns, L",", [](StringBuffer *t, const wchar_t *name) { t->append(name).append(L"=excluded.").append(name); });
}

// Each parameter appears once, in the one-row SELECT that names it; the rest of the statement
// refers to d.name. The SET list takes only the non-key columns because Oracle refuses to update a
// column used in the ON condition.
static void AppendMergeInto(StringBuffer *text, const wchar_t *table, const std::vector<String> &columns,
                            const std::vector<String> &keys, const std::vector<String> &all)
{
   text->append(L"MERGE INTO ").append(table).append(L" t USING (SELECT ");
   AppendEach(text, all, L",", [](StringBuffer *t, const wchar_t *name) { t->append(L"? AS ").append(name); });
   text->append(L" FROM dual) d ON (");
   AppendEach(text, keys, L" AND ", [](StringBuffer *t, const wchar_t *name) { t->append(L"t.").append(name).append(L"=d.").append(name); });
   text->append(L") WHEN MATCHED THEN UPDATE SET ");
   AppendEach(text, columns, L",", [](StringBuffer *t, const wchar_t *name) { t->append(L"t.").append(name).append(L"=d.").append(name); });
   text->append(L" WHEN NOT MATCHED THEN INSERT (");
   AppendEach(text, all, L",", [](StringBuffer *t, const wchar_t *name) { t->append(name); });
   text->append(L") VALUES (");
   AppendEach(text, all, L",", [](StringBuffer *t, const wchar_t *name) { t->append(L"d.").append(name); });
   text->append(L')');
}

// Columns come before keys here as well, so the caller binds the same way whether this or the
// INSERT was chosen.
static void AppendUpdate(StringBuffer *text, const wchar_t *table, const std::vector<String> &columns, const std::vector<String> &keys)
{
   text->append(L"UPDATE ").append(table).append(L" SET ");
   AppendEach(text, columns, L",", [](StringBuffer *t, const wchar_t *name) { t->append(name).append(L"=?"); });
   text->append(L" WHERE ");
   AppendEach(text, keys, L" AND ", [](StringBuffer *t, const wchar_t *name) { t->append(name).append(L"=?"); });
}

// The column list ends with a null pointer and must hold at least one name: the ON CONFLICT, MERGE
// and UPDATE forms would otherwise have an empty SET list. rowExists matters only to the
// ExistenceCheck form.
String MergeStatementText(MergeForm form, bool rowExists, const wchar_t *table, const wchar_t *keyColumn,
                          const wchar_t *const *columnList)
{
   std::vector<String> columns;
   for (const wchar_t *const *column = columnList; *column != nullptr; column++)
      columns.emplace_back(*column);
   std::vector<String> keys = KeyColumns(keyColumn);
   // This order fixes the parameter numbers: columns a and b with key k bind as 1, 2 and 3.
   std::vector<String> all = columns;
   all.insert(all.end(), keys.begin(), keys.end());

   StringBuffer text;
   switch (form)
   {
      case MergeForm::DuplicateKeyUpdate:
         AppendInsert(&text, table, all);
         AppendDuplicateKeyUpdate(&text, all);
         break;
      case MergeForm::OnConflictUpdate:
         AppendInsert(&text, table, all);
         AppendOnConflictUpdate(&text, keyColumn, columns);
         break;
      case MergeForm::MergeInto:
         AppendMergeInto(&text, table, columns, keys, all);
         break;
      case MergeForm::ExistenceCheck:
         if (rowExists)
            AppendUpdate(&text, table, columns, keys);
         else
            AppendInsert(&text, table, all);
         break;
   }
   return String(text);
}

static bool HasCompositeKey(const wchar_t *keyColumn)
{
   return wcschr(keyColumn, L',') != nullptr;
}

// The look-up cannot tell a row of a composite key from one value, so those
// keys have no statement on the dialects that need it.
static DBStatementOwner PrepareMerge(db_handle_t *hdb, const wchar_t *table, const wchar_t *keyColumn, const wchar_t *const *columns,
                                     const std::function<bool()> &rowExists)
{
   MergeForm form = MergeFormForDialect(g_dbSyntax, IsServerFlagSet(AF_DB_SUPPORTS_MERGE));
   bool exists = false;
   if (form == MergeForm::ExistenceCheck)
   {
      // Only this form refuses a composite key, and it does so before any query is run; callers
      // must be ready for a null statement.
      if (HasCompositeKey(keyColumn))
         return nullptr;
      // The look-up is passed as a function so that dialects with a single-statement form never
      // pay for the query.
      exists = rowExists();
   }
   return DBStatementOwner(DBPrepare(hdb, MergeStatementText(form, exists, table, keyColumn, columns).cstr()));
}

// The lambda refers to this call's parameters, which works because PrepareMerge calls it before
// returning and does not keep it.
DBStatementOwner DBPrepareMerge(db_handle_t *hdb, const wchar_t *table, const wchar_t *keyColumn, uint32_t key, const wchar_t *const *columns)
{
   return PrepareMerge(hdb, table, keyColumn, columns, [&] { return IsDatabaseRecordExist(hdb, table, keyColumn, key); });
}

DBStatementOwner DBPrepareMerge(db_handle_t *hdb, const wchar_t *table, const wchar_t *keyColumn, const wchar_t *key, const wchar_t *const *columns)
{
   return PrepareMerge(hdb, table, keyColumn, columns, [&] { return IsDatabaseRecordExist(hdb, table, keyColumn, key); });
}

// True for SQLite, and for PostgreSQL and TSDB when the flag is set; it rests on DO NOTHING being
// accepted wherever DO UPDATE is.
bool DBInsertTakesOnConflictDoNothing()
{
   return MergeFormForDialect(g_dbSyntax, IsServerFlagSet(AF_DB_SUPPORTS_MERGE)) == MergeForm::OnConflictUpdate;
}
