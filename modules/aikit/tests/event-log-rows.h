// Rows of the event log table written the way the event log writer does,
// for tests that read the table back through the module's statements.
#pragma once

#include "core-db-environment.h"

#include <cstdint>
#include <string>

inline void AddEventLogRow(uint64_t id, uint32_t source, int64_t timestamp, int severity = 4, const std::wstring &message = L"link down",
                           uint32_t code = 28)
{
   std::wstring sql = L"INSERT INTO event_log (event_id,event_code,event_timestamp,origin,origin_timestamp,event_source,zone_uin,"
                      L"dci_id,event_severity,event_message,root_event_id,event_tags,raw_data) VALUES (" +
                      std::to_wstring(id) + L"," + std::to_wstring(code) + L"," + std::to_wstring(timestamp) + L",0," +
                      std::to_wstring(timestamp) + L"," + std::to_wstring(source) + L",0,0," + std::to_wstring(severity) + L",'" + message +
                      L"',0,NULL,NULL)";
   ExecuteSQL(sql.c_str());
}
