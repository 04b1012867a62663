// Events posted through the web API: the source named by identifier or
// found as the server's own node for a client on this host, the code given
// or found by name, tags and parameters as the event carries them, the
// event processed through a rule that has it written to the event log, and
// every refusal, none of which posts anything.
#include "event-server-fixture.h"

#include <ovcore-events-builder.h>
#include <ovcore-events-rule.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-insert.h>
#include <ovcore-objects.h>
#include <ovcore-security-system-rights.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
// The request bodies below spell this code out as 100500, and one test posts it by the template
// name TEST_EVENT_100500, so a change here has to be repeated in all of them.
constexpr uint32_t POSTED_EVENT = 100500;

// A node of the identifier the test names, as a stored node keeps it.
class NumberedNode : public Node
{
 public:
   // The identifier is assigned in the body, after the Node constructor has run, so that 16
   // replaces whatever the base class left there.
   NumberedNode(uint32_t objectId, const wchar_t *name) : Node(name, InetAddress::parse("10.78.0.16"), 0) { id = objectId; }
};

// Guards s_posted, which the observer fills while tests read it through postedCount and posted.
std::mutex s_postedLock;
// Grows for the whole suite and is not cleared between tests, so a test looks its event up by
// identifier or compares counts taken before and after.
std::vector<PostedEvent> s_posted;

// Processor and observer live as long as the suite, while the sending user and the rule are made
// anew for each test.
class PostingTest : public EventServerTest
{
 protected:
   // The base class comes first because templates can be defined only once the event subsystem is
   // up. The observer is in place before the processor starts, so no processed event can miss it.
   static void SetUpTestSuite()
   {
      EventServerTest::SetUpTestSuite();
      DefineEventTemplates({POSTED_EVENT}, 0);
      SetEventObserver(
          [](const PostedEvent &event)
          {
             std::lock_guard<std::mutex> lock(s_postedLock);
             s_posted.push_back(event);
          });
      s_processor = StartEventProcessor();
   }
   // The processor is told to stop and then joined before the observer is removed, so the observer
   // does not change under a running thread. The base class shuts the event subsystem down last,
   // when nothing uses it any more.
   static void TearDownTestSuite()
   {
      StopEventProcessor();
      ThreadJoin(s_processor);
      SetEventObserver(nullptr);
      EventServerTest::TearDownTestSuite();
   }

   void SetUp() override
   {
      // Static, because SetUp runs before each test but the nodes may be inserted only once: a
      // second pass would insert another node numbered 16. The check of managementNode alone
      // covers both, as they are made together.
      static std::shared_ptr<Node> managementNode, numbered;
      if (managementNode == nullptr)
      {
         managementNode = std::make_shared<Node>(L"this server", InetAddress::parse("10.78.0.1"), 0);
         NetObjInsert(managementNode, true, false);
         numbered = std::make_shared<NumberedNode>(16, L"node sixteen");
         NetObjInsert(numbered, false, false);
      }
      m_managementNode = managementNode;
      // Set for each test and not just on the first pass, because ARefusedEventIsNeverPosted
      // leaves it at 0.
      g_dwMgmtNode = managementNode->getId();
      // A user made without any system right: what lets it post is the access to send events,
      // granted on these two nodes only.
      m_sender = NewUser();
      managementNode->setUserAccess(m_sender.id, OBJECT_ACCESS_SEND_EVENTS);
      numbered->setUserAccess(m_sender.id, OBJECT_ACCESS_SEND_EVENTS);

      // The rule that has the events written to the event log, whose
      // template leaves them out of it.
      std::string rules = R"({"rules":[{"events":[)" + std::to_string(POSTED_EVENT) + R"(],"flags":)" +
                          std::to_string(RF_FORCE_LOG | RF_ALL_SEVERITIES) + "}]}";
      // Sent by a user of its own, as the sender has no right to edit the policy. Without the rule
      // loggedRow would wait in vain, so a refusal here is fatal and the test body does not run.
      ApiReply reply = Request(NewUser(SYSTEM_ACCESS_EPP), "PUT", "/v1/event-processing-policy/chains/0/rules", rules);
      ASSERT_EQ(reply.status, 200) << reply.body;
   }

