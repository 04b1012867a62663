// A run of the background writers on the test database: the variables a
// case names are set, the layout flag chosen, per-object tables made for
// the targets it names, and the writers started; finish() stops them, so
// everything queued is written, and every case leaves empty tables behind.
#pragma once

#include "core-db-environment.h"
#include "wait-until.h"

#include <ovcore-kernel-configvars.h>
#include <ovcore-datacoll-tables.h>
#include <ovcore-datacoll.h>
#include <ovdb.h>
#include <ovsrvflags.h>
#include <ovthread.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using Variables = std::vector<std::pair<const wchar_t *, const wchar_t *>>;

// The layout flag a run or a statement test's case asks for.
inline void SetSingleTableLayout(bool singleTable)
{
   if (singleTable)
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
   else
      ClearServerFlag(AF_SINGLE_TABLE_PERF_DATA);
}

class WriterRun
{
 public:
   WriterRun(bool singleTable, const Variables &variables, const std::vector<uint32_t> &targets = {})
       : m_variables(variables), m_targets(targets)
   {
      LoadConfigCache();
      for (const auto &[name, value] : variables)
         ConfigWriteStr(name, value, true);
      SetSingleTableLayout(singleTable);
      for (uint32_t target : targets)
         CreateObjectDataTables(target);
      StartDBWriter();
   }

   ~WriterRun()
   {
      finish();
      for (const auto &[name, value] : m_variables)
         ConfigDelete(name);
      for (uint32_t target : m_targets)
      {
         ExecuteSQL((L"DROP TABLE idata_" + std::to_wstring(target)).c_str());
         ExecuteSQL((L"DROP TABLE tdata_" + std::to_wstring(target)).c_str());
      }
      for (const wchar_t *table : {L"idata", L"dci_sample_attributes", L"raw_dci_values"})
         ExecuteSQL((std::wstring(L"DELETE FROM ") + table).c_str());
      ClearServerFlag(AF_SINGLE_TABLE_PERF_DATA | AF_DBWRITER_HK_INTERLOCK);
   }

   WriterRun(const WriterRun &) = delete;
   WriterRun &operator=(const WriterRun &) = delete;

   void finish()
   {
      if (m_running)
         StopDBWriter();
      m_running = false;
   }

 private:
   Variables m_variables;
   std::vector<uint32_t> m_targets;
   bool m_running = true;
};

inline long long RowCount(const std::wstring &tableAndCondition)
{
   return std::stoll(QueryValue((L"SELECT count(*) FROM " + tableAndCondition).c_str()));
}

// Expected statement texts name the target's tables with "#".
inline std::wstring WithTargetId(std::wstring text, uint32_t targetId)
{
   for (size_t at = text.find(L'#'); at != std::wstring::npos; at = text.find(L'#'))
      text.replace(at, 1, std::to_wstring(targetId));
   return text;
}

// PostgreSQL only: the values table locked against inserts from a pooled
// connection of its own, so that the writers' inserts wait on it until
// release() while their records stay counted as not yet written.
class HeldValueTableLock
{
 public:
   HeldValueTableLock() : m_hdb(DBConnectionPoolAcquireConnection())
   {
      EXPECT_TRUE(DBBegin(m_hdb));
      EXPECT_TRUE(DBQuery(m_hdb, L"LOCK TABLE idata IN SHARE MODE"));
   }
   ~HeldValueTableLock() { release(); }
   HeldValueTableLock(const HeldValueTableLock &) = delete;
   HeldValueTableLock &operator=(const HeldValueTableLock &) = delete;

   bool waitForWaitingInserts(int count)
   {
      return WaitUntil([this, count] { return waitingInserts() >= count; }, 60000);
   }

   void release()
   {
      if (m_hdb == nullptr)
         return;
      DBCommit(m_hdb);
      DBConnectionPoolReleaseConnection(m_hdb);
      m_hdb = nullptr;
   }

 private:
   db_handle_t *m_hdb;

   int waitingInserts()
   {
      db_result_t *result = DBSelect(m_hdb, L"SELECT count(*) FROM pg_locks WHERE NOT granted AND relation='idata'::regclass");
      int count = (result != nullptr) ? DBGetFieldInt32(result, 0, 0) : 0;
      if (result != nullptr)
         DBFreeResult(result);
      return count;
   }
};
