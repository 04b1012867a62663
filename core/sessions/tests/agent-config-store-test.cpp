// The stored agent configurations on a database made by the creation script
// (a SQLite file, then the PostgreSQL test server): listing, reading,
// creating, changing, deleting and reordering them, and the choice an
// agent's request gets by the filters in sequence order, each filter
// compiled once per change.
#include "core-db-environment.h"
#include "log-capture.h"
#include "recording-client-session.h"

#include <sessions/agent-config-filters.h>

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovrcc.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
// Every test starts with an empty table and drives the store only through client messages. The
// helpers build on request(), which sends one message and hands back its one reply.
class AgentConfigStoreTest : public testing::Test
{
 protected:
   RecordingClientSession session{0};

   void SetUp() override
   {
      // The rows are removed directly in the database, behind the back of the code that keeps
      // compiled filters. Those filters must be dropped as well, or a test could be answered with
      // the configurations of the one before it.
      ClearTables({L"agent_configs"});
      InvalidateAgentConfigFilters();
      session.enterState(true, true);
   }

   // Reads the answer right after dispatch() without waiting, so it suits only requests that are
   // answered before dispatch() returns. Earlier messages are cleared first, so the count covers
   // this request alone.
   std::shared_ptr<OVCPMessage> request(RecordingClientSession &s, uint16_t code, const std::function<void(OVCPMessage &)> &fill = nullptr)
   {
      s.clearSent();
      auto msg = new OVCPMessage(code, 9);
      if (fill)
         fill(*msg);
      s.dispatch(msg);
      std::vector<std::shared_ptr<OVCPMessage>> sent = s.sent();
      // An ASSERT cannot be used in a function that returns a value. A missing reply is therefore
      // recorded as a failure and an empty message returned, so that callers can still dereference
      // the result.
      EXPECT_EQ(sent.size(), 1u) << "code " << code;
      return sent.empty() ? std::make_shared<OVCPMessage>() : sent.back();
   }
   std::shared_ptr<OVCPMessage> request(uint16_t code, const std::function<void(OVCPMessage &)> &fill = nullptr)
   {
      return request(session, code, fill);
   }

   // A new configuration; its id and sequence number come back.
   std::pair<uint32_t, uint32_t> create(const wchar_t *name, const wchar_t *filter, const wchar_t *file)
   {
      // An id of 0 asks for a new configuration, and no sequence number is sent, which leaves the
      // choice to the server. A null file leaves the field out altogether, which is how the tests
      // get a configuration without text.
      auto reply = request(CMD_UPDATE_AGENT_CONFIGURATION,
                           [&](OVCPMessage &msg)
                           {
                              msg.setField(VID_CONFIG_ID, 0u);
                              msg.setField(VID_NAME, name);
                              msg.setField(VID_FILTER, filter);
                              if (file != nullptr)
                                 msg.setField(VID_CONFIG_FILE, file);
                           });
      EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), static_cast<uint32_t>(RCC_SUCCESS));
      return {reply->getFieldAsUInt32(VID_CONFIG_ID), reply->getFieldAsUInt32(VID_SEQUENCE_NUMBER)};
   }

   uint32_t swap(uint32_t first, uint32_t second)
   {
      // Hands back only the result code; tests see the effect of a swap through configForAgent()
      // or the table.
      return request(CMD_SWAP_AGENT_CONFIGURATIONS,
                     [&](OVCPMessage &msg)
                     {
                        msg.setField(VID_CONFIG_ID, first);
                        msg.setField(VID_CONFIG_ID_2, second);
                     })
          ->getFieldAsUInt32(VID_RCC);
   }

   // The reply an agent of that platform gets.
   std::shared_ptr<OVCPMessage> configForAgent(const wchar_t *platform = L"Linux-x64")
   {
      // A filter sees these values as numbered arguments: the platform is $2 and the release $5.
      // Major, minor and release are all different (5, 2, 1), so a filter that tests one of them
      // cannot match by mistaking it for another.
      return request(CMD_GET_CONFIG_FOR_AGENT,
                     [&](OVCPMessage &msg)
                     {
                        msg.setField(VID_PLATFORM_NAME, platform);
                        msg.setField(VID_VERSION_MAJOR, static_cast<uint16_t>(5));
                        msg.setField(VID_VERSION_MINOR, static_cast<uint16_t>(2));
                        msg.setField(VID_VERSION_RELEASE, static_cast<uint16_t>(1));
                     });
   }
};

