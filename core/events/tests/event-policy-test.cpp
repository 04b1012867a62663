// The policy on a database made by the creation script: chains, access
// lists and rules loaded from their rows (a rule of an unknown chain
// skipped), and events run through the main chain and the chains its rules
// call, with the record of the rules that matched.
#include "core-db-environment.h"
#include "log-capture.h"
#include "netobj-test-object.h"

#include <ovcore-events-event.h>
#include <ovcore-events-policy.h>
#include <ovcore-events.h>
#include <ovcore-objects-indexes.h>

#include <ovsrvflags.h>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
constexpr uint32_t POLICY_CODE = 100300;
constexpr uint32_t POLICY_SOURCE_ID = 7001;

// Makes event 42, the number the log checks look for. Its source is the object that SetUp
// registers under POLICY_SOURCE_ID, and its code is the one CatchAll rules listen to.
std::unique_ptr<Event> MakePolicyEvent()
{
   json_t *definition = json_pack("{s:s,s:i}", "name", "POLICY_TEST", "severity", 0);
   EventTemplate t(POLICY_CODE, definition);
   json_decref(definition);
   auto event = std::make_unique<Event>();
   event->initFromTemplate(t, 42);
   event->setSource(POLICY_SOURCE_ID);
   return event;
}

// "chain:rule" for every rule execution the event recorded.
std::vector<std::string> Matched(const Event &event)
{
   // The order is that of execution, across chains, and rule numbers count from 1: "1:2" is the
   // second rule of chain 1.
   std::vector<std::string> matched;
   for (const std::unique_ptr<EventRuleExecution> &execution : event.getRuleExecutions())
      matched.push_back(std::to_string(execution->getChainId()) + ":" + std::to_string(execution->getRuleNumber()));
   return matched;
}

// Matches the test event whatever its severity. All rules are made with id 0; their numbers in the
// results come from the position they get when appended to a chain.
std::shared_ptr<EPRule> CatchAll(uint32_t flags = 0)
{
   auto rule = std::make_shared<EPRule>(0);
   rule->setFlags(RF_ALL_SEVERITIES | flags);
   rule->addEvent(POLICY_CODE);
   return rule;
}

// The rule matches like any CatchAll, so it appears in the record itself, before the rules of the
// chain it calls.
std::shared_ptr<EPRule> Calling(uint32_t chainId, uint32_t flags = 0)
{
   std::shared_ptr<EPRule> rule = CatchAll(flags);
   rule->addChainCall(chainId);
   return rule;
}

// Tests fill m_policy either in memory with addChain or from rows with loadFromDB, then run an
// event through it. The policy is a member and so new for each test, but the flags, the object
// index and the database are shared and have to be put back.
class EventPolicy : public testing::Test
{
 protected:
   void SetUp() override
   {
      g_flags |= AF_EVENT_PROCESSING_METADATA;
      g_idxObjectById.put(POLICY_SOURCE_ID, std::make_shared<TestObject>(POLICY_SOURCE_ID, L"source"));
   }
   void TearDown() override
   {
      g_idxObjectById.clear();
      g_flags &= ~AF_EVENT_PROCESSING_METADATA;
      ClearTables({L"event_policy", L"policy_event_list", L"policy_chain_acl", L"policy_chain_call_list"});
      // The main chain's row comes from the creation script and must stay: the load test expects
      // to find "Main" without inserting it.
      ExecuteSQL(L"DELETE FROM event_policy_chain WHERE chain_id<>0");
   }

   // A rule may call a chain that is added later, as the target is looked up when an event is
   // processed. Tests rely on this by adding the main chain first.
   std::shared_ptr<EventPolicyChain> addChain(uint32_t id, const wchar_t *name, std::initializer_list<std::shared_ptr<EPRule>> rules)
   {
      auto chain = std::make_shared<EventPolicyChain>(id, name, L"");
      for (const std::shared_ptr<EPRule> &rule : rules)
         chain->appendRule(rule);
      m_policy.putChain(chain);
      return chain;
   }
   std::vector<std::string> process()
   {
      std::unique_ptr<Event> event = MakePolicyEvent();
      m_policy.processEvent(event.get());
      return Matched(*event);
   }

   EventProcessingPolicy m_policy;
};
} // namespace

TEST_F(EventPolicy, EveryEventRunsThroughTheMainChainInOrder)
{
   // Rule 1 matching does not end the run; without a stop flag the later rules are tried too.
   addChain(0, L"Main", {CatchAll(), CatchAll(), CatchAll()});
   EXPECT_EQ(process(), (std::vector<std::string>{"0:1", "0:2", "0:3"}));
}

