// Object tools whose output streams to the client's WebSocket: the run is
// queued on the main thread pool, waits there for its client, then sends
// each chunk of output as it comes and ends with one completed or error
// message. The start was audited by the request; the runs write no audit
// record of their own.
#include "object-tool-runs.h"
#include "websocket-sessions.h"

#include <ovcore-config-tools-object-tools.h>
#include <ovcore-kernel-thread-pools.h>
#include <ovcore-nodes-object-tools.h>
#include <ovcore-objects-classes.h>
#include <ovcore-script-env-server.h>
#include <ovcore-script-objects-security.h>

#include <ovlog.h>
#include <ovsl-vm.h>
#include <ovsrv-agent-errors.h>
#include <ovthreadpool.h>

#include <cstring>
#include <cwchar>

namespace
{
class ToolOutputWebSocketSession : public OutputWebSocketSession
{
 public:
   ToolOutputWebSocketSession() : OutputWebSocketSession(OBJTOOLS_DEBUG_TAG, L"Tool output") {}
};

struct StreamingToolJob
{
   std::unique_ptr<ObjectToolRun> run;
   std::shared_ptr<ToolOutputWebSocketSession> session;
};

void SendAgentError(OutputWebSocketSession &session, uint32_t rcc)
{
   wchar_t text[64];
   swprintf(text, 64, L"Agent error %u", rcc);
   session.sendError(text);
}

void OnStreamingToolOutput(ActionCallbackEvent event, const void *text, void *context)
{
   if ((event == ACE_DATA) && (text != nullptr))
      static_cast<OutputWebSocketSession *>(context)->sendOutput(static_cast<const char *>(text), strlen(static_cast<const char *>(text)));
}

void StreamAgentActionTool(const ObjectToolRun &run, OutputWebSocketSession &session)
{
   if (run.object->getObjectClass() != OBJECT_NODE)
   {
      session.sendError(L"Object is not a node");
      return;
   }
   AgentActionCall call = BuildAgentActionCall(run);
   if (call.name.isEmpty())
   {
      session.sendError(L"Empty action name");
      return;
   }
   std::shared_ptr<AgentConnectionEx> connection = static_cast<Node &>(*run.object).createAgentConnection();
   if (connection == nullptr)
   {
      session.sendError(L"Cannot connect to agent");
      return;
   }
   uint32_t rcc = connection->executeCommand(call.name, call.arguments, true, OnStreamingToolOutput, &session, true);
   connection->disconnect();
   if (rcc != ERR_SUCCESS)
      SendAgentError(session, rcc);
   else
      session.sendCompleted();
}

// Each chunk of the process's output becomes a message; its end completes
// the session.
class StreamedCommandOutput : public ServerCommandOutput
{
 public:
   explicit StreamedCommandOutput(std::shared_ptr<OutputWebSocketSession> session) : m_session(std::move(session)) {}
   void onOutput(const wchar_t *text) override { m_session->sendOutput(text); }
   void onEnd(uint32_t) override { m_session->sendCompleted(); }

 private:
   std::shared_ptr<OutputWebSocketSession> m_session;
};

void StreamServerCommandTool(const ObjectToolRun &run, const std::shared_ptr<OutputWebSocketSession> &session)
{
   std::shared_ptr<ServerCommandExecutor> executor = CreateToolServerCommand(run, true, std::make_unique<StreamedCommandOutput>(session));
   if (!executor->execute())
   {
      session->sendError(L"Failed to execute server command");
      return;
   }
   executor->waitForCompletion(INFINITE);
}

// What the script prints goes to the client at once.
class OVSL_RestAPIStreamingEnv : public OVSL_ServerEnv
{
 public:
   explicit OVSL_RestAPIStreamingEnv(std::shared_ptr<OutputWebSocketSession> session) : OVSL_ServerEnv(false), m_session(std::move(session))
   {
   }
   void print(const wchar_t *text) override { m_session->sendOutput(text); }

