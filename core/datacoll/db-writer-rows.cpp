// Rows of collected values and sample attributes as prepared multi-row
// INSERTs with bound parameters. A repeated item and timestamp is skipped,
// not refused: statements that meet one again are written with ON CONFLICT
// DO NOTHING (where the dialect has it), which the first attempt goes
// without, since PostgreSQL's speculative insertion costs about a fifth of
// the insert rate. Any other row the database refuses is isolated so that
// it costs only itself.
#include "db-writer-internal.h"

#include <ovcore-datacoll-storage.h>
#include <ovlog.h>

#include <map>
#include <tuple>

static std::atomic<uint64_t> s_refusedRows{0};

uint64_t GetDBWriterRefusedRowCount()
{
   return s_refusedRows.load(std::memory_order_relaxed);
}

void CountRefusedRow(const wchar_t *what, uint32_t dciId, int64_t timestamp, const wchar_t *errorText)
{
   s_refusedRows.fetch_add(1, std::memory_order_relaxed);
   ovlog_write_tag(OVLOG_WARNING, DBWRITER_DEBUG_TAG, L"Database refused %ls of DCI %u at %lld: %ls", what, dciId,
                   static_cast<long long>(timestamp), errorText);
}

namespace
{
enum class RowKind
{
   Value,
   Attributes
};

const wchar_t *ConflictClause()
{
   switch (g_dbSyntax)
   {
      case DB_SYNTAX_PGSQL:
      case DB_SYNTAX_TSDB:
      case DB_SYNTAX_SQLITE:
         return L" ON CONFLICT DO NOTHING";
      default:
         return L"";
   }
}

bool SameValueTable(const IDataRecord &a, const IDataRecord &b, StorageLayout layout)
{
   switch (layout)
   {
      case StorageLayout::PerObject:
         return a.targetId == b.targetId;
      case StorageLayout::StorageClasses:
         return a.storageClass == b.storageClass;
      default:
         return true;
   }
}

String ValueInsertStatement(const IDataRecord &first, size_t rows, StorageLayout layout, bool skipConflicts)
{
   StringBuffer sql(L"INSERT INTO ");
   const wchar_t *row = L"(?,?,?,?)";
   switch (layout)
   {
      case StorageLayout::PerObject:
         sql.append(L"idata_").append(first.targetId).append(L" (item_id,idata_timestamp,idata_value,raw_value) VALUES ");
         break;
      case StorageLayout::SingleTable:
         sql.append(L"idata (item_id,idata_timestamp,idata_value,raw_value) VALUES ");
         break;
      case StorageLayout::StorageClasses:
         sql.append(L"idata_sc_").append(StorageClassName(first.storageClass));
         sql.append(L" (item_id,idata_timestamp,idata_value,raw_value) VALUES ");
         row = L"(?,ms_to_timestamptz(?),?,?)";
         break;
   }
   for (size_t i = 0; i < rows; i++)
      sql.append((i == 0) ? L"" : L",").append(row);
   return skipConflicts ? sql.append(ConflictClause()) : sql;
}

String AttributeInsertStatement(size_t rows, bool skipConflicts)
{
   StringBuffer sql(L"INSERT INTO dci_sample_attributes "
                    L"(item_id,sample_timestamp,quality,flags,lower_bound,upper_bound,completeness,method_id) VALUES ");
   for (size_t i = 0; i < rows; i++)
      sql.append((i == 0) ? L"" : L",").append(L"(?,?,?,?,?,?,?,?)");
   return skipConflicts ? sql.append(ConflictClause()) : sql;
}

void BindText(db_statement_t *stmt, int pos, const std::string &text)
{
   DBBind(stmt, pos, DB_SQLTYPE_VARCHAR, DB_CTYPE_UTF8_STRING, const_cast<char *>(text.c_str()), DB_BIND_STATIC);
}

int BindValueRow(db_statement_t *stmt, int pos, const IDataRecord &r)
{
   DBBind(stmt, pos++, DB_SQLTYPE_INTEGER, r.dciId);
   DBBind(stmt, pos++, DB_SQLTYPE_BIGINT, r.timestamp);
   BindText(stmt, pos++, r.transformedValue);
   BindText(stmt, pos++, r.raw());
   return pos;
}

// Bounds are stored only when present and the sample has a value.
int BindAttributeRow(db_statement_t *stmt, int pos, const IDataRecord &r)
{
   const SampleAttributes &a = r.attributes;
   bool bounds = a.hasBounds && a.quality != SAMPLE_QUALITY_NO_VALUE;
   DBBind(stmt, pos++, DB_SQLTYPE_INTEGER, r.dciId);
   DBBind(stmt, pos++, DB_SQLTYPE_BIGINT, r.timestamp);
   DBBind(stmt, pos++, DB_SQLTYPE_INTEGER, static_cast<int32_t>(a.quality));
   DBBind(stmt, pos++, DB_SQLTYPE_INTEGER, static_cast<int32_t>(bounds ? 1 : 0));
   DBBind(stmt, pos++, DB_SQLTYPE_DOUBLE, bounds ? a.lowerBound : 0.0);
   DBBind(stmt, pos++, DB_SQLTYPE_DOUBLE, bounds ? a.upperBound : 0.0);
   DBBind(stmt, pos++, DB_SQLTYPE_DOUBLE, a.completeness);
   DBBind(stmt, pos++, DB_SQLTYPE_INTEGER, a.methodId);
   return pos;
}

// What tells statements apart: the kind of row, the table (the target in
// the per-object layout, the class in the storage-class one), the number
// of rows and whether repeated rows are skipped.
using StatementKey = std::tuple<RowKind, uint32_t, size_t, bool>;

// The statements of one pass, each prepared once. Texts of the shared
// tables recur in every batch and stay prepared on the connection; those
// of per-object tables are as many as the targets and live for the pass
// only.
class StatementSet
{
 public:
   StatementSet(db_handle_t *hdb, bool shared) : m_hdb(hdb), m_shared(shared) {}
   ~StatementSet()
   {
      if (m_shared)
         return;
      for (auto &entry : m_statements)
         DBFreeStatement(entry.second);
   }
   StatementSet(const StatementSet &) = delete;
   StatementSet &operator=(const StatementSet &) = delete;