TEST_F(EventPolicy, WithoutAMainChainEventsPassWithoutAnyRule)
{
   // Processing starts at chain 0. The rule in chain 1 would match, but nothing leads to it.
   addChain(1, L"Other", {CatchAll()});
   EXPECT_TRUE(process().empty());
}

TEST_F(EventPolicy, TheStopFlagInACalledChainEndsTheEvent)
{
   // Main rule 1 enters chain 1, where rule 2 carries the flag. That ends the whole event, not
   // just the called chain: neither rule 3 there nor rule 2 of the main chain runs.
   addChain(0, L"Main", {Calling(1), CatchAll()});
   addChain(1, L"Called", {CatchAll(), CatchAll(RF_STOP_PROCESSING), CatchAll()});
   LogCapture log;
   EXPECT_EQ(process(), (std::vector<std::string>{"0:1", "1:1", "1:2"}));
   EXPECT_TRUE(log.contains(L"EPP: got \"stop processing\" flag for event 42 at rule 2 in chain \"Called\"")) << log.dump();
   EXPECT_TRUE(log.contains(L"EPP: event 42 entering chain \"Called\" (called from chain \"Main\")")) << log.dump();
}

TEST_F(EventPolicy, AfterACalledChainTheCallerGoesOnInItsOwnChain)
{
   // The called chain ends without a stop, so the main chain goes on with its rule 2. That rule
   // stops the event, and its log line must name "Main" again and not the chain just left.
   addChain(0, L"Main", {Calling(1), CatchAll(RF_STOP_PROCESSING), CatchAll()});
   addChain(1, L"Called", {CatchAll()});
   LogCapture log;
   EXPECT_EQ(process(), (std::vector<std::string>{"0:1", "1:1", "0:2"}));
   EXPECT_TRUE(log.contains(L"at rule 2 in chain \"Main\"")) << "the caller's chain name is back: " << log.dump();
}

TEST_F(EventPolicy, AChainAlreadyActiveOrUnknownIsNotEntered)
{
   // Main rule 1 enters chain 1. Rule 1 there calls the main chain and rule 2 its own chain, both
   // still active, so two calls are skipped. Back in the main chain, rule 2 calls chain 9, which
   // does not exist. The calling rules are recorded all the same.
   addChain(0, L"Main", {Calling(1), Calling(9)});
   addChain(1, L"Looping", {Calling(0), Calling(1)});
   LogCapture log;
   std::unique_ptr<Event> event = MakePolicyEvent();
   m_policy.processEvent(event.get());
   EXPECT_EQ(Matched(*event), (std::vector<std::string>{"0:1", "1:1", "1:2", "0:2"}));
   EXPECT_EQ(log.count(L"is already active, call skipped"), 2u) << log.dump();
   EXPECT_TRUE(log.contains(L"EPP: call to unknown chain [9] from rule 2 in chain \"Main\" ignored")) << log.dump();
   // Execution 1 is "1:1", the rule that called back into the main chain. The skipped call is kept
   // as its effect, with the name of the target chain.
   const std::vector<EventRuleEffect> &effects = event->getRuleExecutions()[1]->getEffects();
   ASSERT_EQ(effects.size(), 1u);
   EXPECT_STREQ(effects[0].type, "chain-call-loop");
   EXPECT_STREQ(effects[0].info.cstr(), L"Main");
}

TEST_F(EventPolicy, TheEventDocumentCarriesTheMatchedRulesInBothForms)
{
   addChain(0, L"Main", {Calling(1)});
   addChain(1, L"Called", {CatchAll()});
   std::unique_ptr<Event> event = MakePolicyEvent();
   m_policy.processEvent(event.get());
   // The document exists as a JSON tree and as text written directly. Both must agree to the
   // character, so the tree is dumped in compact form for the comparison.
   json_t *json = event->toJson();
   char *dumped = json_dumps(json, JSON_COMPACT);
   EXPECT_EQ(event->toJsonText(), std::string(dumped));
   EXPECT_NE(std::string(dumped).find(R"("effects":[{"type":"chain-call","info":"Called"}])"), std::string::npos) << dumped;
   // json_dumps returns a buffer the caller must free, apart from the reference held on the tree.
   free(dumped);
   json_decref(json);
}

