// Hooks of one kind from one agent run one at a time in arrival order, while
// hooks of another kind from the same agent go on beside them.
#include "agent-test-fixture.h"

#include <ovcp-codes.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

namespace
{
// Records entering and leaving onTrap and onSyslogMessage; onTrap waits
// while held.
class HoldingConnection : public AgentConnection
{
   std::mutex m_lock;
   std::condition_variable m_changed;
   std::vector<std::string> m_events;
   bool m_trapsHeld = false;

   void record(const std::string &event)
   {
      m_events.push_back(event);
      m_changed.notify_all();
   }

 public:
   using AgentConnection::AgentConnection;

   void holdTraps(bool hold)
   {
      std::lock_guard<std::mutex> lock(m_lock);
      m_trapsHeld = hold;
      m_changed.notify_all();
   }

   bool waitForEvent(const std::string &event, uint32_t timeoutMs = 3000)
   {
      std::unique_lock<std::mutex> lock(m_lock);
      return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                [&] { return std::find(m_events.begin(), m_events.end(), event) != m_events.end(); });
   }

   std::vector<std::string> events()
   {
      std::lock_guard<std::mutex> lock(m_lock);
      return m_events;
   }

 protected:
   void onTrap(OVCPMessage *msg) override
   {
      std::unique_lock<std::mutex> lock(m_lock);
      std::string id = std::to_string(msg->getId());
      record("trap " + id);
      m_changed.wait(lock, [&] { return !m_trapsHeld; });
      record("trap " + id + " end");
   }

   void onSyslogMessage(const OVCPMessage &msg) override
   {
      std::lock_guard<std::mutex> lock(m_lock);
      record("syslog " + std::to_string(msg.getId()));
   }
};
} // namespace

TEST_F(AgentLinkTest, HooksOfOneKindWaitForEachOtherButNotForOtherKinds)
{
   startAgent();
   auto connection = connectToAgent<HoldingConnection>();
   ASSERT_TRUE(connection->isConnected());
   std::shared_ptr<TestAgentSession> session = agent.lastSession();

   connection->holdTraps(true);
   std::string first = std::to_string(session->push(CMD_TRAP));
   std::string second = std::to_string(session->push(CMD_TRAP));
   std::string syslog = std::to_string(session->push(CMD_SYSLOG_RECORDS));
   ASSERT_TRUE(connection->waitForEvent("trap " + first));
   EXPECT_TRUE(connection->waitForEvent("syslog " + syslog)) << "a syslog record waited for a trap";
   EXPECT_FALSE(connection->waitForEvent("trap " + second, 200)) << "the second trap started before the first ended";

   connection->holdTraps(false);
   ASSERT_TRUE(connection->waitForEvent("trap " + second + " end"));
   std::vector<std::string> traps;
   for (const std::string &event : connection->events())
      if (event.rfind("trap", 0) == 0)
         traps.push_back(event);
   EXPECT_EQ(traps, (std::vector<std::string>{"trap " + first, "trap " + first + " end", "trap " + second, "trap " + second + " end"}));
}
