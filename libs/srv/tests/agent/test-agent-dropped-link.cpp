// The metric "Test.DropsFirstLink": the agent's first session drops the
// link instead of answering, as an agent restarting under a read would;
// any later session answers "answered after reconnect".
#include "test-agent.h"

#include <ovsrv-agent-errors.h>

static uint32_t TestAgentDropsFirstLink(TestAgentSession &session, const std::wstring &, std::wstring *value)
{
   std::vector<std::shared_ptr<TestAgentSession>> sessions = session.agent().sessions();
   if (!sessions.empty() && (sessions.front().get() == &session))
   {
      session.close();
      return ERR_CONNECTION_BROKEN;
   }
   *value = L"answered after reconnect";
   return ERR_SUCCESS;
}

static TestAgentMetricFamilyRegistration s_droppedLinkFamily(L"Test.DropsFirstLink", TestAgentMetricFamily{TestAgentDropsFirstLink, nullptr});
