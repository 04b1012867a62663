// A run of the background writers on the test database: the variables a
// case names are set, the layout flag chosen, per-object tables made for
// the targets it names, and the writers started; finish() stops them, so
// everything queued is written, and every case leaves empty tables behind.
#pragma once

#include "core-db-environment.h"

#include <ovcore-configvars.h>
#include <ovcore-datacoll-tables.h>
#include <ovcore-datacoll.h>
#include <ovsrvflags.h>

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
