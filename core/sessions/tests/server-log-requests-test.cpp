// Server log queries on the audit log of a database made by the creation
// script: handles of one session refused to another, the result paged in
// messages of 200 rows, filters that name only the log's columns and whose
// text values match literally, record details and the query's text.
#include "core-db-environment.h"
#include "recording-client-session.h"

#include <ovcore-security-system-rights.h>

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovrcc.h>
#include <ovtable.h>
#include <ovthreadpool.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
// A column filter of the message form: the column, then its typed fields.
struct LogCondition
{
   const wchar_t *column;
   std::function<void(OVCPMessage &, uint32_t base)> fill;
};

LogCondition Like(const wchar_t *column, const wchar_t *pattern)
{
   return {column, [pattern](OVCPMessage &msg, uint32_t base)
           {
              msg.setField(base, static_cast<uint16_t>(3));
              msg.setField(base + 1, pattern);
              msg.setField(base + 2, false);
           }};
}

LogCondition Range(const wchar_t *column, int64_t from, int64_t to)
{
   return {column, [from, to](OVCPMessage &msg, uint32_t base)
           {
              msg.setField(base, static_cast<uint16_t>(1));
              msg.setField(base + 1, from);
              msg.setField(base + 2, to);
              msg.setField(base + 3, false);
           }};
}

std::wstring Text(const OVCPMessage &msg, uint32_t fieldId)
{
   wchar_t *text = msg.getFieldAsString(fieldId);
   std::wstring result = (text != nullptr) ? text : L"";
   MemFree(text);
   return result;
}

// Fields each filter type takes after its column name.
uint32_t FieldsOf(const OVCPMessage &msg, uint32_t base)
{
   return (msg.getFieldAsUInt16(base) == 1) ? 4 : 3;
}
} // namespace

class ServerLogRequestTest : public testing::Test
{
 protected:
   static void SetUpTestSuite()
   {
      g_clientThreadPool = ThreadPoolCreate(L"CLIENT", 1, 4);
      ClearTables({L"audit_log"});
      // 450 rows of "entry N", then one whose text holds quotes and a
      // comment mark, as an injected value would.
      std::wstring insert = L"INSERT INTO audit_log (record_id,timestamp,subsystem,success,user_id,workstation,session_id,object_id,message,"
                            L"old_value) VALUES ";
      for (int i = 1; i <= 450; i++)
      {
         insert += (i > 1) ? L"," : L"";
         insert += L"(" + std::to_wstring(i) + L"," + std::to_wstring(1700000000 + i) + L",'SYSCFG',1,0,'ws',1,0,'entry " + std::to_wstring(i) +
                   L"','old " + std::to_wstring(i) + L"')";
      }
      ExecuteSQL(insert.c_str());
      ExecuteSQL(L"INSERT INTO audit_log (record_id,timestamp,subsystem,success,user_id,workstation,session_id,object_id,message) "
                 L"VALUES (451,1700000451,'SECURITY',1,0,'ws',1,0,'it''s \"x\"'' OR ''1''=''1'' --')");
   }
   static void TearDownTestSuite()
   {
      ClearTables({L"audit_log"});
      ThreadPoolDestroy(g_clientThreadPool);
      g_clientThreadPool = nullptr;
   }

   void SetUp() override
   {
      static session_id_t s_nextId = 100;
      session.setId(s_nextId++);
      session.enterState(true, true);
   }

   std::shared_ptr<OVCPMessage> request(RecordingClientSession &s, uint16_t code, const std::function<void(OVCPMessage &)> &fill)
   {
      s.clearSent();
      auto msg = new OVCPMessage(code, 9);
      fill(*msg);
      s.dispatch(msg);
      std::vector<std::shared_ptr<OVCPMessage>> sent = s.sent();
      return sent.empty() ? std::make_shared<OVCPMessage>() : sent.front();
   }

   int32_t openAuditLog(RecordingClientSession &s)
   {
      std::shared_ptr<OVCPMessage> reply = request(s, CMD_OPEN_SERVER_LOG, [](OVCPMessage &msg) { msg.setField(VID_LOG_NAME, L"auditlog"); });
      EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
      return reply->getFieldAsInt32(VID_LOG_HANDLE);
   }

   static std::function<void(OVCPMessage &)> Filters(int32_t handle, std::vector<LogCondition> conditions,
                                                     std::vector<std::pair<const wchar_t *, bool>> ordering = {})
   {
      return [handle, conditions, ordering](OVCPMessage &msg)
      {
         msg.setField(VID_LOG_HANDLE, handle);
         msg.setField(VID_NUM_FILTERS, static_cast<int32_t>(conditions.size()));
         uint32_t fieldId = VID_LIST_BASE;
         for (const LogCondition &c : conditions)
         {
            msg.setField(fieldId, c.column);
            c.fill(msg, fieldId + 1);
            fieldId += 1 + FieldsOf(msg, fieldId + 1);
         }
         msg.setField(VID_NUM_ORDERING_COLUMNS, static_cast<int32_t>(ordering.size()));
         for (size_t j = 0; j < ordering.size(); j++)
         {
            msg.setField(VID_LIST_BASE_4 + 2 * static_cast<uint32_t>(j), ordering[j].first);
            msg.setField(VID_LIST_BASE_4 + 2 * static_cast<uint32_t>(j) + 1, static_cast<uint16_t>(ordering[j].second ? 1 : 0));
         }
      };
   }