   static size_t postedCount()
   {
      std::lock_guard<std::mutex> lock(s_postedLock);
      return s_posted.size();
   }
   // Gives a copy, so the caller can read it after the lock is released. An unknown identifier
   // gives a default PostedEvent, which then fails the caller's comparisons instead of stopping
   // the test here.
   static PostedEvent posted(uint64_t eventId)
   {
      std::lock_guard<std::mutex> lock(s_postedLock);
      for (const PostedEvent &event : s_posted)
         if (event.id == eventId)
            return event;
      return PostedEvent{};
   }
   // "<source> <origin> <origin timestamp> <tags>" of the event's row of
   // the event log, once the writer has stored it; "" when it never does.
   static std::wstring loggedRow(uint64_t eventId)
   {
      std::wstring query =
          L"SELECT event_source,origin,origin_timestamp,event_tags FROM event_log WHERE event_id=" + std::to_wstring(eventId);
      // 1500 rounds with a pause of 20 ms make about 30 seconds of waiting, plus the time of the
      // queries. A failed query counts as "not there yet" and is tried again.
      for (int attempt = 0; attempt < 1500; attempt++)
      {
         db_handle_t *hdb = DBConnectionPoolAcquireConnection();
         db_result_t *result = DBSelect(hdb, query.c_str());
         std::wstring row;
         if ((result != nullptr) && (DBGetNumRows(result) > 0))
            for (int column = 0; column < 4; column++)
               row += std::wstring((column > 0) ? L" " : L"") + DBGetFieldAsString(result, 0, column).cstr();
         if (result != nullptr)
            DBFreeResult(result);
         // Returned before the pause, so no pooled connection is held while waiting.
         DBConnectionPoolReleaseConnection(hdb);
         // A row that was found is not empty even if its fields are, since three separating spaces
         // are added to it.
         if (!row.empty())
            return row;
         std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      return L"";
   }
   // Checks with EXPECT because ASSERT cannot be used in a function that returns a value. A
   // refused request has no "eventId" to read, which makes the result 0.
   uint64_t post(const std::string &body)
   {
      ApiReply reply = Post(m_sender, "/v1/events", body);
      EXPECT_EQ(reply.status, 201) << body << ": " << reply.body;
      return static_cast<uint64_t>(Number(reply.json.get(), "eventId"));
   }

   static THREAD s_processor;
   std::shared_ptr<Node> m_managementNode;
   ApiUser m_sender;
};

THREAD PostingTest::s_processor = INVALID_THREAD_HANDLE;
} // namespace

// The identifier "0x10" is hexadecimal for 16, the numbered node. Of the tags "  a ", "" and "a"
// one is left: blanks are trimmed, the empty tag is dropped and the duplicate merged.
TEST_F(PostingTest, AnEventPostedByCodeReachesTheQueueWithItsTagsAndParameters)
{
   uint64_t eventId = post(R"({"objectId":"0x10","eventCode":100500,"originTimestamp":1700000000,"tags":["  a ","","a"],)"
                           R"("parameters":[{"value":5},{"name":"x","value":"y"},{"name":"ratio","value":2.5}]})");
   ASSERT_NE(eventId, 0u);
   PostedEvent event = posted(eventId);
   EXPECT_EQ(event.code, POSTED_EVENT);
   EXPECT_EQ(event.sourceObjectId, 16u);
   ASSERT_EQ(event.parameterNames.size(), 3u);
   // A parameter without a name is named by its position, counted from 1. Values arrive as text:
   // the integer 5 as "5", the real 2.5 with six decimals.
   EXPECT_STREQ(event.parameterNames[0].cstr(), L"parameter1");
   EXPECT_STREQ(event.parameterValues[0].cstr(), L"5");
   EXPECT_STREQ(event.parameterNames[1].cstr(), L"x");
   EXPECT_STREQ(event.parameterValues[1].cstr(), L"y");
   EXPECT_STREQ(event.parameterValues[2].cstr(), L"2.500000");
   EXPECT_EQ(loggedRow(eventId), L"16 2 1700000000 a") << "source, origin CLIENT, origin timestamp and the one tag";
}

TEST_F(PostingTest, AnEventPostedByNameFromThisHostComesFromTheServersOwnNode)
{
   // No objectId is given, so the source comes from the client's address. The ISO time
   // 2024-05-17T08:30:00Z is 1715934600 in Unix seconds; the expected row ends in a space because
   // the tags after it are empty.
   uint64_t eventId = post(R"({"eventName":"TEST_EVENT_100500","originTimestamp":"2024-05-17T08:30:00Z"})");
   EXPECT_EQ(posted(eventId).sourceObjectId, m_managementNode->getId());
   EXPECT_EQ(loggedRow(eventId), std::to_wstring(m_managementNode->getId()) + L" 2 1715934600 ");

   // The code may also be a string of digits, and null for an optional member counts as the member
   // left out.
   eventId = post(R"({"eventCode":"100500","originTimestamp":null,"tags":null,"parameters":null})");
   EXPECT_EQ(posted(eventId).parameterNames.size(), 0u);
}

