// Audit records through the whole write path: the rows the background
// writer stores (on SQLite and PostgreSQL), their seal, the record counter,
// the changed-attribute listing of JSON values, the notification handed to
// the sessions' listener and the modules' audit hooks.
#include "audit-recorder.h"
#include "core-db-environment.h"

#include <ovcore-datacoll.h>
#include <ovcore-kernel-config.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-kernel-ids.h>
#include <ovcore-kernel-modules.h>
#include <ovcore-security-audit-counter.h>
#include <ovcore-security-audit.h>

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovjson.h>
#include <ovsignature.h>
#include <ovsrvflags.h>
#include <ovtext.h>
#include <ovunicode.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{
// Drives the audit log's write functions and checks each place a record ends up: the table row,
// the notification to sessions and the module hook. Rows are stored by a background writer, so
// tests that read the table flush it first, while those that check the message text use the
// recorder's last notification at once. The key, record counter, cluster mode, shutdown flag and
// module list are process-wide, so tests that change them have to leave them fit for the next one.
const wchar_t *const COLUMNS[] = {L"record_id",  L"timestamp", L"subsystem", L"success",   L"user_id",   L"workstation", L"session_id",
                                  L"object_id", L"message",   L"old_value", L"new_value", L"value_type", L"hmac"};
// Has to equal the number of names in COLUMNS. The hmac must stay last, because the seal is
// computed over the columns before it.
const int COLUMN_COUNT = 13;

// One stored row, column by column in insert order; NULL is no value.
struct StoredRow
{
   std::optional<std::wstring> values[COLUMN_COUNT];

   // A name that is not in COLUMNS gives the record_id value, so names must be spelt exactly as in
   // the array.
   const std::optional<std::wstring> &operator[](const wchar_t *column) const
   {
      for (int i = 0; i < COLUMN_COUNT; i++)
         if (!wcscmp(COLUMNS[i], column))
            return values[i];
      return values[0];
   }
};

// Reads the row back through a pooled connection. When the query fails or finds no row, every
// column is left without a value, just as if all were NULL.
StoredRow ReadRow(int32_t recordId)
{
   StoredRow row;
   std::wstring query = L"SELECT ";
   for (int i = 0; i < COLUMN_COUNT; i++)
      query += std::wstring((i > 0) ? L"," : L"") + COLUMNS[i];
   query += L" FROM audit_log WHERE record_id=" + std::to_wstring(recordId);
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_result_t *result = DBSelect(hdb, query.c_str());
   if ((result != nullptr) && (DBGetNumRows(result) > 0))
   {
      // NULL columns stay unset, which keeps them distinct from columns holding an empty string;
      // both the seal and the JSON checks depend on that difference.
      for (int i = 0; i < COLUMN_COUNT; i++)
         if (!DBIsNull(result, 0, i))
            row.values[i] = DBGetFieldAsString(result, 0, i).cstr();
   }
   DBFreeResult(result);
   DBConnectionPoolReleaseConnection(hdb);
   return row;
}

// What an auditor holding the key computes for a stored row: the HMAC over
// the UTF-8 forms of every present column before hmac, in column order.
std::wstring ExpectedSeal(const StoredRow &row, const char *key)
{
   std::string data;
   for (int i = 0; i < COLUMN_COUNT - 1; i++)
   {
      // An absent column adds nothing, and values are joined without a separator: record 5001 with
      // timestamp 1700000000 begins "50011700000000".
      if (!row.values[i].has_value())
         continue;
      // The converted string is a separate allocation that has to be released in each round.
      char *utf8 = UTF8StringFromWideString(row.values[i]->c_str());
      data += utf8;
      MemFree(utf8);
   }
   uint8_t mac[MESSAGE_SIGNATURE_SIZE];
   SignMessage(data.data(), data.size(), reinterpret_cast<const uint8_t *>(key), strlen(key), mac);
   // Two hex digits for each byte, plus the terminator.
   wchar_t text[MESSAGE_SIGNATURE_SIZE * 2 + 1];
   return BinToStrW(mac, sizeof(mac), text);
}

