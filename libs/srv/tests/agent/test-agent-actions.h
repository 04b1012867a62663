// The actions the test agent runs for CMD_ACTION, found by name. A file adds
// its own with a static TestAgentActionRegistration, as handlers do.
//
// An action runs on a thread of its session once the request is accepted,
// and writes its output piece by piece: when the server asked for output,
// each piece reaches it as one CMD_COMMAND_OUTPUT with the request's id, and
// the code the action returns ends the sequence (MF_END_OF_SEQUENCE, VID_RCC).
// Without output the code is the reply to the request itself. An action that
// waits must return once its session isClosed().
#pragma once

#include "test-agent.h"

#include <ovstrlist.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

class TestAgentActionOutput
{
   TestAgentSession &m_session;
   uint32_t m_requestId;
   bool m_wanted;

 public:
   TestAgentActionOutput(TestAgentSession &session, uint32_t requestId, bool wanted)
      : m_session(session), m_requestId(requestId), m_wanted(wanted)
   {
   }

   // One piece of UTF-8 text; dropped when the server wants no output.
   void write(const std::string &text);
};

typedef std::function<uint32_t(TestAgentSession &session, const StringList &args, TestAgentActionOutput &output)> TestAgentAction;

struct TestAgentActionRegistration
{
   TestAgentActionRegistration(const wchar_t *name, TestAgentAction action);
};

// The messages "SMS.Send" took so far (recipient, then text), oldest first,
// of every test agent of the process. The option "sms" "absent" answers as
// an agent without the action, "hang" runs until the connection goes.
std::vector<std::pair<std::wstring, std::wstring>> TestAgentSentSms();
