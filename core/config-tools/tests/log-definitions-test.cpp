// The logs clients can open: the built-in definitions found by name or
// table in any case, client opening by log name only, module logs after the
// built-in ones and only while the server runs, and column type names.
#include <ovcore-config-tools-logs.h>
#include <ovcore-kernel-modules.h>

#include <ovrcc.h>
#include <ovsrvflags.h>

#include <gtest/gtest.h>

#include <cwctype>
#include <string>
#include <vector>

namespace
{
// Log name and table in the order of enumeration, which the first test compares by index. A
// built-in log added to the server needs its row here, and the counts 16 and 18 and the module
// indexes 16 and 17 below move with it.
const wchar_t *const BUILT_IN[][2] = {{L"AIOperatorExecutionLog", L"ai_operator_execution_log"},
                                      {L"AIOperatorObservations", L"ai_operator_observations"},
                                      {L"AITaskLog", L"ai_task_execution_log"},
                                      {L"AlarmLog", L"alarms"},
                                      {L"AssetChangeLog", L"asset_change_log"},
                                      {L"AuditLog", L"audit_log"},
                                      {L"ConnectionHistory", L"connection_history"},
                                      {L"EventLog", L"event_log"},
                                      {L"MaintenanceJournal", L"maintenance_journal"},
                                      {L"NotificationLog", L"notification_log"},
                                      {L"PackageDeploymentLog", L"package_deployment_log"},
                                      {L"ServerActionExecutionLog", L"server_action_execution_log"},
                                      {L"SnmpTrapLog", L"snmp_trap_log"},
                                      {L"syslog", L"syslog"},
                                      {L"WindowsEventLog", L"win_event_log"},
                                      {L"OpenTelemetryLog", L"otel_log"}};

// Upper or lower case of a whole name, for the lookups that must ignore case. The loop variable is
// a reference, so the copy in result is changed in place.
std::wstring Cased(const wchar_t *text, bool upper)
{
   std::wstring result(text);
   for (wchar_t &c : result)
      c = upper ? towupper(c) : towlower(c);
   return result;
}

// A module that publishes two logs, one of them named like a built-in log.
const OVCORE_LOG MODULE_LOGS[] = {
    {L"EventLog", L"module_events", L"id", nullptr, 0, nullptr, {{L"id", L"ID", 6, LC_RECORD_ID}, {nullptr, nullptr, 0, 0}}},
    {L"ModuleLog", L"module_log", L"id", nullptr, 0, "A module's log", {{L"id", L"ID", 6, LC_RECORD_ID}, {nullptr, nullptr, 0, 0}}},
    {nullptr, nullptr, nullptr, nullptr, 0, nullptr, {{nullptr, nullptr, 0, 0}}}};

// Enumeration hands each definition to the callback in turn. The names are copied into strings, so
// the list stays usable after the module list or the shutdown flag changes.
std::vector<std::wstring> EnumeratedNames()
{
   std::vector<std::wstring> names;
   EnumerateLogDefinitions([&](const OVCORE_LOG *log) { names.push_back(log->name); });
   return names;
}
} // namespace

TEST(LogDefinitionTest, BuiltInLogsAreFoundByNameOrTableInAnyCaseAndEnumeratedInOrder)
{
   std::vector<std::wstring> names = EnumeratedNames();
   // Asserted before the loop, which reads names[0] to names[15].
   ASSERT_GE(names.size(), 16u);
   for (size_t i = 0; i < 16; i++)
   {
      const wchar_t *name = BUILT_IN[i][0];
      EXPECT_EQ(names[i], name);
      const OVCORE_LOG *log = FindLogDefinition(name);
      ASSERT_NE(log, nullptr) << name;
      EXPECT_STREQ(log->table, BUILT_IN[i][1]);
      // The pointers are compared, not the contents, so every spelling must lead to the one
      // definition and not to an equal copy.
      EXPECT_EQ(FindLogDefinition(Cased(name, true).c_str()), log) << name;
      EXPECT_EQ(FindLogDefinition(Cased(name, false).c_str()), log) << name;
      EXPECT_EQ(FindLogDefinition(Cased(BUILT_IN[i][1], true).c_str()), log) << name;
      ASSERT_NE(log->description, nullptr) << name;
      size_t columns = 0;
      // The column list ends at an entry with a null name, which is not counted. The bounds below
      // require at least one real column and at most 31.
      while (log->columns[columns].name != nullptr)
         columns++;
      EXPECT_LT(columns, 32u) << name;
      EXPECT_GT(columns, 0u) << name;
   }
   const OVCORE_LOG *journal = FindLogDefinition(L"MaintenanceJournal");
   // No right is demanded for the journal, while the notification log below asks for bit 55, which
   // does not fit a 32-bit mask.
   EXPECT_EQ(journal->requiredAccess, 0u);
   EXPECT_STREQ(journal->objectIdColumn, L"object_id");
   EXPECT_EQ(FindLogDefinition(L"NotificationLog")->requiredAccess, UINT64_C(0x80000000000000));
   EXPECT_EQ(FindLogDefinition(L"NoSuchLog"), nullptr);
}

