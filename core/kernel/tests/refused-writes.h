// Databases that refuse some writes or reads while a guard lives, on either
// test engine: for tests that show what a failed write or load leaves behind.
#pragma once

#include "core-db-environment.h"

#include <string>

// While it lives, the database refuses to insert or update a row of the
// table whose column holds the value: a CHECK constraint on PostgreSQL,
// triggers on SQLite, which cannot add a constraint to a table.
class RefusedValue
{
 public:
   RefusedValue(const std::wstring &table, const std::wstring &column, const std::wstring &value) : m_table(table)
   {
      if (CurrentBackend() == Backend::PostgreSQL)
      {
         ExecuteSQL((L"ALTER TABLE " + table + L" ADD CONSTRAINT refused_value CHECK (" + column + L"<>" + value + L")").c_str());
         return;
      }
      for (const wchar_t *operation : {L"INSERT", L"UPDATE"})
      {
         ExecuteSQL((L"CREATE TRIGGER refused_" + std::wstring(operation) + L" BEFORE " + operation + L" ON " + table + L" WHEN NEW." +
                     column + L"=" + value + L" BEGIN SELECT RAISE(ABORT,'refused'); END")
                        .c_str());
      }
   }
   ~RefusedValue()
   {
      if (CurrentBackend() == Backend::PostgreSQL)
      {
         ExecuteSQL((L"ALTER TABLE " + m_table + L" DROP CONSTRAINT refused_value").c_str());
         return;
      }
      ExecuteSQL(L"DROP TRIGGER refused_INSERT");
      ExecuteSQL(L"DROP TRIGGER refused_UPDATE");
   }

 private:
   std::wstring m_table;
};

// While it lives, the database refuses to delete rows of the table.
class RefusedDeletion
{
 public:
   explicit RefusedDeletion(const std::wstring &table) : m_table(table)
   {
      if (CurrentBackend() == Backend::PostgreSQL)
      {
         ExecuteSQL(L"CREATE FUNCTION refuse_deletion() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'refused'; END $$ LANGUAGE plpgsql");
         ExecuteSQL(
             (L"CREATE TRIGGER refused_DELETE BEFORE DELETE ON " + table + L" FOR EACH ROW EXECUTE FUNCTION refuse_deletion()").c_str());
         return;
      }
      ExecuteSQL((L"CREATE TRIGGER refused_DELETE BEFORE DELETE ON " + table + L" BEGIN SELECT RAISE(ABORT,'refused'); END").c_str());
   }
   ~RefusedDeletion()
   {
      if (CurrentBackend() == Backend::PostgreSQL)
      {
         ExecuteSQL((L"DROP TRIGGER refused_DELETE ON " + m_table).c_str());
         ExecuteSQL(L"DROP FUNCTION refuse_deletion()");
         return;
      }
      ExecuteSQL(L"DROP TRIGGER refused_DELETE");
   }

 private:
   std::wstring m_table;
};

// While it lives, the database refuses every insert, update and deletion of
// the row of the table whose column holds the value, and no other row's.
class RefusedRow
{
 public:
   RefusedRow(const std::wstring &table, const std::wstring &column, uint32_t value) : m_table(table)
   {
      std::wstring id = std::to_wstring(value);
      if (CurrentBackend() == Backend::PostgreSQL)
      {
         ExecuteSQL((L"CREATE FUNCTION refuse_row() RETURNS trigger AS $$ BEGIN IF (TG_OP = 'DELETE' AND OLD." + column + L"=" + id +
                     L") OR (TG_OP <> 'DELETE' AND NEW." + column + L"=" + id +
                     L") THEN RAISE EXCEPTION 'refused'; END IF; RETURN COALESCE(NEW, OLD); END $$ LANGUAGE plpgsql")
                        .c_str());
         ExecuteSQL(
             (L"CREATE TRIGGER refused_row BEFORE INSERT OR UPDATE OR DELETE ON " + table + L" FOR EACH ROW EXECUTE FUNCTION refuse_row()")
                 .c_str());
         return;
      }
      const std::wstring conditions[][2] = {{L"INSERT", L"NEW." + column + L"=" + id},
                                            {L"UPDATE", L"NEW." + column + L"=" + id + L" OR OLD." + column + L"=" + id},
                                            {L"DELETE", L"OLD." + column + L"=" + id}};
      for (const auto &[operation, condition] : conditions)
         ExecuteSQL((L"CREATE TRIGGER refused_row_" + operation + L" BEFORE " + operation + L" ON " + table + L" WHEN " + condition +
                     L" BEGIN SELECT RAISE(ABORT,'refused'); END")
                        .c_str());
   }
   ~RefusedRow()
   {
      if (CurrentBackend() == Backend::PostgreSQL)
      {
         ExecuteSQL((L"DROP TRIGGER refused_row ON " + m_table).c_str());
         ExecuteSQL(L"DROP FUNCTION refuse_row()");
         return;
      }
      for (const wchar_t *operation : {L"INSERT", L"UPDATE", L"DELETE"})
         ExecuteSQL((L"DROP TRIGGER refused_row_" + std::wstring(operation)).c_str());
   }
   RefusedRow(const RefusedRow &) = delete;
   RefusedRow &operator=(const RefusedRow &) = delete;

 private:
   std::wstring m_table;
};

// While it lives, the database refuses to store any identifier group's
// high-water mark, so an identifier that needs a new block is refused.
class RefusedIdMarks
{
 public:
   RefusedIdMarks()
   {
      if (CurrentBackend() == Backend::PostgreSQL)
      {
         ExecuteSQL(L"CREATE FUNCTION refuse_marks() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'refused'; END $$ LANGUAGE plpgsql");
         ExecuteSQL(L"CREATE TRIGGER config_no_marks BEFORE INSERT OR UPDATE ON config FOR EACH ROW "
                    L"WHEN (NEW.var_name LIKE 'IdHighWaterMark.%') EXECUTE FUNCTION refuse_marks()");
         return;
      }
      for (const wchar_t *operation : {L"INSERT", L"UPDATE"})
      {
         ExecuteSQL((L"CREATE TRIGGER config_no_marks_" + std::wstring(operation) + L" BEFORE " + operation +
                     L" ON config WHEN NEW.var_name LIKE 'IdHighWaterMark.%' BEGIN SELECT RAISE(ABORT,'refused'); END")
                        .c_str());
      }
   }
   ~RefusedIdMarks()
   {
      if (CurrentBackend() == Backend::PostgreSQL)
      {
         ExecuteSQL(L"DROP TRIGGER config_no_marks ON config");
         ExecuteSQL(L"DROP FUNCTION refuse_marks()");
         return;
      }
      ExecuteSQL(L"DROP TRIGGER config_no_marks_INSERT");
      ExecuteSQL(L"DROP TRIGGER config_no_marks_UPDATE");
   }
};

// While it lives, the table is away under another name, so every literal
// statement on it fails as on a table that cannot be read (statements
// PostgreSQL has prepared before keep reaching it under its new name).
class TableAway
{
 public:
   explicit TableAway(const std::wstring &table) : m_table(table)
   {
      ExecuteSQL((L"ALTER TABLE " + table + L" RENAME TO " + table + L"_away").c_str());
   }
   ~TableAway() { ExecuteSQL((L"ALTER TABLE " + m_table + L"_away RENAME TO " + m_table).c_str()); }
   TableAway(const TableAway &) = delete;
   TableAway &operator=(const TableAway &) = delete;

 private:
   std::wstring m_table;
};
