// The server core's client sessions as a target of the session benchmark:
// the session manager and the client listener on a port of the system's
// choosing, in this process, on a SQLite database of their own (or the
// bench database given), with a module that answers the benchmark's request
// code. Keep-alives are answered by the session core itself; pushes go
// through the notification service every subsystem uses.
#include "bench-target.h"

#include "bench-core-database.h"

#include <ovcore-kernel-config.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-kernel-modules.h>
#include <ovcore-kernel-server-key.h>
#include <ovcore-sessions.h>
#include <ovcp-crypto.h>
#include <ovrcc.h>
#include <ovshutdown.h>
#include <ovsrvflags.h>

#include <chrono>
#include <thread>

namespace
{
// Sessions the benchmark opens at most (two swarms, a slow reader) with room.
constexpr int32_t MAX_SESSIONS = 4096;

constexpr int SERVER_KEY_BITS = 2048;
constexpr int ADMIT_CHECKS = 200;
constexpr int ADMIT_CHECK_INTERVAL_MS = 50;

uint16_t s_moduleCode = 0;

int AnswerModuleCode(uint16_t command, OVCPMessage *request, ClientSession *session)
{
   if (command != s_moduleCode)
      return -1;
   session->sendResult(request->getId(), RCC_SUCCESS);
   return 0;
}

class SessionServerTarget : public BenchTarget
{
 public:
   ~SessionServerTarget() override
   {
      InitiateProcessShutdown();
      if (m_listener != INVALID_THREAD_HANDLE)
         ThreadJoin(m_listener);
   }

   bool start(const BenchDatabase &db)
   {
      if (!StartCoreDatabase(db))
         return false;
      g_maxClientSessions = MAX_SESSIONS;
      ConfigWriteInt(L"Client.ListenerPort", 0, true);
      // Every client of a benchmark comes from 127.0.0.1, many of them before
      // any has logged in: the share of one address would refuse most.
      ConfigWriteInt(L"Client.MaxPreLoginSessionsPerAddress", 0, true);
      // The server loads its key at start-up; the key exchange answers with it.
      g_serverKey = RSAGenerateKey(SERVER_KEY_BITS);
      if (g_serverKey == nullptr)
         return false;
      InitClientSessionManager();
      // The listener accepts clients once the server has started; nothing
      // else of the server runs here.
      SetServerFlag(AF_SERVER_INITIALIZED);
      m_listener = StartClientListener();
      for (int i = 0; (i < 100) && (GetClientListenerPort() == 0); i++)
         std::this_thread::sleep_for(std::chrono::milliseconds(50));
      return GetClientListenerPort() != 0;
   }

   const char *name() const override { return "client sessions"; }
   uint16_t port() const override { return GetClientListenerPort(); }

   // Logins are not built yet, and the dispatcher's authentication gate
   // drops every request of a session that has not logged in: the sessions
   // are marked logged in, as a login would leave them. The listener
   // registers a session a little after its client's connect returned, and
   // the sessions of an earlier swarm may still be ending, so only the
   // sessions marked here count.
   bool admit(int sessions) override
   {
      int marked = 0;
      for (int i = 0; (i < ADMIT_CHECKS) && (marked < sessions); i++)
      {
         if (i > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(ADMIT_CHECK_INTERVAL_MS));
         EnumerateClientSessions(
             [&marked](ClientSession *session)
             {
                if (session->isAuthenticated())
                   return;
                session->setFlag(CS_FLAG_AUTHENTICATED);
                marked++;
             });
      }
      return marked >= sessions;
   }

   void push(const OVCPMessage &msg) override { NotifyClientSessions(msg, nullptr); }

 private:
   THREAD m_listener = INVALID_THREAD_HANDLE;
};
} // namespace

std::unique_ptr<BenchTarget> StartSessionServerTarget(uint16_t moduleCode, const BenchDatabase &db)
{
   s_moduleCode = moduleCode;
   g_moduleList.addPlaceholder()->pfClientCommandHandler = AnswerModuleCode;
   auto target = std::make_unique<SessionServerTarget>();
   return target->start(db) ? std::move(target) : nullptr;
}

std::unique_ptr<BenchTarget> StartSessionServerTarget(uint16_t moduleCode)
{
   return StartSessionServerTarget(moduleCode, SQLiteDatabase(SQLiteFile("sessions.db")));
}
