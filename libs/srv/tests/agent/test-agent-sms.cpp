// The test agent's "SMS.Send" action: each message kept in the order its arguments came,
// or, by the option "sms", the answer of an agent without the action or an action that
// never ends.
#include "test-agent-actions.h"

#include <ovsrv-agent-errors.h>

#include <chrono>
#include <mutex>
#include <thread>

namespace
{
std::mutex s_lock;
std::vector<std::pair<std::wstring, std::wstring>> s_sent;

uint32_t TestAgentSendSms(TestAgentSession &session, const StringList &args, TestAgentActionOutput &)
{
   std::string behaviour = session.agent().config().option("sms");
   if (behaviour == "absent")
      return ERR_UNKNOWN_METRIC;
   if (behaviour == "hang")
   {
      while (!session.isClosed())
         std::this_thread::sleep_for(std::chrono::milliseconds(20));
      return ERR_SUCCESS;
   }
   if (args.size() != 2)
      return ERR_BAD_ARGUMENTS;
   std::lock_guard<std::mutex> guard(s_lock);
   s_sent.emplace_back(args.get(0), args.get(1));
   return ERR_SUCCESS;
}
TestAgentActionRegistration s_smsAction(L"SMS.Send", TestAgentSendSms);
} // namespace

std::vector<std::pair<std::wstring, std::wstring>> TestAgentSentSms()
{
   std::lock_guard<std::mutex> guard(s_lock);
   return s_sent;
}