TEST_F(EventPolicy, LoadReadsChainsAccessListsAndRulesSkippingRowsOfUnknownChains)
{
   ExecuteSQL(L"INSERT INTO event_policy_chain (chain_id,chain_guid,name,description) VALUES "
              L"(3,'1b4b3b52-3fd1-4b8e-a4f6-8d0d6a4b9a01','Side',NULL)");
   ExecuteSQL(L"INSERT INTO policy_chain_acl (chain_id,user_id,access_rights) VALUES (3,5,3)");
   // Chain 8 has no row of its own. Its access entry must neither create the chain nor make the
   // load fail.
   ExecuteSQL(L"INSERT INTO policy_chain_acl (chain_id,user_id,access_rights) VALUES (8,5,3)");
   const wchar_t *rule = L"INSERT INTO event_policy (chain_id,rule_id,rule_guid,flags,alarm_severity,alarm_timeout,alarm_timeout_event,"
                         L"incident_delay,incident_ai_depth,modification_time) VALUES (%u,%u,'%ls',%u,0,0,43,0,0,0)";
   const uint32_t flags = RF_ALL_SEVERITIES;
   ExecuteSQL(String::format(rule, 0, 0, L"5d7c0f5e-0d6e-4d3c-9c38-6c6b3c1b2a01", flags).cstr());
   ExecuteSQL(String::format(rule, 0, 1, L"5d7c0f5e-0d6e-4d3c-9c38-6c6b3c1b2a02", flags).cstr());
   // This rule belongs to chain 5, which does not exist. It is logged and left out while the two
   // rules before it load.
   ExecuteSQL(String::format(rule, 5, 0, L"5d7c0f5e-0d6e-4d3c-9c38-6c6b3c1b2a03", flags).cstr());
   // Without its event code a main chain rule would not be tied to POLICY_CODE, which the run at
   // the end of the test sends.
   for (uint32_t ruleId : {0u, 1u})
      ExecuteSQL(
          String::format(L"INSERT INTO policy_event_list (chain_id,rule_id,event_code) VALUES (0,%u,%u)", ruleId, POLICY_CODE).cstr());
   ExecuteSQL(L"INSERT INTO policy_chain_call_list (chain_id,rule_id,target_chain_id,sequence_number) VALUES (0,1,3,0)");

   LogCapture log;
   ASSERT_TRUE(m_policy.loadFromDB());
   EXPECT_TRUE(log.contains(L"EPP rule 0 references unknown chain 5")) << log.dump();
   // findChain hands out plain pointers into the policy, so the lock is held for as long as main
   // and side are used.
   m_policy.readLock();
   EventPolicyChain *main = m_policy.findChain(0);
   EventPolicyChain *side = m_policy.findChain(3);
   ASSERT_NE(main, nullptr);
   ASSERT_NE(side, nullptr);
   EXPECT_STREQ(main->getName(), L"Main");
   EXPECT_EQ(main->getRules().size(), 2);
   EXPECT_TRUE(side->getRules().isEmpty());
   EXPECT_EQ(side->getUserRights(5), 3u);
   EXPECT_EQ(m_policy.findChain(8), nullptr);
   EXPECT_EQ(m_policy.countChainCallers(3), 1u);
   // The INSERT gives no version, and the loaded rule still has version 1.
   EXPECT_EQ(main->getRules().get(1)->getVersion(), 1u);
   m_policy.unlock();
   EXPECT_EQ(m_policy.findChainIdByGuid(uuid::parse(L"1b4b3b52-3fd1-4b8e-a4f6-8d0d6a4b9a01")), 3u);
   // An unknown GUID cannot be answered with 0, as that is the main chain's id.
   EXPECT_EQ(m_policy.findChainIdByGuid(uuid::generate()), 0xFFFFFFFFu);
   EXPECT_STREQ(m_policy.getChainName(3).cstr(), L"Side");
   EXPECT_STREQ(m_policy.getChainName(4).cstr(), L"");
   // Main rule 2 calls chain 3, which has no rules, so the call adds nothing to the record.
   EXPECT_EQ(process(), (std::vector<std::string>{"0:1", "0:2"}));
}

TEST_F(EventPolicy, ALoadThatCannotReadItsTablesFails)
{
   ExecuteSQL(L"ALTER TABLE policy_event_list RENAME TO policy_event_list_away");
   // One rule is present, so that there is an event list to be read for it.
   ExecuteSQL(L"INSERT INTO event_policy (chain_id,rule_id,rule_guid,flags,alarm_severity,alarm_timeout,alarm_timeout_event,incident_delay,"
              L"incident_ai_depth,modification_time) VALUES (0,0,'5d7c0f5e-0d6e-4d3c-9c38-6c6b3c1b2a04',0,0,0,43,0,0,0)");
   // The result is kept and checked after the table has its name back. TearDown clears that table
   // and other tests use it, so the renaming must be undone whatever the load returned.
   bool loaded = m_policy.loadFromDB();
   ExecuteSQL(L"ALTER TABLE policy_event_list_away RENAME TO policy_event_list");
   EXPECT_FALSE(loaded);
}