TEST(LogDefinitionTest, ClientsOpenLogsByNameOnly)
{
   uint32_t rcc = 0;
   // "alarms" is the table of AlarmLog. FindLogDefinition accepts it, but opening does not, and
   // answers with handle -1 and the reason in rcc.
   EXPECT_EQ(OpenLog(L"alarms", 1, 0, 0, &rcc), -1);
   EXPECT_EQ(rcc, RCC_UNKNOWN_LOG_NAME);
   // The fourth argument grants no rights in either call: user 0 opens the log regardless, user 5
   // is refused.
   int32_t handle = OpenLog(L"alarmlog", 1, 0, 0, &rcc);
   EXPECT_EQ(rcc, RCC_SUCCESS);
   EXPECT_EQ(OpenLog(L"AlarmLog", 1, 5, 0, &rcc), -1) << "a user without the log's right";
   EXPECT_EQ(rcc, RCC_ACCESS_DENIED);
   // The handle is closed with the same first argument, 1, that it was opened with.
   EXPECT_EQ(CloseLog(1, handle), RCC_SUCCESS);
}

TEST(LogDefinitionTest, ModuleLogsFollowTheBuiltInOnesWhileTheServerRuns)
{
   // The placeholder joins the global module list and points at the static table above, so
   // enumeration gives 16 built-in logs and 2 from the module.
   g_moduleList.addPlaceholder()->logs = MODULE_LOGS;
   std::vector<std::wstring> names = EnumeratedNames();
   ASSERT_EQ(names.size(), 18u);
   EXPECT_EQ(names[16], L"EventLog");
   EXPECT_EQ(names[17], L"ModuleLog");
   // The module also names a log "EventLog". Built-in definitions are searched first, so the
   // module's one is enumerated but cannot be reached by that name.
   EXPECT_STREQ(FindLogDefinition(L"eventlog")->table, L"event_log") << "the built-in log wins";
   // The address of the module's own entry is returned, not a copy, so a module must keep its
   // table in memory for as long as it is listed.
   EXPECT_EQ(FindLogDefinition(L"module_log"), &MODULE_LOGS[1]);
   uint32_t rcc = 0;
   // The module's log demands no right, so user 5 without any rights gets in, unlike with AlarmLog
   // above.
   int32_t handle = OpenLog(L"ModuleLog", 1, 5, 0, &rcc);
   EXPECT_EQ(rcc, RCC_SUCCESS);
   CloseLog(1, handle);

   // From here on module logs are neither found, opened nor enumerated, even for user 0, although
   // the module is still in the list. The built-in ones stay available.
   SetServerFlag(AF_SHUTDOWN);
   EXPECT_EQ(FindLogDefinition(L"ModuleLog"), nullptr);
   EXPECT_EQ(OpenLog(L"ModuleLog", 1, 0, 0, &rcc), -1);
   EXPECT_EQ(EnumeratedNames().size(), 16u);
   EXPECT_NE(FindLogDefinition(L"EventLog"), nullptr);
   // The flag and the module list are shared by the whole process, so both are put back. The
   // placeholder was appended last, hence the index size() - 1.
   ClearServerFlag(AF_SHUTDOWN);
   g_moduleList.remove(g_moduleList.size() - 1);
}

TEST(LogDefinitionTest, ColumnTypesAreNamedAndUnknownCodesAreUnknown)
{
   // Codes 5 and 21 share one name. 25 is the last code with a name, so 26 and -1 check both ends
   // of the table.
   EXPECT_STREQ(LogColumnTypeName(5), "timestamp");
   EXPECT_STREQ(LogColumnTypeName(21), "timestamp");
   EXPECT_STREQ(LogColumnTypeName(0), "text");
   EXPECT_STREQ(LogColumnTypeName(25), "atmTransactionEntryMode");
   EXPECT_STREQ(LogColumnTypeName(26), "unknown");
   EXPECT_STREQ(LogColumnTypeName(-1), "unknown");
}