 private:
   std::shared_ptr<OutputWebSocketSession> m_session;
};

void StreamServerScriptTool(const ObjectToolRun &run, const std::shared_ptr<OutputWebSocketSession> &session)
{
   OVSL_VM *vm;
   String scriptName;
   StringList arguments;
   ToolScriptResult prepared = CreateToolScriptVM(run, new OVSL_RestAPIStreamingEnv(session), new OVSL_UserSecurityContext(run.userId), &vm,
                                                  &scriptName, &arguments);
   if (prepared != ToolScriptResult::Ready)
   {
      session->sendError((prepared == ToolScriptResult::EmptyName) ? L"Empty script name" : L"Script not found in library");
      return;
   }
   if (RunToolScript(vm, arguments))
   {
      const wchar_t *resultText = ToolScriptResultText(vm);
      if (resultText != nullptr)
         session->sendResult(resultText);
      session->sendCompleted();
   }
   else
   {
      session->sendError(L"Script execution failed");
   }
   delete vm;
}

void StreamSshCommandTool(const ObjectToolRun &run, OutputWebSocketSession &session)
{
   std::shared_ptr<Node> node = GetParentNodeForObjectTool(run.object);
   if (node == nullptr)
   {
      session.sendError(L"SSH command not supported for this object");
      return;
   }
   std::shared_ptr<AgentConnectionEx> connection;
   StringList arguments;
   SshProxyResult proxy = ConnectToSshProxy(*node, run.expandedData(), &connection, &arguments);
   if (proxy != SshProxyResult::Connected)
   {
      session.sendError((proxy == SshProxyResult::NoProxy) ? L"SSH proxy not available" : L"Cannot connect to SSH proxy agent");
      return;
   }
   uint32_t rcc = connection->executeCommand(L"SSH.Command", arguments, true, OnStreamingToolOutput, &session, true);
   connection->disconnect();
   if (rcc != ERR_SUCCESS)
      SendAgentError(session, rcc);
   else
      session.sendCompleted();
}

void RunStreamingTool(const StreamingToolJob *job)
{
   if (!job->session->waitForConnection(g_toolOutputSessions))
   {
      ovlog_debug_tag(OBJTOOLS_DEBUG_TAG, 4, L"Tool execution cancelled: client did not connect within %d seconds",
                      static_cast<int>(OutputWebSocketSession::CONNECTION_WAIT_MS / 1000));
      return;
   }
   const ObjectToolRun &run = *job->run;
   switch (run.type)
   {
   case OBJECT_TOOL_ACTION:
      StreamAgentActionTool(run, *job->session);
      break;
   case OBJECT_TOOL_SERVER_COMMAND:
      StreamServerCommandTool(run, job->session);
      break;
   case OBJECT_TOOL_SERVER_SCRIPT:
      StreamServerScriptTool(run, job->session);
      break;
   case OBJECT_TOOL_SSH_COMMAND:
      StreamSshCommandTool(run, *job->session);
      break;
   default:
      job->session->sendError(L"Unsupported tool type");
      break;
   }
}
} // namespace

bool CanStreamObjectTool(int32_t type)
{
   return (type == OBJECT_TOOL_ACTION) || (type == OBJECT_TOOL_SERVER_COMMAND) || (type == OBJECT_TOOL_SERVER_SCRIPT) ||
          (type == OBJECT_TOOL_SSH_COMMAND);
}

uuid StartStreamingObjectTool(std::unique_ptr<ObjectToolRun> run)
{
   auto job = std::make_shared<StreamingToolJob>(StreamingToolJob{std::move(run), std::make_shared<ToolOutputWebSocketSession>()});
   uuid token = OutputWebSocketSession::enter(job->session, g_toolOutputSessions);
   ThreadPoolExecuteTask(g_mainThreadPool, [job] { RunStreamingTool(job.get()); });
   return token;
}
