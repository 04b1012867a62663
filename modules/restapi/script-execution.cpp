// Streamed ad-hoc script runs: the execution's run thread, which waits for
// the client, runs the script and ends the session; the stop requests the
// client sends; and the registry of executions by identifier.
#include "script-execution.h"
#include "script-results.h"
#include "websocket-sessions.h"

#include <ovlog.h>
#include <ovthread.h>

#include <atomic>
#include <cstring>
#include <map>

#define DEBUG_TAG L"restapi.script"

namespace
{
std::atomic<uint32_t> s_nextExecutionId{1};

Mutex s_executionsLock;
std::map<uint32_t, std::shared_ptr<ScriptExecution>> s_executions;

void Register(const std::shared_ptr<ScriptExecution> &execution)
{
   LockGuard guard(s_executionsLock);
   s_executions[execution->getId()] = execution;
}

void Unregister(uint32_t id)
{
   // The last reference may go here: out of the lock.
   std::shared_ptr<ScriptExecution> execution;
   s_executionsLock.lock();
   auto it = s_executions.find(id);
   if (it != s_executions.end())
   {
      execution = std::move(it->second);
      s_executions.erase(it);
   }
   s_executionsLock.unlock();
}

json_t *TypedMessage(const char *type)
{
   return json_pack("{ss}", "type", type);
}
} // namespace

std::shared_ptr<ScriptExecution> FindScriptExecution(uint32_t id)
{
   LockGuard guard(s_executionsLock);
   auto it = s_executions.find(id);
   return (it != s_executions.end()) ? it->second : nullptr;
}

ScriptExecution::ScriptExecution(uint32_t userId, bool resultAsMap)
    : OutputWebSocketSession(DEBUG_TAG, L"Script output"), m_id(s_nextExecutionId.fetch_add(1)), m_userId(userId),
      m_resultAsMap(resultAsMap)
{
}

ScriptExecution::~ScriptExecution()
{
   destroyVM();
}

uuid ScriptExecution::start(OVSL_VM *vm, std::vector<OVSL_Value *> arguments)
{
   m_vm = vm;
   m_arguments = std::move(arguments);
   auto self = std::static_pointer_cast<ScriptExecution>(shared_from_this());
   Register(self);
   uuid token = enter(self, g_scriptOutputSessions);
   if (ThreadCreate([self] { self->run(); }))
      return token;
   std::unique_ptr<WebSocketSession> pending;
   g_scriptOutputSessions.take(token, WebSocketTokensNow(), &pending);
   Unregister(m_id);
   return uuid();
}

void ScriptExecution::stop()
{
   LockGuard guard(m_vmLock);
   m_stopRequested = true;
   if (m_vm != nullptr)
      m_vm->stop();
}

bool ScriptExecution::isStopRequested()
{
   LockGuard guard(m_vmLock);
   return m_stopRequested;
}

// The arguments a run did not take over go with the VM.
void ScriptExecution::destroyVM()
{
   LockGuard guard(m_vmLock);
   if (m_vm == nullptr)
      return;
   for (OVSL_Value *argument : m_arguments)
      m_vm->releaseValue(argument);
   m_arguments.clear();
   delete m_vm;
   m_vm = nullptr;
}

void ScriptExecution::onTextMessage(const char *text, size_t length)
{
   json_t *message = json_loadb(text, length, 0, nullptr);
   const char *type = json_string_value(json_object_get(message, "type"));
   if ((type != nullptr) && !strcmp(type, "stop"))
   {
      ovlog_debug_tag(DEBUG_TAG, 5, L"Script execution %u: stop requested by client", m_id);
      stop();
   }
   else
   {
      sendMessage(json_pack("{ssss}", "type", "error", "message", "Invalid message"));
   }
   json_decref(message);
}

void ScriptExecution::onClientGone()
{
   stop();
}

// True when the script ran to its end; the VM holds its arguments from here.
bool ScriptExecution::runScript()
{
   if (isStopRequested())
      return false;
   std::vector<OVSL_Value *> arguments = std::move(m_arguments);
   m_arguments.clear();
   return m_vm->run(static_cast<int>(arguments.size()), arguments.data());
}

void ScriptExecution::run()
{
   if (!waitForConnection(g_scriptOutputSessions))
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"Script execution %u cancelled: client did not connect within %d seconds", m_id,
                      static_cast<int>(CONNECTION_WAIT_MS / 1000));
      Unregister(m_id);
      return;
   }
   ovlog_debug_tag(DEBUG_TAG, 5, L"Script execution %u started", m_id);
   const wchar_t *outcome;
   if (runScript())
   {
      json_t *result = TypedMessage("result");
      json_object_set_new(result, "data", ScriptResultToJson(m_vm->getResult(), m_resultAsMap));
      sendMessage(result);
      sendMessage(TypedMessage("completed"));
      outcome = L"completed";
   }
   else if (isStopRequested())
   {
      sendMessage(TypedMessage("stopped"));
      outcome = L"stopped";
   }
   else
   {
      sendMessage(json_pack("{ssssso}", "type", "error", "message", "Script execution failed", "diagnostic", m_vm->getErrorJson()));
      outcome = L"failed";
   }
   ovlog_debug_tag(DEBUG_TAG, 5, L"Script execution %u %ls", m_id, outcome);
   destroyVM();
   closeConnection();
   Unregister(m_id);
}

void OVSL_ScriptExecutionEnv::print(const wchar_t *text)
{
   m_execution->sendOutput(text);
}

void OVSL_ScriptExecutionEnv::trace(int level, const wchar_t *text)
{
   m_execution->sendOutput((String(text) + L"\n").cstr());
   OVSL_ServerEnv::trace(level, text);
}