   // The query's result code and row count.
   std::pair<uint32_t, int64_t> query(int32_t handle, std::vector<LogCondition> conditions,
                                      std::vector<std::pair<const wchar_t *, bool>> ordering = {})
   {
      std::shared_ptr<OVCPMessage> reply = request(session, CMD_QUERY_SERVER_LOG, Filters(handle, conditions, ordering));
      return {reply->getFieldAsUInt32(VID_RCC), reply->getFieldAsInt64(VID_NUM_ROWS)};
   }

   std::vector<std::shared_ptr<OVCPMessage>> page(int32_t handle, uint64_t startRow, uint64_t numRows)
   {
      request(session, CMD_GET_SERVER_LOG_QUERY_DATA,
              [&](OVCPMessage &msg)
              {
                 msg.setField(VID_LOG_HANDLE, handle);
                 msg.setField(VID_START_ROW, startRow);
                 msg.setField(VID_NUM_ROWS, numRows);
              });
      return session.sent();
   }

   RecordingClientSession session;
};

TEST_F(ServerLogRequestTest, OpeningChecksTheNameAndTheLogsRights)
{
   RecordingClientSession auditor(7);
   auditor.setUserForTest(7, SYSTEM_ACCESS_VIEW_AUDIT_LOG);
   auditor.enterState(true, true);
   std::shared_ptr<OVCPMessage> reply =
       request(auditor, CMD_OPEN_SERVER_LOG, [](OVCPMessage &msg) { msg.setField(VID_LOG_NAME, L"AuditLog"); });
   ASSERT_EQ(reply->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   EXPECT_EQ(reply->getFieldAsUInt32(VID_NUM_COLUMNS), 8u) << "the four detail columns are left out";
   EXPECT_EQ(Text(*reply, VID_LIST_BASE), L"record_id");
   EXPECT_EQ(Text(*reply, VID_LIST_BASE + 72), L"Message");
   EXPECT_EQ(reply->getFieldAsInt16(VID_HAS_DETAIL_COLUMNS), 1);

   RecordingClientSession other(8);
   other.setUserForTest(8, SYSTEM_ACCESS_READ_SERVER_FILES);
   other.enterState(true, true);
   EXPECT_EQ(request(other, CMD_OPEN_SERVER_LOG, [](OVCPMessage &msg) { msg.setField(VID_LOG_NAME, L"AuditLog"); })->getFieldAsUInt32(VID_RCC),
             RCC_ACCESS_DENIED);
   EXPECT_EQ(request(session, CMD_OPEN_SERVER_LOG, [](OVCPMessage &msg) { msg.setField(VID_LOG_NAME, L"NoSuchLog"); })->getFieldAsUInt32(VID_RCC),
             RCC_UNKNOWN_LOG_NAME);
}

TEST_F(ServerLogRequestTest, AHandleServesOnlyItsOwnSessionAndEndsWithClose)
{
   int32_t handle = openAuditLog(session);
   RecordingClientSession other;
   other.setId(session.getId() + 1000);
   other.enterState(true, true);
   for (uint16_t code : {CMD_QUERY_SERVER_LOG, CMD_GET_SERVER_LOG_QUERY_DATA, CMD_GET_SERVER_LOG_RECORD_DETAILS, CMD_GET_SERVER_LOG_QUERY_SQL,
                         CMD_CLOSE_SERVER_LOG})
      EXPECT_EQ(request(other, code, Filters(handle, {}))->getFieldAsUInt32(VID_RCC), RCC_INVALID_LOG_HANDLE) << "code " << code;

   EXPECT_EQ(query(handle, {}).first, RCC_SUCCESS) << "the other session's attempts changed nothing";
   EXPECT_EQ(request(session, CMD_CLOSE_SERVER_LOG, Filters(handle, {}))->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   EXPECT_EQ(query(handle, {}).first, RCC_INVALID_LOG_HANDLE);
}

TEST_F(ServerLogRequestTest, APageGoesOutIn200RowMessagesUnderTheRequestsId)
{
   int32_t handle = openAuditLog(session);
   std::pair<uint32_t, int64_t> result = query(handle, {Range(L"record_id", 1, 450)}, {{L"record_id", true}});
   ASSERT_EQ(result.first, RCC_SUCCESS);
   EXPECT_EQ(result.second, 450);

   std::vector<std::shared_ptr<OVCPMessage>> sent = page(handle, 0, 450);
   ASSERT_EQ(sent.size(), 4u);
   EXPECT_EQ(sent[0]->getCode(), CMD_REQUEST_COMPLETED);
   EXPECT_EQ(sent[0]->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   int expectedRows[] = {200, 200, 50};
   for (int i = 0; i < 3; i++)
   {
      EXPECT_EQ(sent[i + 1]->getCode(), CMD_LOG_DATA);
      EXPECT_EQ(sent[i + 1]->getId(), 9u);
      EXPECT_EQ(sent[i + 1]->getFieldAsInt32(VID_TABLE_NUM_ROWS), expectedRows[i]);
   }
   Table first(*sent[1]);
   EXPECT_STREQ(first.getAsString(0, 0), L"450") << "ordered by record_id, descending";
   EXPECT_STREQ(first.getAsString(0, 7), L"entry 450");

   result = query(handle, {Range(L"record_id", 1000, 2000)});
   EXPECT_EQ(result.second, 0);
   sent = page(handle, 0, 200);
   ASSERT_EQ(sent.size(), 2u) << "an empty result still sends one page";
   EXPECT_EQ(sent[1]->getCode(), CMD_LOG_DATA);
   EXPECT_EQ(sent[1]->getFieldAsInt32(VID_TABLE_NUM_ROWS), 0);
}

TEST_F(ServerLogRequestTest, FiltersNameOnlyTheLogsColumns)
{
   int32_t handle = openAuditLog(session);
   struct Case
   {
      std::vector<LogCondition> conditions;
      std::vector<std::pair<const wchar_t *, bool>> ordering;
   } refused[] = {
       {{Like(L"1=1) OR (message", L"%")}, {}},
       {{Like(L"no_such_column", L"%")}, {}},
       {{}, {{L"record_id; DROP TABLE audit_log", false}}},
   };
   for (const Case &c : refused)
   {
      EXPECT_EQ(query(handle, c.conditions, c.ordering).first, RCC_DB_FAILURE);
      std::shared_ptr<OVCPMessage> sql = request(session, CMD_GET_SERVER_LOG_QUERY_SQL, Filters(handle, c.conditions, c.ordering));
      EXPECT_EQ(Text(*sql, VID_QUERY_SQL), L"") << "no text for a filter that is refused";
   }
   EXPECT_EQ(query(handle, {Like(L"MESSAGE", L"entry 1%")}).second, 111) << "column names match in any case";
}

TEST_F(ServerLogRequestTest, AQuoteInAValueMatchesLiterally)
{
   int32_t handle = openAuditLog(session);
   const wchar_t *text = L"it's \"x\"' OR '1'='1' --";
   std::pair<uint32_t, int64_t> result = query(handle, {Like(L"message", text)});
   ASSERT_EQ(result.first, RCC_SUCCESS);
   EXPECT_EQ(result.second, 1);
   std::vector<std::shared_ptr<OVCPMessage>> sent = page(handle, 0, 10);
   ASSERT_EQ(sent.size(), 2u);
   EXPECT_STREQ(Table(*sent[1]).getAsString(0, 7), text);

   std::shared_ptr<OVCPMessage> sql = request(session, CMD_GET_SERVER_LOG_QUERY_SQL, Filters(handle, {Like(L"message", text)}));
   EXPECT_EQ(Text(*sql, VID_QUERY_SQL),
             L"SELECT record_id,timestamp,subsystem,object_id,user_id,session_id,workstation,message FROM audit_log "
             L"WHERE (message LIKE 'it''s \"x\"'' OR ''1''=''1'' --') LIMIT 1000")
       << "no record id bound, the value quoted by the database library";
}

TEST_F(ServerLogRequestTest, RecordDetailsHoldTheDetailColumns)
{
   int32_t handle = openAuditLog(session);
   auto details = [&](int64_t recordId)
   {
      return request(session, CMD_GET_SERVER_LOG_RECORD_DETAILS,
                     [&](OVCPMessage &msg)
                     {
                        msg.setField(VID_LOG_HANDLE, handle);
                        msg.setField(VID_RECORD_ID, recordId);
                     });
   };
   std::shared_ptr<OVCPMessage> reply = details(17);
   ASSERT_EQ(reply->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   EXPECT_EQ(reply->getFieldAsUInt32(VID_NUM_COLUMNS), 4u);
   EXPECT_EQ(Text(*reply, VID_LIST_BASE), L"old_value");
   EXPECT_EQ(Text(*reply, VID_LIST_BASE_2), L"old 17");
   EXPECT_FALSE(reply->isFieldExist(VID_LIST_BASE_2 + 1)) << "a NULL value is left out";
   EXPECT_EQ(details(99999)->getFieldAsUInt32(VID_RCC), RCC_NO_SUCH_LOG_RECORD);
}