TEST_F(AgentConfigStoreTest, CreateReadChangeListAndDelete)
{
   auto [firstId, firstSequence] = create(L"first", L"return true;", L"Server=a");
   EXPECT_NE(firstId, 0u) << "from the identifier group";
   EXPECT_EQ(firstSequence, 1u) << "the first configuration";

   // The same command with an existing id changes that row. The sequence number is raised to 7
   // here so that the next creation shows how a new number is chosen: 7 + 1 = 8, not the number of
   // rows plus one.
   auto update = request(CMD_UPDATE_AGENT_CONFIGURATION,
                         [&](OVCPMessage &msg)
                         {
                            msg.setField(VID_CONFIG_ID, firstId);
                            msg.setField(VID_NAME, L"renamed");
                            msg.setField(VID_FILTER, L"return false;");
                            msg.setField(VID_CONFIG_FILE, L"Server=b");
                            msg.setField(VID_SEQUENCE_NUMBER, 7u);
                         });
   EXPECT_EQ(update->getFieldAsUInt32(VID_RCC), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_FALSE(update->isFieldExist(VID_CONFIG_ID)) << "only a new configuration reports its id";
   EXPECT_EQ(create(L"second", L"", nullptr).second, 8u) << "one above the highest";

   auto read = request(CMD_GET_AGENT_CONFIGURATION, [&](OVCPMessage &msg) { msg.setField(VID_CONFIG_ID, firstId); });
   EXPECT_EQ(read->getFieldAsUInt32(VID_RCC), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(std::wstring(read->getFieldAsString(VID_NAME, nullptr, 0)), L"renamed");
   EXPECT_EQ(std::wstring(read->getFieldAsString(VID_FILTER, nullptr, 0)), L"return false;");
   EXPECT_EQ(std::wstring(read->getFieldAsString(VID_CONFIG_FILE, nullptr, 0)), L"Server=b");
   EXPECT_EQ(read->getFieldAsUInt32(VID_SEQUENCE_NUMBER), 7u);

   // An id the table does not know is kept as given, not replaced by a generated one. Neither a
   // filter nor a text is sent. Sequence number 3 is below 7 and 8, so this last inserted row must
   // be listed first.
   auto inserted = request(CMD_UPDATE_AGENT_CONFIGURATION,
                           [](OVCPMessage &msg)
                           {
                              msg.setField(VID_CONFIG_ID, 5000u);
                              msg.setField(VID_NAME, L"given id");
                              msg.setField(VID_SEQUENCE_NUMBER, 3u);
                           });
   EXPECT_EQ(inserted->getFieldAsUInt32(VID_RCC), static_cast<uint32_t>(RCC_SUCCESS)) << "an unknown id is inserted";

   // Records lie 10 field ids apart, with the id at +0, the name at +1 and the sequence number at
   // +2. The order by sequence is 3, 7, 8, so id 5000 starts at VID_LIST_BASE and the first
   // configuration at VID_LIST_BASE + 10.
   auto list = request(CMD_GET_AGENT_CONFIGURATION_LIST);
   ASSERT_EQ(list->getFieldAsUInt32(VID_NUM_RECORDS), 3u);
   EXPECT_EQ(list->getFieldAsUInt32(VID_LIST_BASE), 5000u) << "in sequence order";
   EXPECT_EQ(std::wstring(list->getFieldAsString(VID_LIST_BASE + 1, nullptr, 0)), L"given id");
   EXPECT_EQ(list->getFieldAsUInt32(VID_LIST_BASE + 2), 3u);
   EXPECT_EQ(list->getFieldAsUInt32(VID_LIST_BASE + 10), firstId);

   // Used twice on one id: the second call must fail, which shows that deleting a missing row is
   // reported and does not pass as success.
   auto remove = [&](uint32_t id) { return request(CMD_DELETE_AGENT_CONFIGURATION, [&](OVCPMessage &msg) { msg.setField(VID_CONFIG_ID, id); }); };
   EXPECT_EQ(remove(5000)->getFieldAsUInt32(VID_RCC), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(remove(5000)->getFieldAsUInt32(VID_RCC), static_cast<uint32_t>(RCC_INVALID_CONFIG_ID));
   auto missing = request(CMD_GET_AGENT_CONFIGURATION, [](OVCPMessage &msg) { msg.setField(VID_CONFIG_ID, 5000u); });
   EXPECT_EQ(missing->getFieldAsUInt32(VID_RCC), static_cast<uint32_t>(RCC_INVALID_CONFIG_ID));
}

TEST_F(AgentConfigStoreTest, EveryRequestNeedsTheRight)
{
   // User 7 is given no rights. The requests carry no fields at all, so getting RCC_ACCESS_DENIED
   // and not a complaint about the id shows that the right is checked first.
   RecordingClientSession user(7);
   user.enterState(true, true);
   for (uint16_t code : {CMD_GET_AGENT_CONFIGURATION_LIST, CMD_GET_AGENT_CONFIGURATION, CMD_UPDATE_AGENT_CONFIGURATION,
                         CMD_DELETE_AGENT_CONFIGURATION, CMD_SWAP_AGENT_CONFIGURATIONS})
      EXPECT_EQ(request(user, code)->getFieldAsUInt32(VID_RCC), static_cast<uint32_t>(RCC_ACCESS_DENIED)) << "code " << code;
   // SetUp() emptied the table, so a count of 0 shows that the refused update inserted nothing.
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM agent_configs"), L"0");
   EXPECT_TRUE(user.audit().empty());
}

TEST_F(AgentConfigStoreTest, TheFirstMatchingFilterInSequenceOrderIsSent)
{
   // The four get rising sequence numbers in the order of creation, 1 to 4 in the empty table.
   // Their filters cover a number, a comparison, a string and a boolean as the returned value.
   auto [never, neverSequence] = create(L"never", L"return 0;", L"Server=never");
   auto [linux, linuxSequence] = create(L"linux", L"return $2 == \"Linux-x64\" and $5 == 1;", L"Server=linux");
   auto [named, namedSequence] = create(L"named", L"return \"yes\";", nullptr);
   auto [all, allSequence] = create(L"all", L"return true;", L"Server=all");

   // For Linux-x64 the filter at 1 returns 0, and the one at 2 matches and ends the search,
   // although those at 3 and 4 would match too.
   auto reply = configForAgent();
   // This reply has its own convention: a 16-bit field that is 0 when a configuration was found
   // and 1 when none matched.
   EXPECT_EQ(reply->getFieldAsInt16(VID_RCC), 0);
   EXPECT_EQ(reply->getFieldAsUInt32(VID_CONFIG_ID), linux) << "0 does not match; the lower sequence number wins";
   EXPECT_EQ(std::wstring(reply->getFieldAsString(VID_CONFIG_FILE, nullptr, 0)), L"Server=linux");

   // Another platform makes the comparison with $2 fail, so the search goes on to number 3, whose
   // filter returns a string and whose text is null.
   reply = configForAgent(L"Windows-x64");
   EXPECT_EQ(reply->getFieldAsUInt32(VID_CONFIG_ID), named) << "a non-empty string matches";
   EXPECT_FALSE(reply->isFieldExist(VID_CONFIG_FILE)) << "a null text is not sent";

   // The two exchange sequence numbers 3 and 4. Both filters match any platform, so the changed
   // answer is due to the order alone.
   ASSERT_EQ(swap(named, all), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(configForAgent(L"Windows-x64")->getFieldAsUInt32(VID_CONFIG_ID), all) << "the swapped order";

   // A swap needs two distinct stored rows. The same id twice finds one row, and so does a pair in
   // which one row has been deleted.
   EXPECT_EQ(swap(all, all), static_cast<uint32_t>(RCC_INVALID_CONFIG_ID)) << "fewer than two rows";
   request(CMD_DELETE_AGENT_CONFIGURATION, [&](OVCPMessage &msg) { msg.setField(VID_CONFIG_ID, never); });
   EXPECT_EQ(swap(linux, never), static_cast<uint32_t>(RCC_INVALID_CONFIG_ID));
   // Read from the table itself: a failed swap must not leave the existing row with a changed
   // sequence number.
   EXPECT_EQ(QueryValue((L"SELECT sequence_number FROM agent_configs WHERE config_id=" + std::to_wstring(linux)).c_str()),
             std::to_wstring(linuxSequence))
       << "no change";

   // With these two gone only the Linux configuration is left, and its filter turns this platform
   // down.
   request(CMD_DELETE_AGENT_CONFIGURATION, [&](OVCPMessage &msg) { msg.setField(VID_CONFIG_ID, all); });
   request(CMD_DELETE_AGENT_CONFIGURATION, [&](OVCPMessage &msg) { msg.setField(VID_CONFIG_ID, named); });
   EXPECT_EQ(configForAgent(L"Windows-x64")->getFieldAsInt16(VID_RCC), 1) << "no filter matches";
}

// A broken filter is reported when it is compiled: once for each change of
// the configurations, however many agents ask.
TEST_F(AgentConfigStoreTest, AFilterIsCompiledOncePerChange)
{
   // The broken filter has the lower sequence number, so each request has to get past it before it
   // reaches the one that matches.
   auto [broken, brokenSequence] = create(L"broken", L"return (;", L"Server=broken");
   uint32_t all = create(L"all", L"return true;", L"Server=all").first;
   std::wstring report = L"context=AgentCfg::" + std::to_wstring(broken);
   // Starts after both creations. The single report counted below therefore comes from the agents'
   // requests: a filter compiled at creation would have been reported too early to be captured.
   LogCapture log;
   for (int i = 0; i < 3; i++)
      EXPECT_EQ(std::wstring(configForAgent()->getFieldAsString(VID_CONFIG_FILE, nullptr, 0)), L"Server=all") << "a broken filter is skipped";
   EXPECT_EQ(log.count(report), 1u);

   // Changing any configuration drops the compiled filters, also those of rows that were not
   // touched. The count runs on from before, so one more compilation for three requests makes 2.
   create(L"another", L"return false;", nullptr);
   for (int i = 0; i < 3; i++)
      configForAgent();
   EXPECT_EQ(log.count(report), 2u) << "compiled again after the change";

   // This filter compiles but fails when it runs. It is created with number 4, and the swap with
   // the broken one moves it to 1, ahead of the matching filter at 2; without the swap the search
   // would end before reaching it.
   auto failing = create(L"failing", L"return NoSuchFunction();", nullptr).first;
   ASSERT_EQ(swap(failing, broken), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(configForAgent()->getFieldAsUInt32(VID_CONFIG_ID), all) << "a filter that fails when run is skipped";
   // A single request was made since the swap, so the failed run is reported once.
   EXPECT_EQ(log.count(L"context=AgentCfg::" + std::to_wstring(failing)), 1u);
}
} // namespace