// Starts the writer once for the whole suite, then gives each test an empty table, no sealing key
// and a recorder of its own. Record ids are not reset between tests, so a test asks for the last
// id instead of assuming one.
class AuditLog : public testing::Test
{
 protected:
   static void SetUpTestSuite()
   {
      ASSERT_TRUE(InitIdTable());
      StartDBWriter();
   }
   static void TearDownTestSuite() { StopDBWriter(); }
   void SetUp() override
   {
      ClearTables({L"audit_log"});
      g_auditLogKey[0] = 0;
   }
   // Clears the key again so that later tests in the process do not write sealed rows.
   void TearDown() override { g_auditLogKey[0] = 0; }

   // Every queued record is in the table once this returns.
   static void Flush()
   {
      // Stopping the writer is what drains its queue; the restart lets the same test go on
      // writing.
      StopDBWriter();
      StartDBWriter();
   }
   // The row of the record written last.
   static StoredRow LastRow()
   {
      // The row is found through the record counter, so a record written in between by anything
      // else would be returned instead.
      Flush();
      return ReadRow(GetLastAuditRecordId());
   }
   // Takes the text from the notification and not from the table, so no flush is needed. The
   // placeholder makes a missing notification show up as a plain mismatch.
   std::wstring lastMessage()
   {
      std::shared_ptr<OVCPMessage> record = m_recorder.last();
      return (record != nullptr) ? AuditRecorder::field(*record, VID_MESSAGE) : L"<none>";
   }

   AuditRecorder m_recorder;
};

// Writes a record as user 0 in session 3 about object 7, the constants the row test expects back.
// The format and its argument give the message "Value of X changed".
void WriteTextValues(const wchar_t *workstation, const wchar_t *oldValue, const wchar_t *newValue)
{
   WriteAuditLogWithValues(L"SYSCFG", true, 0, workstation, 3, 7, oldValue, newValue, 'T', L"Value of %ls changed", L"X");
}
} // namespace

// Which columns a record fills depends on what it carries.
TEST_F(AuditLog, ARowHoldsTheColumnsItsRecordCarries)
{
   struct Case
   {
      const char *name;
      const wchar_t *workstation;
      const wchar_t *oldValue;
      const wchar_t *newValue;
      // A null and an empty workstation are both stored as SYSTEM.
      const wchar_t *storedWorkstation;
   } cases[] = {
       {"no values, no workstation", nullptr, nullptr, nullptr, L"SYSTEM"},
       {"no values, empty workstation", L"", nullptr, nullptr, L"SYSTEM"},
       {"new value only", L"10.1.2.3", nullptr, L"after", L"10.1.2.3"},
       {"both values", L"10.1.2.3", L"before", L"after", L"10.1.2.3"},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      WriteTextValues(c.workstation, c.oldValue, c.newValue);
      StoredRow row = LastRow();
      EXPECT_EQ(row[L"subsystem"], L"SYSCFG");
      EXPECT_EQ(row[L"success"], L"1");
      EXPECT_EQ(row[L"user_id"], L"0");
      EXPECT_EQ(row[L"workstation"], c.storedWorkstation);
      EXPECT_EQ(row[L"session_id"], L"3");
      EXPECT_EQ(row[L"object_id"], L"7");
      EXPECT_EQ(row[L"message"], L"Value of X changed");
      EXPECT_EQ(row[L"old_value"], (c.oldValue != nullptr) ? std::optional<std::wstring>(c.oldValue) : std::nullopt);
      EXPECT_EQ(row[L"new_value"], (c.newValue != nullptr) ? std::optional<std::wstring>(c.newValue) : std::nullopt);
      // The type accompanies the new value: without one the column stays NULL, although 'T' is
      // passed every time.
      EXPECT_EQ(row[L"value_type"], (c.newValue != nullptr) ? std::optional<std::wstring>(L"T") : std::nullopt);
      EXPECT_FALSE(row[L"hmac"].has_value());
      // Allows a minute between writing the record and this check, since the exact second cannot
      // be predicted.
      EXPECT_NEAR(std::stoll(*row[L"timestamp"]), static_cast<long long>(time(nullptr)), 60);
   }
}