TEST_F(PostingTest, ARefusedEventIsNeverPosted)
{
   struct Case
   {
      // Numbers sit at the edges of their ranges: 4294967296 is 2^32 and no longer fits 32 bits,
      // while 4000000000 fits and fails only because no such object exists. 2147483648 is 2^31,
      // one more than a signed 32-bit time can hold.
      std::string body;
      int status;
      const char *reason;
   } cases[] = {
       {"[1]", 400, "Invalid request document"},
       {"", 400, "Invalid request document"},
       {R"({"objectId":0,"eventCode":100500})", 400, "Invalid object identifier"},
       {R"({"objectId":-16,"eventCode":100500})", 400, "Invalid object identifier"},
       {R"({"objectId":4294967296,"eventCode":100500})", 400, "Invalid object identifier"},
       {R"({"objectId":null,"eventCode":100500})", 400, "Invalid object identifier"},
       {R"({"objectId":16.0,"eventCode":100500})", 400, "Invalid object identifier"},
       {R"({"objectId":4000000000,"eventCode":100500})", 404, "Source object not found"},
       {R"({"objectId":16,"eventCode":false})", 400, "Invalid event code or name"},
       {R"({"objectId":16,"eventCode":4294967296})", 400, "Invalid event code or name"},
       {R"({"objectId":16,"eventName":null})", 400, "Invalid event code or name"},
       {R"({"objectId":16,"eventName":""})", 400, "Invalid event code or name"},
       {R"({"objectId":16,"eventName":"NO_SUCH_EVENT"})", 400, "Invalid event code or name"},
       {R"({"objectId":16,"eventName":100500})", 400, "Invalid event name"},
       {R"({"objectId":16,"eventCode":100500,"originTimestamp":2147483648})", 400, "Invalid origin timestamp"},
       {R"({"objectId":16,"eventCode":100500,"originTimestamp":"yesterday"})", 400, "Invalid origin timestamp"},
       {R"({"objectId":16,"eventCode":100500,"originTimestamp":1.5})", 400, "Invalid origin timestamp"},
       {R"({"objectId":16,"eventCode":100500,"tags":"a"})", 400, "Tags should be provided as array of strings"},
       {R"({"objectId":16,"eventCode":100500,"tags":["a",1]})", 400, "Tags should be provided as array of strings"},
       {R"({"objectId":16,"eventCode":100500,"parameters":{}})", 400, "Parameters should be provided as array of objects"},
       {R"({"objectId":16,"eventCode":100500,"parameters":[{"name":"x"}]})", 400, "Invalid event parameter"},
       {R"({"objectId":16,"eventCode":100500,"parameters":[5]})", 400, "Invalid event parameter"},
       {R"({"objectId":16,"eventCode":100500,"parameters":[{"name":1,"value":2}]})", 400, "Invalid event parameter"},
       {R"({"objectId":16,"eventCode":100500,"parameters":[{"value":true}]})", 400, "Event parameter value should be string or number"},
       {R"({"objectId":16,"eventCode":4242})", 400, "Invalid event code"},
   };
   // Taken before the first request, since events of earlier tests may already be in the list.
   size_t before = postedCount();
   for (const Case &c : cases)
   {
      ApiReply reply = Post(m_sender, "/v1/events", c.body);
      EXPECT_EQ(reply.status, c.status) << c.body << ": " << reply.body;
      EXPECT_EQ(Reason(reply), c.reason) << c.body;
   }

   // The body is one that would be accepted from m_sender, so the 403 comes from the missing
   // access to node 16.
   ApiUser stranger = NewUser();
   EXPECT_EQ(Post(stranger, "/v1/events", R"({"objectId":16,"eventCode":100500})").status, 403);
   // With no management node set, a request without objectId has no source to fall back on. The
   // next SetUp puts the identifier back.
   g_dwMgmtNode = 0;
   ApiReply reply = Post(m_sender, "/v1/events", R"({"eventCode":100500})");
   EXPECT_EQ(reply.status, 400);
   EXPECT_EQ(Reason(reply), "Cannot find source object by client address");
   // Compared once at the end, so it covers the table, the stranger and the request without a
   // source together.
   EXPECT_EQ(postedCount(), before);
}
