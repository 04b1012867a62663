// Streamed ad-hoc script runs: the execution's run thread, which waits for
// the client, runs the script and ends the session; the connection's
// reader, which takes stop requests; the two registries, by identifier and
// by one-time token; and the upgrade of the output route.
#include "script-execution.h"
#include "script-results.h"
#include "scripts.h"

#include <ovlog.h>
#include <ovthread.h>

#include <microhttpd.h>

#include <sys/socket.h>

#define DEBUG_TAG L"restapi.script"

namespace
{
// The client is to connect within this time of the answer that gave it the token.
constexpr uint32_t CLIENT_CONNECTION_WAIT = 30000;

std::atomic<uint32_t> s_nextExecutionId{1};

Mutex s_executionsLock;
std::map<uint32_t, std::shared_ptr<ScriptExecution>> s_executions;

// Tokens wait for their client here; the run thread, not the periodic
// clean-ups, removes those never used.
WebSocketSessionRegistry s_scriptOutputSessions(DEBUG_TAG, L"Script output", WebSocketSessionRegistry::CONNECTION_MAX_AGE);

// The registry's entry for an execution's token: handing the connection
// over to the execution ends it, and so does the token's removal.
class ScriptOutputTicket : public WebSocketSession
{
 public:
   explicit ScriptOutputTicket(std::shared_ptr<ScriptExecution> execution) : m_execution(std::move(execution)) {}
   ~ScriptOutputTicket() override
   {
      if (m_execution != nullptr)
         m_execution->abandon();
   }

   void attach(SOCKET socket, MHD_UpgradeResponseHandle *handle) override
   {
      std::shared_ptr<ScriptExecution> execution = std::move(m_execution);
      delete this;
      execution->connect(socket, handle);
   }