TEST_F(AuditLog, JsonValuesAreStoredSortedAndIndentedAsTypeJ)
{
   // The members are packed with "b" before "a", so the sorted text expected below cannot come
   // from insertion order.
   json_t *before = json_pack("{s:i,s:s}", "b", 1, "a", "x");
   json_t *after = json_pack("{s:i,s:s}", "b", 2, "a", "x");
   WriteAuditLogWithJsonValues(L"OBJECTS", false, 5, nullptr, 0, 9, before, after, L"Object %d changed", 9);
   StoredRow row = LastRow();
   // Only "b" differs between the documents, so "a" is missing from the appended list.
   EXPECT_EQ(row[L"message"], L"Object 9 changed (b=2)");
   EXPECT_EQ(row[L"success"], L"0");
   EXPECT_EQ(row[L"old_value"], L"{\n   \"a\": \"x\",\n   \"b\": 1\n}");
   EXPECT_EQ(row[L"new_value"], L"{\n   \"a\": \"x\",\n   \"b\": 2\n}");
   EXPECT_EQ(row[L"value_type"], L"J");

   // A missing document still writes its column, empty.
   WriteAuditLogWithJsonValues(L"OBJECTS", true, 5, nullptr, 0, 9, nullptr, after, L"Object created");
   // With no earlier document to compare, the message gets no list of changes.
   row = LastRow();
   EXPECT_EQ(row[L"message"], L"Object created");
   EXPECT_EQ(row[L"old_value"], L"");
   EXPECT_EQ(row[L"value_type"], L"J");
   // The write calls leave the caller's references alone: "after" went through two of them and is
   // still released here.
   json_decref(before);
   json_decref(after);
}

// With a key every row is sealed, and a row changed afterwards no longer
// matches its seal.
TEST_F(AuditLog, ASealedRowChangedLaterFailsItsSeal)
{
   strcpy(g_auditLogKey, "audit-test-key");
   WriteAuditLog(L"SECURITY", true, 0, L"10.1.2.3", 1, 0, L"User \"%ls\" logged in", L"admin");
   // The id is taken before the next write, which moves the counter on.
   int32_t plain = GetLastAuditRecordId();
   // This row has value columns but no workstation given, so the seal is checked over a different
   // set of columns than in the first row.
   WriteTextValues(nullptr, L"before", L"after");
   int32_t withValues = GetLastAuditRecordId();
   Flush();
   for (int32_t recordId : {plain, withValues})
   {
      StoredRow row = ReadRow(recordId);
      ASSERT_TRUE(row[L"hmac"].has_value());
      EXPECT_EQ(row[L"hmac"]->size(), 64u);
      // The seal is recomputed from the row as read back, so it also proves that the stored text
      // is exactly what was sealed.
      EXPECT_EQ(*row[L"hmac"], ExpectedSeal(row, g_auditLogKey));
   }

   // Goes straight to the table and leaves the hmac as it was. One row has its message changed and
   // the other its new value, so both kinds of column are shown to be covered.
   ExecuteSQL((L"UPDATE audit_log SET message='User \"nobody\" logged in' WHERE record_id=" + std::to_wstring(plain)).c_str());
   ExecuteSQL((L"UPDATE audit_log SET new_value='forged' WHERE record_id=" + std::to_wstring(withValues)).c_str());
   for (int32_t recordId : {plain, withValues})
   {
      StoredRow row = ReadRow(recordId);
      EXPECT_NE(*row[L"hmac"], ExpectedSeal(row, g_auditLogKey));
   }
}

// The counter starts past the saved value and the table's highest id; in a
// cluster it leaves the other server's range between them.
TEST_F(AuditLog, TheCounterStartsPastWhatWasWrittenBefore)
{
   ExecuteSQL(L"INSERT INTO audit_log (record_id,timestamp,subsystem,success,user_id,workstation,session_id,object_id,message) "
              L"VALUES (5000,0,'SECURITY',1,0,'SYSTEM',0,0,'old')");
   // The saved value is below the table's highest id, so the table decides: max(4000, 5000) =
   // 5000, and the next record gets 5001.
   ConfigWriteInt(L"LastAuditRecordId", 4000, true, false);
   InitAuditLog();
   EXPECT_EQ(GetLastAuditRecordId(), 5000);
   WriteAuditLog(L"SECURITY", true, 0, nullptr, 0, 0, L"next");
   EXPECT_EQ(GetLastAuditRecordId(), 5001);

   // Now the saved value is above every id in the table, so it decides, and cluster mode adds a
   // gap of 2000 to give 11000.
   ConfigWriteInt(L"LastAuditRecordId", 9000, true, false);
   LoadClusterMode(true);
   InitAuditLog();
   // Cluster mode is needed only while the counter is initialised; switching it off before the
   // check keeps it from reaching later tests even if the check fails.
   LoadClusterMode(false);
   EXPECT_EQ(GetLastAuditRecordId(), 9000 + 2000);
}

