// Values the test agent sends for the node's items through the server's
// agent connection: pushed by name with their duplicate suppression,
// cached ones one at a time and in bulk, and the writer's back-pressure.
#include "agent-connection-test-fixture.h"
#include "test-agent-values.h"

#include <ovcore-kernel-configvars.h>
#include <ovcore-datacoll-housekeeping.h>
#include <ovcore-datacoll-item.h>
#include <ovcore-datacoll-writer.h>
#include <ovcore-datacoll.h>
#include <ovcore-kernel-settings.h>

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovsrvflags.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>
#include <iterator>

namespace
{
constexpr int64_t BASE_MS = INT64_C(1760000000000);
constexpr uint32_t PUSH_ITEM = 501;
constexpr uint32_t AGENT_ITEM = 502;
constexpr uint32_t UNCACHED_ITEM = 503;

class AgentValuesTest : public AgentConnectionExTest
{
 protected:
   void SetUp() override
   {
      AgentConnectionExTest::SetUp();
      g_agentDefaultCacheMode = AGENT_CACHE_ON;
      addItem(PUSH_ITEM, L"push.metric", DCI_ORIGIN_PUSH);
      addItem(AGENT_ITEM, L"agent.metric", DCI_ORIGIN_AGENT);
      addItem(UNCACHED_ITEM, L"agent.uncached", DCI_ORIGIN_AGENT)->setFlags(static_cast<uint32_t>(AGENT_CACHE_OFF) << 12);
   }
   void TearDown() override
   {
      g_agentDefaultCacheMode = AGENT_CACHE_OFF;
      AgentConnectionExTest::TearDown();
   }

   DCItem *addItem(uint32_t id, const wchar_t *name, int origin, int dataType = DCI_DATA_TYPE_INT32)
   {
      auto item = new DCItem(id, name, origin, dataType, DCI_SCHEDULE_DEFAULT, nullptr, DCI_RETENTION_DEFAULT, nullptr, node);
      EXPECT_TRUE(node->addDCObject(item, false, false));
      return item;
   }
   int64_t lastValueTime(uint32_t itemId) { return node->getDCObjectById(itemId, 0)->getLastValueTimestamp(); }

   // The reply to a cached value message, after any interim ones, which are
   // counted.
   std::unique_ptr<OVCPMessage> finalReply(TestAgentSession &session, uint32_t requestId, int *interimReplies = nullptr)
   {
      while (true)
      {
         std::unique_ptr<OVCPMessage> reply = session.waitForMessage(CMD_REQUEST_COMPLETED, requestId, 10000);
         if ((reply == nullptr) || (reply->getFieldAsUInt32(VID_RCC) != ERR_PROCESSING))
            return reply;
         EXPECT_LT(reply->getFieldAsInt32(VID_PROGRESS), 100);
         if (interimReplies != nullptr)
            (*interimReplies)++;
      }
   }
};
} // namespace

TEST_F(AgentValuesTest, PushedValuesReachPushItemsOnceByNameAboveTheHighWaterMark)
{
   auto session = connect(node->getId());
   ASSERT_NE(session, nullptr);
   auto untrusting = Insert(std::make_shared<TestNode>(L"untrusting", Address(L"10.9.9.10"), 0));
   struct
   {
      uint64_t requestId;
      uint32_t objectId; // 1: the node that does not trust the agent's
      const wchar_t *name;
      bool stored;
   } cases[] = {
       {5, 0, L"push.metric", true},   {5, 0, L"push.metric", false}, // repeated id
       {4, 0, L"push.metric", false},                                 // below the high-water mark
       {0, 0, L"PUSH.Metric", true},                                  // no id; names ignore case
       {9, 0, L"agent.metric", false},                                // not an item of origin push
       {10, 1, L"push.metric", false}, {11, 0, L"no.such.metric", false}, {12, 0, L"push.metric", true},
   };
   int64_t timestamp = BASE_MS;
   for (size_t i = 0; i < std::size(cases); i++)
   {
      const auto &c = cases[i];
      timestamp += 1000;
      int64_t before = lastValueTime(PUSH_ITEM);
      PushAgentValue(*session, c.requestId, (c.objectId == 1) ? untrusting->getId() : 0, c.name, L"42", timestamp);
      if (c.stored)
      {
         EXPECT_TRUE(WaitUntil([&] { return lastValueTime(PUSH_ITEM) == timestamp; })) << "case " << i;
         continue;
      }
      // Pushes are handled in order: one without id stored after it is a fence.
      PushAgentValue(*session, 0, 0, L"push.metric", L"1", timestamp + 500);
      EXPECT_TRUE(WaitUntil([&] { return lastValueTime(PUSH_ITEM) == timestamp + 500; })) << "case " << i;
      EXPECT_NE(before, timestamp) << "case " << i;
      EXPECT_EQ(lastValueTime(AGENT_ITEM), 0) << "case " << i;
   }
   EXPECT_EQ(untrusting->getDCObjectById(PUSH_ITEM, 0), nullptr);
}

