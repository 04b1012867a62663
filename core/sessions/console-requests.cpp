// The server console a client opens over its session: open, close and one
// command at a time, its output sent to the client before the reply.
#include "ovcore-security-system-rights.h"
#include "ovcore-sessions-client-console.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>
#include <ovthread.h>

#include <atomic>

// The interpreter's result that ends the remote console, and the one that
// asks for the server's shutdown.
#define CONSOLE_CLOSE_SESSION 1
#define CONSOLE_SHUTDOWN 2

static std::atomic<int (*)(const wchar_t *, ServerConsole *)> s_interpreter{nullptr};
static std::atomic<void (*)()> s_shutdown{nullptr};

void SetRemoteConsoleHandlers(int (*interpreter)(const wchar_t *command, ServerConsole *console), void (*shutdown)())
{
   s_interpreter = interpreter;
   s_shutdown = shutdown;
}

void ClientSession::openConsole(const OVCPMessage &request)
{
   if (!hasSystemAccessRights(SYSTEM_ACCESS_SERVER_CONSOLE))
   {
      sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   {
      LockGuard guard(m_consoleLock);
      if (m_console == nullptr)
      {
         m_console = std::make_shared<ClientSessionConsole>(this, CMD_ADM_MESSAGE);
         setFlag(CS_FLAG_CONSOLE_OPEN);
      }
   }
   sendResult(request.getId(), RCC_SUCCESS);
}

void ClientSession::closeConsole(const OVCPMessage &request)
{
   if (!hasSystemAccessRights(SYSTEM_ACCESS_SERVER_CONSOLE))
   {
      sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   std::shared_ptr<ClientSessionConsole> console;
   {
      LockGuard guard(m_consoleLock);
      console.swap(m_console);
      clearFlag(CS_FLAG_CONSOLE_OPEN);
   }
   sendResult(request.getId(), (console != nullptr) ? RCC_SUCCESS : RCC_OUT_OF_STATE_REQUEST);
}

// The console's lines are posted; the reply is posted after them so that it
// cannot overtake them.
void ClientSession::processConsoleCommand(const OVCPMessage &request)
{
   std::shared_ptr<ClientSessionConsole> console;
   {
      LockGuard guard(m_consoleLock);
      console = m_console;
   }
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   if (!hasSystemAccessRights(SYSTEM_ACCESS_SERVER_CONSOLE) || (console == nullptr))
   {
      reply.setField(VID_RCC, static_cast<uint32_t>(RCC_ACCESS_DENIED));
      sendMessage(reply);
      return;
   }

   wchar_t command[256];
   request.getFieldAsString(VID_COMMAND, command, 256);
   auto interpreter = s_interpreter.load();
   int result = (interpreter != nullptr) ? interpreter(command, console.get()) : 0;
   if (result == CONSOLE_CLOSE_SESSION)
      reply.setEndOfSequence();
   else if (result == CONSOLE_SHUTDOWN)
   {
      auto shutdown = s_shutdown.load();
      if (shutdown != nullptr)
         ThreadCreate([shutdown] { shutdown(); });
   }
   reply.setField(VID_RCC, static_cast<uint32_t>(RCC_SUCCESS));
   postMessage(reply);
}
