// Subagents (".ovs" libraries) loaded into the test agent as a real agent
// loads them: each is registered through OvSubAgentRegister and started
// with the agent configuration given as INI text; metric, list and table
// requests whose names a subagent declares go to its handlers, and every
// other request is offered to its command handler before the test agent's
// own handlers. Requests run on a thread of their own, so a subagent may
// ask the server something (an SSH key) and wait for the answer that the
// session's reading thread delivers. Values the subagents push go to the
// server over the agent's last session and into a push log for the tests.
//
// One set of subagents is active per process at a time (a library's state
// is per process); loading a second set while one is active fails.
// Unloading takes no more requests and waits for those being served, so no
// request thread runs in a subagent that is shut down or unloaded under it.
//
// Thread-safety: pushes(), waitForPush, beginServing and endServing may be
// called from any thread; load and unload from the test's own.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class OVCPMessage;
class TestAgent;
class TestAgentSession;
struct SubagentDescriptor;

struct TestAgentPush
{
   std::wstring name;
   std::wstring value;
};

class TestAgentSubagents
{
   struct Loaded
   {
      void *library;
      SubagentDescriptor *descriptor;
   };

   TestAgent &m_agent;
   std::vector<Loaded> m_loaded;
   std::mutex m_pushLock;
   std::condition_variable m_pushed;
   std::vector<TestAgentPush> m_pushes;
   std::set<uint16_t> m_takenOver;
   std::mutex m_servingLock;
   std::condition_variable m_servingEnded;
   int m_serving = 0; // requests taken and not yet answered

   void recordPush(const wchar_t *name, const wchar_t *value);

 public:
   explicit TestAgentSubagents(TestAgent &agent) : m_agent(agent) {}
   ~TestAgentSubagents() { unload(); }
   TestAgentSubagents(const TestAgentSubagents &) = delete;
   TestAgentSubagents &operator=(const TestAgentSubagents &) = delete;

   // Loads the files in order; false with *error at the first that cannot
   // be loaded, registered or started (those loaded before stay).
   bool load(const std::vector<std::string> &files, const std::string &configIni, std::string *error);
   // Shuts every subagent down and unloads it, in reverse order.
   void unload();

   // Commands of these codes go to the subagents' command handlers even
   // though the test agent answers them itself (its canned devices).
   void takeOver(std::set<uint16_t> codes) { m_takenOver = std::move(codes); }
   bool takesOver(uint16_t code) const { return m_takenOver.count(code) != 0; }

   const std::vector<Loaded> &loaded() const { return m_loaded; }
   TestAgent &agent() { return m_agent; }

   // Brackets a request served by the subagents; unload waits for the end.
   void beginServing();
   void endServing();

   std::vector<TestAgentPush> pushes();
   // Waits until a push satisfies the predicate; false on time-out.
   bool waitForPush(const std::function<bool(const TestAgentPush &)> &predicate, uint32_t timeoutMs);
};

// Takes the request when a subagent active on the session's agent may serve
// it (msg is then empty); false leaves it to the test agent's own handlers.
// builtIn: the test agent has a handler of its own for the code, which
// keeps the request unless the code was taken over.
bool TestAgentSubagentsTake(TestAgentSession &session, std::unique_ptr<OVCPMessage> &msg, bool builtIn);