TEST_F(AuditLog, SessionsAreToldOfTheRecordWithoutItsValues)
{
   struct Case
   {
      const char *name;
      const wchar_t *workstation;
   } cases[] = {{"no workstation", nullptr}, {"empty workstation", L""}, {"workstation", L"10.1.2.3"}};
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      WriteAuditLogWithValues(L"SYSCFG", true, 12, c.workstation, 4, 8, L"before", L"after", 'T', L"Changed");
      std::shared_ptr<OVCPMessage> msg = m_recorder.last();
      ASSERT_NE(msg, nullptr);
      EXPECT_EQ(msg->getCode(), CMD_AUDIT_RECORD);
      EXPECT_EQ(msg->getId(), 0u);
      EXPECT_EQ(AuditRecorder::field(*msg, VID_SUBSYSTEM), L"SYSCFG");
      EXPECT_EQ(msg->getFieldAsUInt16(VID_SUCCESSFUL), 1);
      EXPECT_EQ(msg->getFieldAsUInt32(VID_USER_ID), 12u);
      // A null workstation leaves the field out and an empty one is sent as empty, unlike the
      // stored row, where both become SYSTEM.
      EXPECT_EQ(msg->isFieldExist(VID_WORKSTATION), c.workstation != nullptr);
      if (c.workstation != nullptr)
      {
         EXPECT_EQ(AuditRecorder::field(*msg, VID_WORKSTATION), c.workstation);
      }
      EXPECT_EQ(msg->getFieldAsUInt32(VID_SESSION_ID), 4u);
      EXPECT_EQ(msg->getFieldAsUInt32(VID_OBJECT_ID), 8u);
      EXPECT_EQ(AuditRecorder::field(*msg, VID_MESSAGE), L"Changed");
   }
}

// The listing a change of JSON values appends to the message.
TEST_F(AuditLog, TheMessageListsTheChangedJsonAttributes)
{
   std::string fifty(50, 'x');
   // Used as an attribute name, not a value: 600 characters in one change are too long to list, so
   // even a single change is reported as a count.
   std::string longValue(600, 'y');
   std::string eleven;
   // Builds "k0":0 to "k10":10, enough changes for the message to give their number instead of
   // their names.
   for (int i = 0; i < 11; i++)
      eleven += std::string((i > 0) ? "," : "") + "\"k" + std::to_string(i) + "\":" + std::to_string(i);
   struct Case
   {
      const char *name;
      std::string before;
      std::string after;
      // The text expected after "Changed", empty where no list is added. Reals print with six
      // decimals, so 2.5 becomes 2.500000. In the split-character case 39 one-byte letters are
      // followed by a two-byte one that would end at byte 41, so the cut falls back to 39.
      std::wstring suffix;
   } cases[] = {
       {"scalars", R"({"n":1,"s":"a","t":true,"r":1.5,"z":1})", R"({"n":2,"s":"b","t":false,"r":2.5,"z":null})",
        L" (n=2, s=\"b\", t=false, r=2.500000, z=null)"},
       {"removed and added", R"({"gone":1})", R"({"new":{"x":1}})", L" (gone, new)"},
       {"arrays listed by path", R"({"a":[1]})", R"({"a":[2]})", L" (a)"},
       {"nested objects compared member by member", R"({"o":{"p":1,"q":2}})", R"({"o":{"p":1,"q":3}})", L" (o.q=3)"},
       {"top-level timestamp alone", R"({"timestamp":1,"v":1})", R"({"timestamp":2,"v":1})", L""},
       {"nested timestamp", R"({"o":{"timestamp":1}})", R"({"o":{"timestamp":2}})", L" (o.timestamp=2)"},
       {"long string cut to 40 bytes", R"({"s":""})", "{\"s\":\"" + fifty + "\"}", L" (s=\"" + std::wstring(40, L'x') + L"...\")"},
       {"cut never splits a character", R"({"s":""})", "{\"s\":\"" + std::string(39, 'x') + "\xc3\xa9xxxx\"}",
        L" (s=\"" + std::wstring(39, L'x') + L"...\")"},
       {"eleven changes counted", "{}", "{" + eleven + "}", L" (11 attributes changed)"},
       {"one long change counted", "{}", "{\"s" + longValue + "\":1}", L" (1 attribute changed)"},
       {"nothing changed", R"({"a":1})", R"({"a":1})", L""},
       {"not both objects", R"([1])", R"({"a":1})", L""},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      json_t *before = json_loads(c.before.c_str(), 0, nullptr);
      json_t *after = json_loads(c.after.c_str(), 0, nullptr);
      // Catches a typing error in a case's JSON, which would otherwise pass as a missing document.
      ASSERT_NE(before, nullptr);
      ASSERT_NE(after, nullptr);
      WriteAuditLogWithJsonValues(L"OBJECTS", true, 0, nullptr, 0, 0, before, after, L"Changed");
      EXPECT_EQ(lastMessage(), L"Changed" + c.suffix);
      json_decref(before);
      json_decref(after);
   }
}