namespace
{
// Whether the thread sleeps (in this test: waits on the lock), read from
// its task state, so the test orders the threads without timed waits.
bool IsSleeping(pid_t tid)
{
   // A thread that is gone has no such file; the text is then empty and the answer is false.
   std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
   std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
   // The state letter follows the thread name, which stands in parentheses and may itself contain
   // some, hence the search for the last one. In "71 (test) S" it is at index 8 and the state at
   // 10.
   size_t end = text.rfind(')');
   return (end != std::string::npos) && (end + 2 < text.size()) && (text[end + 2] == 'S');
}

// A thread that got the lock at once does not sleep: it is done instead.
void WaitUntilSleepingOrDone(const std::atomic<pid_t> &tid, const std::atomic<bool> &done)
{
   // A tid of 0 means the thread has not started its work yet. Checking done as well keeps the
   // loop from running forever when the thread got the lock and finished.
   while (!done && ((tid == 0) || !IsSleeping(tid)))
      std::this_thread::yield();
}
} // namespace

// The main thread holds a read lock while first a writer and then a reader queue up. If the reader
// could join the lock already held, it would finish ahead of the writer and the noted order would
// show it.
TEST(EventPolicyLockTest, AWaitingWriterGoesBeforeReadersThatComeAfterIt)
{
   EventPolicyLock lock;
   std::vector<std::string> order;
   std::mutex orderMutex;
   auto note = [&](const char *who)
   {
      std::lock_guard<std::mutex> guard(orderMutex);
      order.push_back(who);
   };
   std::atomic<pid_t> writerTid{0}, readerTid{0};
   std::atomic<bool> writerDone{false}, readerDone{false};
   lock.readLock();
   std::thread writer(
       [&]
       {
          // Stored before asking for the lock, since the thread cannot publish its id once it
          // waits.
          writerTid = static_cast<pid_t>(syscall(SYS_gettid));
          lock.writeLock();
          // Noted while the lock is held, so that the order of notes is the order in which the
          // lock was given.
          note("writer");
          lock.unlock();
          writerDone = true;
       });
   // The reader may start only once the writer waits; otherwise the reader could rightly get the
   // lock first.
   WaitUntilSleepingOrDone(writerTid, writerDone);
   std::thread reader(
       [&]
       {
          readerTid = static_cast<pid_t>(syscall(SYS_gettid));
          lock.readLock();
          note("reader");
          lock.unlock();
          readerDone = true;
       });
   WaitUntilSleepingOrDone(readerTid, readerDone);
   // Noted before unlocking: afterwards the writer may run at once and put its note first.
   note("first reader leaves");
   lock.unlock();
   writer.join();
   reader.join();
   EXPECT_EQ(order, (std::vector<std::string>{"first reader leaves", "writer", "reader"}));
}

// Four readers take the lock 20000 times each and two writers 1000 times each. The counters go up
// after locking and down before unlocking, so they show who is inside at that moment. A forbidden
// meeting is counted and checked once after all threads have joined.
TEST(EventPolicyLockTest, ReadersAndWritersNeverOverlapUnderContention)
{
   EventPolicyLock lock;
   std::atomic<int> readersInside{0}, writersInside{0}, overlaps{0};
   constexpr int ROUNDS = 20000;
   auto reader = [&]
   {
      for (int i = 0; i < ROUNDS; i++)
      {
         lock.readLock();
         readersInside++;
         // Other readers inside are allowed, so a reader looks for writers alone.
         if (writersInside != 0)
            overlaps++;
         readersInside--;
         lock.unlock();
      }
   };
   auto writer = [&]
   {
      for (int i = 0; i < ROUNDS / 20; i++)
      {
         lock.writeLock();
         // The increment yields the count before it, so a value other than 0 means another writer
         // was already inside.
         if ((writersInside++ != 0) || (readersInside != 0))
            overlaps++;
         writersInside--;
         lock.unlock();
      }
   };
   std::vector<std::thread> threads;
   for (int i = 0; i < 4; i++)
      threads.emplace_back(reader);
   for (int i = 0; i < 2; i++)
      threads.emplace_back(writer);
   for (std::thread &thread : threads)
      thread.join();
   EXPECT_EQ(overlaps, 0);
}