TEST_F(AgentValuesTest, ASingleCachedValueNeedsAnItemWhoseAgentCacheIsOn)
{
   auto session = connect(node->getId());
   ASSERT_NE(session, nullptr);
   struct
   {
      CachedAgentValue value;
      uint32_t rcc;
   } cases[] = {
       {{AGENT_ITEM, DCI_ORIGIN_AGENT, DCO_TYPE_ITEM, uuid(), BASE_MS + 1, L"7"}, ERR_SUCCESS},
       {{AGENT_ITEM, DCI_ORIGIN_AGENT, DCO_TYPE_ITEM, uuid(), BASE_MS + 2, L"", ERR_NO_SUCH_INSTANCE}, ERR_SUCCESS},
       {{UNCACHED_ITEM, DCI_ORIGIN_AGENT, DCO_TYPE_ITEM, uuid(), BASE_MS + 3, L"7"}, ERR_INTERNAL_ERROR},
       {{AGENT_ITEM, DCI_ORIGIN_SNMP, DCO_TYPE_ITEM, uuid(), BASE_MS + 4, L"7"}, ERR_INTERNAL_ERROR},
       {{AGENT_ITEM, DCI_ORIGIN_AGENT, DCO_TYPE_TABLE, uuid(), BASE_MS + 5, L"7"}, ERR_INTERNAL_ERROR},
       {{PUSH_ITEM, DCI_ORIGIN_PUSH, DCO_TYPE_ITEM, uuid(), BASE_MS + 6, L"7"}, ERR_INTERNAL_ERROR},
       {{999, DCI_ORIGIN_AGENT, DCO_TYPE_ITEM, uuid(), BASE_MS + 7, L"7"}, ERR_INTERNAL_ERROR},
       {{AGENT_ITEM, DCI_ORIGIN_AGENT, DCO_TYPE_ITEM, uuid::generate(), BASE_MS + 8, L"7"}, ERR_INTERNAL_ERROR},
   };
   for (size_t i = 0; i < std::size(cases); i++)
   {
      std::unique_ptr<OVCPMessage> reply = finalReply(*session, PushCachedValue(*session, cases[i].value));
      ASSERT_NE(reply, nullptr) << "case " << i;
      EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), cases[i].rcc) << "case " << i;
   }
   EXPECT_EQ(lastValueTime(AGENT_ITEM), BASE_MS + 1);
}

TEST_F(AgentValuesTest, ABulkOf9000GivesAStatusByteForEachOfTheFirst8192WithInterimReplies)
{
   auto session = connect(node->getId());
   ASSERT_NE(session, nullptr);
   BulkAgentValues bulk;
   bulk.replyTimeoutMs = 2; // an interim reply for every millisecond the batch takes
   bulk.reconciliationCount = 10000;
   std::vector<uint8_t> expected;
   for (int i = 0; i < 9000; i++)
   {
      CachedAgentValue value{AGENT_ITEM, DCI_ORIGIN_AGENT, DCO_TYPE_ITEM, uuid(), BASE_MS + i, std::to_wstring(i)};
      uint8_t status = 1;
      switch (i % 6)
      {
         case 1:
            value.itemId = 999;
            status = 2;
            break;
         case 2:
            value.origin = DCI_ORIGIN_PUSH;
            status = 2;
            break;
         case 3:
            value.type = DCO_TYPE_TABLE;
            status = 2;
            break;
         case 4:
            value.status = ERR_NO_SUCH_INSTANCE;
            break;
         case 5:
            value.itemId = UNCACHED_ITEM;
            status = 2;
            break;
      }
      bulk.elements.push_back(value);
      if (i < 8192)
         expected.push_back(status);
   }
   int interimReplies = 0;
   std::unique_ptr<OVCPMessage> reply = finalReply(*session, PushBulkValues(*session, bulk), &interimReplies);
   ASSERT_NE(reply, nullptr);
   EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), static_cast<uint32_t>(ERR_SUCCESS));
   size_t size = 0;
   const uint8_t *statuses = reply->getBinaryFieldPtr(VID_STATUS, &size);
   ASSERT_EQ(size, 8192u);
   EXPECT_EQ(std::vector<uint8_t>(statuses, statuses + size), expected);
   // Interim replies go through the posting queue, so they may trail the final one.
   EXPECT_TRUE(WaitUntil(
       [&]
       {
          while (session->waitForMessage(CMD_REQUEST_COMPLETED, 0, 0) != nullptr)
             interimReplies++;
          return interimReplies > 0;
       }));
   EXPECT_EQ(lastValueTime(AGENT_ITEM), BASE_MS + 8190);
   EXPECT_EQ(node->getDataReconciliationBacklog(), 10000 - 8192);
}

