// The test agent's CMD_ACTION: the action registry and the streaming of an
// action's output.
#include "test-agent-actions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovsrv-agent-errors.h>

#include <map>

static std::map<std::wstring, TestAgentAction> &TestAgentActions()
{
   static std::map<std::wstring, TestAgentAction> actions;
   return actions;
}

TestAgentActionRegistration::TestAgentActionRegistration(const wchar_t *name, TestAgentAction action)
{
   TestAgentActions()[name] = std::move(action);
}

void TestAgentActionOutput::write(const std::string &text)
{
   if (!m_wanted)
      return;
   OVCPMessage msg(CMD_COMMAND_OUTPUT, m_requestId);
   msg.setFieldFromUtf8String(VID_MESSAGE, text.c_str());
   m_session.sendMessage(&msg);
}

static void TestAgentEndActionOutput(TestAgentSession &session, uint32_t requestId, uint32_t rcc)
{
   OVCPMessage msg(CMD_COMMAND_OUTPUT, requestId);
   msg.setEndOfSequence();
   msg.setField(VID_RCC, rcc);
   session.sendMessage(&msg);
}

static void TestAgentRunAction(TestAgentSession &session, OVCPMessage *request)
{
   wchar_t name[256];
   auto action = TestAgentActions().find(request->getFieldAsString(VID_ACTION_NAME, name, 256));
   if (action == TestAgentActions().end())
   {
      session.reply(*request, ERR_UNKNOWN_METRIC);
      return;
   }

   // The action may take long; the session goes on reading meanwhile.
   bool withOutput = request->getFieldAsBoolean(VID_RECEIVE_OUTPUT);
   StringList args(*request, VID_LIST_BASE, VID_NUM_ARGS);
   TestAgentAction run = action->second;
   if (withOutput)
      session.reply(*request, ERR_SUCCESS);
   session.runDetached([&session, run, args = std::move(args), requestId = request->getId(), withOutput]() {
      TestAgentActionOutput output(session, requestId, withOutput);
      uint32_t rcc = run(session, args, output);
      if (withOutput)
      {
         TestAgentEndActionOutput(session, requestId, rcc);
      }
      else
      {
         OVCPMessage reply(CMD_REQUEST_COMPLETED, requestId);
         reply.setField(VID_RCC, rcc);
         session.sendMessage(&reply);
      }
   });
}
static TestAgentHandlerRegistration s_actionHandler(CMD_ACTION, TestAgentRunAction);
