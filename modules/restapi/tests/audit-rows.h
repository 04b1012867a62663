// The audit records a test's requests wrote, read back from table audit_log
// once the background writer has stored them.
#pragma once

#include <ovcore-datacoll.h>
#include <ovcore-security-audit-counter.h>

#include <ovdb.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

struct AuditRow
{
   std::wstring subsystem;
   bool success = false;
   uint32_t userId = 0;
   uint32_t objectId = 0;
   std::wstring workstation;
   std::wstring message;
   std::wstring oldValue;
   std::wstring newValue;
};

// The records after the mark (a GetLastAuditRecordId reading), oldest first.
// Restarting the writer flushes what it still holds.
inline std::vector<AuditRow> ReadAuditRowsAfter(int32_t mark)
{
   StopDBWriter();
   StartDBWriter();
   std::vector<AuditRow> rows;
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_statement_t *statement = DBPrepare(hdb, L"SELECT subsystem,success,user_id,object_id,workstation,message,old_value,new_value "
                                              L"FROM audit_log WHERE record_id>? ORDER BY record_id");
   db_result_t *result = nullptr;
   if (statement != nullptr)
   {
      DBBind(statement, 1, DB_SQLTYPE_INTEGER, mark);
      result = DBSelectPrepared(statement);
   }
   for (int i = 0; (result != nullptr) && (i < DBGetNumRows(result)); i++)
      rows.push_back(AuditRow{DBGetFieldAsString(result, i, 0).cstr(), DBGetFieldInt32(result, i, 1) != 0, DBGetFieldUInt32(result, i, 2),
                              DBGetFieldUInt32(result, i, 3), DBGetFieldAsString(result, i, 4).cstr(), DBGetFieldAsString(result, i, 5).cstr(),
                              DBGetFieldAsString(result, i, 6).cstr(), DBGetFieldAsString(result, i, 7).cstr()});
   if (result != nullptr)
      DBFreeResult(result);
   if (statement != nullptr)
      DBFreeStatement(statement);
   DBConnectionPoolReleaseConnection(hdb);
   return rows;
}

// The one record written after the mark; a failed expectation otherwise.
inline AuditRow OnlyAuditRowAfter(int32_t mark)
{
   std::vector<AuditRow> rows = ReadAuditRowsAfter(mark);
   EXPECT_EQ(rows.size(), 1u);
   return rows.empty() ? AuditRow() : rows.back();
}