// An agent announcing more elements than it sent gets a status byte for each
// announced one: those it did not send are refused.
TEST_F(AgentValuesTest, ABulkAnnouncingMoreElementsThanItCarriesRefusesTheMissingOnes)
{
   auto session = connect(node->getId());
   ASSERT_NE(session, nullptr);
   BulkAgentValues bulk;
   for (int i = 0; i < 3; i++)
      bulk.elements.push_back({AGENT_ITEM, DCI_ORIGIN_AGENT, DCO_TYPE_ITEM, uuid(), BASE_MS + i, std::to_wstring(i)});
   bulk.announcedCount = 100;
   std::unique_ptr<OVCPMessage> reply = finalReply(*session, PushBulkValues(*session, bulk));
   ASSERT_NE(reply, nullptr);
   size_t size = 0;
   const uint8_t *statuses = reply->getBinaryFieldPtr(VID_STATUS, &size);
   ASSERT_EQ(size, 100u);
   std::vector<uint8_t> expected(100, 2);
   std::fill_n(expected.begin(), 3, 1);
   EXPECT_EQ(std::vector<uint8_t>(statuses, statuses + size), expected);
   EXPECT_EQ(lastValueTime(AGENT_ITEM), BASE_MS + 2);
}

// The backlog an agent reports is what it announced less what this bulk
// processed, never below zero; a count near the int64 minimum once wrapped
// round to a huge backlog.
TEST_F(AgentValuesTest, ABulkReconciliationCountBelowWhatItCarriedLeavesNoBacklog)
{
   auto session = connect(node->getId());
   ASSERT_NE(session, nullptr);
   for (int64_t announced : {INT64_C(2), INT64_C(-5), INT64_MIN})
   {
      BulkAgentValues bulk;
      for (int i = 0; i < 4; i++)
         bulk.elements.push_back({AGENT_ITEM, DCI_ORIGIN_AGENT, DCO_TYPE_ITEM, uuid(), BASE_MS + i, std::to_wstring(i)});
      bulk.reconciliationCount = announced;
      ASSERT_NE(finalReply(*session, PushBulkValues(*session, bulk)), nullptr);
      EXPECT_EQ(node->getDataReconciliationBacklog(), 0) << announced;
   }
}

// A bulk whose list does not come in order is read whole first: a field
// the agent sent twice reads as its last copy, here the first element's
// status, sent again after the second element, which turns the first
// value into an error.
TEST_F(AgentValuesTest, ABulkFieldSentTwiceReadsAsItsLastCopy)
{
   const uint32_t otherItem = 504;
   addItem(otherItem, L"agent.other", DCI_ORIGIN_AGENT);
   auto session = connect(node->getId());
   ASSERT_NE(session, nullptr);
   // Enough elements for a message whose index waits for its lookups.
   const int count = 6;
   BulkAgentValues bulk;
   bulk.elements.push_back({AGENT_ITEM, DCI_ORIGIN_AGENT, DCO_TYPE_ITEM, uuid(), BASE_MS, L"0"});
   for (int i = 1; i < count; i++)
      bulk.elements.push_back({otherItem, DCI_ORIGIN_AGENT, DCO_TYPE_ITEM, uuid(), BASE_MS + i, std::to_wstring(i)});
   OVCPMessage msg(CMD_DCI_DATA, 0x5A000001);
   FillBulkValues(msg, bulk);
   // Ten fields an element, the status sixth; every INT32 field takes 16
   // bytes, and the last one, added here, becomes the second copy.
   const uint32_t statusOfFirst = VID_LIST_BASE + 6;
   msg.setField(VID_LIST_BASE + count * 10 + 9, static_cast<uint32_t>(ERR_NO_SUCH_INSTANCE));
   OVCP_MESSAGE *raw = msg.serialize(false);
   uint32_t repeated = htonl(statusOfFirst);
   memcpy(reinterpret_cast<uint8_t *>(raw) + ntohl(raw->size) - 16, &repeated, 4);
   ASSERT_TRUE(session->sendRaw(raw));
   MemFree(raw);
   std::unique_ptr<OVCPMessage> reply = finalReply(*session, 0x5A000001);
   ASSERT_NE(reply, nullptr);
   size_t size = 0;
   const uint8_t *statuses = reply->getBinaryFieldPtr(VID_STATUS, &size);
   EXPECT_EQ(std::vector<uint8_t>(statuses, statuses + size), std::vector<uint8_t>(count, 1));
   EXPECT_EQ(lastValueTime(AGENT_ITEM), 0);
   EXPECT_EQ(lastValueTime(otherItem), BASE_MS + count - 1);
}