TEST_F(AuditLog, SecretConfigurationValuesAreMasked)
{
   // The mask has a fixed length, so it does not reveal how long the value is.
   for (const wchar_t *secret : {L"RADIUS.Secret", L"RADIUS.SecondarySecret", L"LDAP.SyncUserPassword", L"SNMP.Agent.CommunityString",
                                 L"SNMP.Agent.V3.AuthenticationPassword", L"SNMP.Agent.V3.EncryptionPassword"})
      EXPECT_STREQ(AuditedConfigValue(secret, L"hunter2"), L"******") << secret;
   // An ordinary setting passes through unchanged.
   EXPECT_STREQ(AuditedConfigValue(L"AuditLog.External.Port", L"514"), L"514");
}

namespace
{
// Holds one call of the module hook. The texts are copied into strings of its own, so they can be
// checked after the call has returned. The success flag, session and object are not kept.
struct HookCall
{
   std::wstring subsystem;
   uint32_t userId;
   std::wstring workstation;
   std::wstring oldValue;
   std::wstring newValue;
   char valueType;
   std::wstring text;
};
// The hook is a plain function without a context argument, so its calls have to be collected in a
// global.
std::vector<HookCall> s_hookCalls;

// Null pointers are stored as "<null>", which tells them apart from empty strings in the checks.
void RecordHookCall(const wchar_t *subsystem, bool, uint32_t userId, const wchar_t *workstation, uint32_t, uint32_t,
                    const wchar_t *oldValue, const wchar_t *newValue, char valueType, const wchar_t *text)
{
   s_hookCalls.push_back({subsystem, userId, (workstation != nullptr) ? workstation : L"<null>", (oldValue != nullptr) ? oldValue : L"<null>",
                          (newValue != nullptr) ? newValue : L"<null>", valueType, text});
}
} // namespace

// Modules hear every record as it was given, until shutdown begins.
TEST_F(AuditLog, ModulesHearRecordsUntilShutdownBegins)
{
   OVMODULE module = {};
   module.size = sizeof(OVMODULE);
   module.pfOnAuditRecord = RecordHookCall;
   g_moduleList.add(module);
   // The list outlives a single test run, so it is emptied before calls are counted.
   s_hookCalls.clear();

   WriteAuditLogWithValues(L"SYSCFG", true, 3, nullptr, 0, 0, nullptr, L"after", 'T', L"Changed");
   ASSERT_EQ(s_hookCalls.size(), 1u);
   EXPECT_EQ(s_hookCalls[0].subsystem, L"SYSCFG");
   EXPECT_EQ(s_hookCalls[0].userId, 3u);
   // The hook sees the null workstation as it was passed, not the SYSTEM that is stored in the
   // row.
   EXPECT_EQ(s_hookCalls[0].workstation, L"<null>");
   EXPECT_EQ(s_hookCalls[0].oldValue, L"<null>");
   EXPECT_EQ(s_hookCalls[0].newValue, L"after");
   EXPECT_EQ(s_hookCalls[0].valueType, 'T');
   EXPECT_EQ(s_hookCalls[0].text, L"Changed");

   // The flag is set around a single write and cleared before the check, so a failure cannot leave
   // the process marked as shutting down. The count staying at 1 shows that the hook was not
   // called.
   SetServerFlag(AF_SHUTDOWN);
   WriteAuditLog(L"SECURITY", true, 0, nullptr, 0, 0, L"During shutdown");
   ClearServerFlag(AF_SHUTDOWN);
   EXPECT_EQ(s_hookCalls.size(), 1u);
   // Without this, records written by later tests would still reach the hook.
   g_moduleList.clear();
}