   db_handle_t *handle() const { return m_hdb; }

   template <typename TextOf> db_statement_t *get(const StatementKey &key, TextOf textOf, wchar_t *errorText)
   {
      auto found = m_statements.find(key);
      if (found != m_statements.end())
         return found->second;
      String text = textOf();
      db_statement_t *stmt = m_shared ? DBPrepareCached(m_hdb, text) : DBPrepareEx(m_hdb, text, true, errorText);
      if (stmt != nullptr)
         m_statements.emplace(key, stmt);
      return stmt;
   }

 private:
   db_handle_t *m_hdb;
   bool m_shared;
   std::map<StatementKey, db_statement_t *> m_statements;
};

// A fast pass where a failed statement aborts the transaction sends its
// statements in one pipeline: a failure costs the whole pass anyway, and the
// batch then takes one round trip instead of one a statement.
struct Pass
{
   StatementSet &statements;
   StorageLayout layout;
   bool isolate; // failed statements would abort the transaction
   bool careful;

   bool pipelined() const { return isolate && !careful; }
};

// One statement over rows; in a savepoint when asked, so that its failure
// leaves the transaction usable.
bool RunStatement(Pass &pass, RowKind kind, const IDataRecord *const *rows, size_t count, bool skipConflicts, bool savepoint,
                  wchar_t *errorText)
{
   return WriteInSavepoint(pass.statements.handle(), savepoint, errorText, [&] {
      uint32_t table = (pass.layout == StorageLayout::PerObject) ? rows[0]->targetId : static_cast<uint32_t>(rows[0]->storageClass);
      StatementKey key{kind, (kind == RowKind::Value) ? table : 0, count, skipConflicts};
      db_statement_t *stmt = pass.statements.get(
          key,
          [&] {
             return (kind == RowKind::Value) ? ValueInsertStatement(*rows[0], count, pass.layout, skipConflicts)
                                             : AttributeInsertStatement(count, skipConflicts);
          },
          errorText);
      if (stmt == nullptr)
         return false;
      int pos = 1;
      for (size_t i = 0; i < count; i++)
         pos = (kind == RowKind::Value) ? BindValueRow(stmt, pos, *rows[i]) : BindAttributeRow(stmt, pos, *rows[i]);
      return pass.pipelined() ? DBExecutePipelined(stmt, errorText) : ExecuteWithRetry(stmt, errorText);
   });
}

// False only when a fast pass in a transaction that a failure aborts must
// give up. Otherwise the rows of a failed statement are tried one by one,
// repeated ones skipped, and those that fail again are refused.
bool RunRows(Pass &pass, RowKind kind, const IDataRecord *const *rows, size_t count)
{
   wchar_t errorText[DBDRV_MAX_ERROR_TEXT];
   bool savepoint = pass.isolate && pass.careful;
   if (RunStatement(pass, kind, rows, count, pass.careful, savepoint, errorText))
      return true;
   if (pass.isolate && !pass.careful)
      return false;
   const wchar_t *what = (kind == RowKind::Value) ? L"value" : L"sample attributes";
   for (size_t i = 0; i < count; i++)
   {
      bool alreadyTried = (count == 1 && pass.careful);
      if (alreadyTried || !RunStatement(pass, kind, &rows[i], 1, true, pass.isolate, errorText))
         CountRefusedRow(what, rows[i]->dciId, rows[i]->timestamp, errorText);
   }
   return true;
}

template <typename SameRun>
bool RunAll(Pass &pass, RowKind kind, const std::vector<const IDataRecord *> &rows, size_t rowsPerStatement, SameRun sameRun)
{
   size_t start = 0;
   while (start < rows.size())
   {
      size_t end = start + 1;
      while (end < rows.size() && end - start < rowsPerStatement && sameRun(*rows[start], *rows[end]))
         end++;
      if (!RunRows(pass, kind, &rows[start], end - start))
         return false;
      start = end;
   }
   return true;
}
} // namespace

bool InsertRecords(db_handle_t *hdb, const IDataRecord *const *records, size_t count, int rowsPerStatement, RowWriteMode mode)
{
   StorageLayout layout = CurrentStorageLayout();
   StatementSet statements(hdb, layout != StorageLayout::PerObject);
   Pass pass{statements, layout, mode.inTransaction && !TransactionSurvivesErrors(), mode.careful};
   std::vector<const IDataRecord *> values, attributes;
   for (size_t i = 0; i < count; i++)
   {
      if (records[i]->valueRow)
         values.push_back(records[i]);
      if (records[i]->hasAttributes)
         attributes.push_back(records[i]);
   }
   size_t limit = static_cast<size_t>(std::max(rowsPerStatement, 1));
   bool written = RunAll(pass, RowKind::Value, values, limit,
                         [layout](const IDataRecord &a, const IDataRecord &b) { return SameValueTable(a, b, layout); }) &&
                  RunAll(pass, RowKind::Attributes, attributes, limit, [](const IDataRecord &, const IDataRecord &) { return true; });
   if (pass.pipelined() && !mode.inCallersPipeline)
      written = DBEndPipeline(hdb, nullptr) && written;
   return written;
}