// ASCII texts take a shorter road than the others; both give the same text.
TEST_F(AgentValuesTest, BulkValueTextsArriveWholeOrCutAsBeforeWhateverTheirCharacters)
{
   auto session = connect(node->getId());
   ASSERT_NE(session, nullptr);
   struct
   {
      std::wstring sent;
      std::wstring kept;
   } cases[] = {
       {L"42", L"42"},
       {L"", L""},
       {L"gr\u00FC\u00DFe \u20AC", L"gr\u00FC\u00DFe \u20AC"},
       {std::wstring(255, L'x'), std::wstring(255, L'x')},
       {std::wstring(300, L'y'), std::wstring(255, L'y')},
       {std::wstring(300, L'\u00E9'), std::wstring(255, L'\u00E9')},
   };
   BulkAgentValues bulk;
   for (size_t i = 0; i < std::size(cases); i++)
   {
      uint32_t id = 600 + static_cast<uint32_t>(i);
      addItem(id, (L"agent.text." + std::to_wstring(i)).c_str(), DCI_ORIGIN_AGENT, DCI_DATA_TYPE_STRING);
      bulk.elements.push_back({id, DCI_ORIGIN_AGENT, DCO_TYPE_ITEM, uuid(), BASE_MS + 1, cases[i].sent});
   }
   std::unique_ptr<OVCPMessage> reply = finalReply(*session, PushBulkValues(*session, bulk));
   ASSERT_NE(reply, nullptr);
   EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), static_cast<uint32_t>(ERR_SUCCESS));
   for (size_t i = 0; i < std::size(cases); i++)
   {
      auto item = std::static_pointer_cast<DCItem>(node->getDCObjectById(600 + static_cast<uint32_t>(i), 0));
      EXPECT_EQ(std::wstring(item->getLastValue().cstr()), cases[i].kept) << "case " << i;
   }
}

TEST_F(AgentValuesTest, CachedValuesAreRefusedAsBusyAtThreeQuartersOfTheWriterQueue)
{
   ConfigWriteStr(L"DBWriter.MaxQueueSize", L"1000", true);
   // The writer then holds at most two values while the housekeeper lock keeps it waiting.
   ConfigWriteStr(L"DBWriter.MaxRecordsPerTransaction", L"1", true);
   SetServerFlag(AF_SINGLE_TABLE_PERF_DATA | AF_DBWRITER_HK_INTERLOCK);
   StartDBWriter();
   auto session = connect(node->getId());
   ASSERT_NE(session, nullptr);
   EXPECT_EQ(m_connections[0]->getPushedDataQueueLimit(), 750);

   LockDBWriterForHousekeeper();
   for (int i = 0; i < 752; i++)
      QueueIDataInsert(BASE_MS + i, node->getId(), 1, L"1", L"1", 0, nullptr);
   BulkAgentValues bulk;
   bulk.elements.push_back({AGENT_ITEM, DCI_ORIGIN_AGENT, DCO_TYPE_ITEM, uuid(), BASE_MS + 1000, L"5"});
   std::unique_ptr<OVCPMessage> reply = finalReply(*session, PushBulkValues(*session, bulk));
   ASSERT_NE(reply, nullptr);
   EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), static_cast<uint32_t>(ERR_RESOURCE_BUSY));
   EXPECT_FALSE(reply->isFieldExist(VID_STATUS));
   reply = finalReply(*session, PushCachedValue(*session, bulk.elements[0]));
   ASSERT_NE(reply, nullptr);
   EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), static_cast<uint32_t>(ERR_RESOURCE_BUSY));
   EXPECT_EQ(lastValueTime(AGENT_ITEM), 0);

   UnlockDBWriterForHousekeeper();
   EXPECT_TRUE(WaitUntil([] { return GetIDataWriterQueueSize() < 750; }, 10000));
   reply = finalReply(*session, PushBulkValues(*session, bulk));
   ASSERT_NE(reply, nullptr);
   EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), static_cast<uint32_t>(ERR_SUCCESS));
   EXPECT_EQ(lastValueTime(AGENT_ITEM), BASE_MS + 1000);
   StopDBWriter();
   ClearServerFlag(AF_SINGLE_TABLE_PERF_DATA | AF_DBWRITER_HK_INTERLOCK);
   ConfigDelete(L"DBWriter.MaxQueueSize");
   ConfigDelete(L"DBWriter.MaxRecordsPerTransaction");
}