 private:
   std::shared_ptr<ScriptExecution> m_execution;
};

void Unregister(uint32_t id)
{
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
    : m_id(s_nextExecutionId.fetch_add(1)), m_userId(userId), m_resultAsMap(resultAsMap), m_connected(true)
{
}

ScriptExecution::~ScriptExecution()
{
   if (m_vm == nullptr)
      return;
   for (OVSL_Value *argument : m_arguments)
      m_vm->releaseValue(argument);
   delete m_vm;
}

uuid ScriptExecution::start(OVSL_VM *vm, std::vector<OVSL_Value *> arguments)
{
   m_vm = vm;
   m_arguments = std::move(arguments);
   std::shared_ptr<ScriptExecution> self = shared_from_this();
   s_executionsLock.lock();
   s_executions[m_id] = self;
   s_executionsLock.unlock();
   m_token = s_scriptOutputSessions.add(std::make_unique<ScriptOutputTicket>(self), time(nullptr));
   if (ThreadCreate([self] { self->run(); }))
      return m_token;
   std::unique_ptr<WebSocketSession> ticket;
   s_scriptOutputSessions.take(m_token, time(nullptr), &ticket);
   Unregister(m_id);
   return uuid();
}

void ScriptExecution::connect(SOCKET socket, MHD_UpgradeResponseHandle *handle)
{
   m_sendLock.lock();
   m_socket = socket;
   m_handle = handle;
   m_sendLock.unlock();
   m_connected.set();
   ovlog_debug_tag(DEBUG_TAG, 4, L"Script output WebSocket connection established for execution %u", m_id);
   std::shared_ptr<ScriptExecution> self = shared_from_this();
   if (ThreadCreate([self] { self->read(); }))
      return;
   // Without a reader nobody would ever close the connection.
   m_sendLock.lock();
   m_disconnected = true;
   m_sendLock.unlock();
   MHD_upgrade_action(handle, MHD_UPGRADE_ACTION_CLOSE);
   stop();
}

void ScriptExecution::abandon()
{
   m_connected.set();
}

void ScriptExecution::sendMessage(json_t *message)
{
   char *text = json_dumps(message, 0);
   json_decref(message);
   if (text == nullptr)
      return;
   m_sendLock.lock();
   if ((m_socket != INVALID_SOCKET) && !m_closed && !m_disconnected)
      SendWebsocketFrame(m_socket, text, strlen(text));
   m_sendLock.unlock();
   free(text);
}

void ScriptExecution::sendOutput(const wchar_t *text)
{
   json_t *message = TypedMessage("output");
   json_object_set_new(message, "data", json_string_w(text));
   sendMessage(message);
}

void ScriptExecution::stop()
{
   LockGuard guard(m_vmLock);
   m_stopRequested = true;
   if (m_vm != nullptr)
      m_vm->stop();
}

void ScriptExecution::closeConnection()
{
   LockGuard guard(m_sendLock);
   if ((m_socket != INVALID_SOCKET) && !m_closed && !m_disconnected)
   {
      SendWebsocketCloseFrame(m_socket, 1000);
      shutdown(m_socket, SHUT_RDWR);
   }
   m_closed = true;
}

bool ScriptExecution::waitForClient()
{
   bool tokenRemoved = false;
   if (!m_connected.wait(CLIENT_CONNECTION_WAIT))
   {
      std::unique_ptr<WebSocketSession> ticket;
      tokenRemoved = (s_scriptOutputSessions.take(m_token, time(nullptr), &ticket) != SessionTakeResult::NotFound);
      // Otherwise the upgrade took the token meanwhile and is about to connect.
      if (!tokenRemoved)
         m_connected.wait(INFINITE);
   }
   m_sendLock.lock();
   bool connected = !tokenRemoved && (m_socket != INVALID_SOCKET);
   m_sendLock.unlock();
   if (!connected)
      ovlog_debug_tag(DEBUG_TAG, 4, L"Script execution %u cancelled: client did not connect within %d seconds", m_id,
                      static_cast<int>(CLIENT_CONNECTION_WAIT / 1000));
   return connected;
}

// True when the script ran to its end; its arguments are the VM's from here.
bool ScriptExecution::runScript()
{
   m_vmLock.lock();
   bool skipped = m_stopRequested;
   m_vmLock.unlock();
   if (skipped)
      return false;
   std::vector<OVSL_Value *> arguments = std::move(m_arguments);
   m_arguments.clear();
   return m_vm->run(static_cast<int>(arguments.size()), arguments.data());
}

void ScriptExecution::run()
{
   if (waitForClient())
   {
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
      else
      {
         m_vmLock.lock();
         bool stopped = m_stopRequested;
         m_vmLock.unlock();
         if (stopped)
         {
            sendMessage(TypedMessage("stopped"));
            outcome = L"stopped";
         }
         else
         {
            sendMessage(json_pack("{ssssso}", "type", "error", "message", "Script execution failed", "diagnostic", m_vm->getErrorJson()));
            outcome = L"failed";
         }
      }
      ovlog_debug_tag(DEBUG_TAG, 5, L"Script execution %u %ls", m_id, outcome);
      m_vmLock.lock();
      for (OVSL_Value *argument : m_arguments)
         m_vm->releaseValue(argument);
      m_arguments.clear();
      delete m_vm;
      m_vm = nullptr;
      m_vmLock.unlock();
      closeConnection();
   }
   Unregister(m_id);
}

void ScriptExecution::read()
{
   ByteStream payload(8192);
   const wchar_t *reason;
   while (true)
   {
      payload.clear();
      uint8_t frameType;
      // No limit: the run's end shuts the socket down, which ends the wait.
      if (!ReadWebsocketFrame(m_socket, &payload, &frameType, INFINITE))
      {
         reason = L"WebSocket read error or connection closed";
         break;
      }
      if (frameType == 8)
      {
         reason = L"received close frame";
         break;
      }
      if (frameType != 1)
         continue;
      json_t *message = json_loadb(reinterpret_cast<const char *>(payload.buffer()), payload.size(), 0, nullptr);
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
   ovlog_debug_tag(DEBUG_TAG, 5, L"Script execution %u: %ls", m_id, reason);
   // A run whose client has gone is stopped.
   stop();
   // The frame reader has already answered a close or a broken frame.
   m_sendLock.lock();
   m_disconnected = true;
   m_sendLock.unlock();
   MHD_upgrade_action(m_handle, MHD_UPGRADE_ACTION_CLOSE);
   ovlog_debug_tag(DEBUG_TAG, 5, L"Script execution %u: WebSocket connection closed", m_id);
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

void WS_ScriptOutputConnect(void *context, MHD_Connection *, void *, const char *, size_t, int socket, MHD_UpgradeResponseHandle *handle)
{
   s_scriptOutputSessions.connect(static_cast<Context *>(context), socket, handle);
}
