// Server commands a client runs in the context of an object: the stored
// tool's command started on the server host, its output streamed back under
// the starting request's id, and the session's stop of its own commands.
#include "ovcore-config-tools-server-commands.h"
#include "ovcore-events-alarms.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-classes.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovlog.h>
#include <ovrcc.h>
#include <ovthreadpool.h>

#include <atomic>
#include <memory>

namespace
{
// The session end of a running command; it holds the session (its pending
// count) until the executor is destroyed.
class SessionCommandOutput : public ServerCommandOutput
{
 public:
   SessionCommandOutput(ClientSession *session, uint32_t requestId) : m_session(session), m_requestId(requestId)
   {
      m_session->incPendingRequests();
   }
   ~SessionCommandOutput() override { m_session->decPendingRequests(); }

   void onOutput(const wchar_t *text) override
   {
      OVCPMessage msg(CMD_COMMAND_OUTPUT, m_requestId);
      msg.setField(VID_MESSAGE, text);
      m_session->sendMessage(msg);
   }

   void onEnd(uint32_t executorId) override
   {
      if (m_requestId != 0)
      {
         OVCPMessage msg(CMD_COMMAND_OUTPUT, m_requestId);
         msg.setEndOfSequence();
         m_session->sendMessage(msg);
      }
      m_session->unregisterServerCommand(executorId);
   }

 private:
   ClientSession *m_session;
   uint32_t m_requestId;
};
} // namespace

void ClientSession::executeServerCommand(const OVCPMessage &request)
{
   uint32_t objectId = request.getFieldAsUInt32(VID_OBJECT_ID);
   std::shared_ptr<NetObj> object = FindObjectById(objectId);
   if (object == nullptr)
   {
      sendResult(request.getId(), RCC_INVALID_OBJECT_ID);
      return;
   }
   if (!object->checkAccessRights(getUserId(), OBJECT_ACCESS_CONTROL))
   {
      writeAuditLog(L"OBJECTS", false, objectId, L"Access denied on server command execution");
      sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   if (!IsServerCommandObjectClass(object->getObjectClass()))
   {
      sendResult(request.getId(), RCC_INCOMPATIBLE_OPERATION);
      return;
   }

   std::unique_ptr<Alarm> alarm(FindAlarmById(request.getFieldAsUInt32(VID_ALARM_ID)));
   if ((alarm != nullptr) && !object->checkAccessRights(getUserId(), OBJECT_ACCESS_READ_ALARMS) && !alarm->checkCategoryAccess(this))
   {
      sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }

   bool relayOutput = request.getFieldAsBoolean(VID_RECEIVE_OUTPUT);
   uint32_t rcc;
   std::shared_ptr<ServerCommandExecutor> executor = CreateServerCommandExecutor(
       request, alarm.get(), getUserId(), getLoginName(), std::make_unique<SessionCommandOutput>(this, relayOutput ? request.getId() : 0), &rcc);
   if (executor == nullptr)
   {
      if (rcc == RCC_ACCESS_DENIED)
         writeAuditLog(L"OBJECTS", false, objectId, L"Access denied on server command execution");
      sendResult(request.getId(), rcc);
      return;
   }

   uint32_t executorId = executor->getId();
   {
      LockGuard guard(m_serverCommandsLock);
      m_serverCommands[executorId] = executor;
   }
   if (!executor->execute())
   {
      LockGuard guard(m_serverCommandsLock);
      m_serverCommands.erase(executorId);
      sendResult(request.getId(), RCC_INTERNAL_ERROR);
      return;
   }
   debugPrintf(5, L"Started process executor %u for command %ls, node id %d", executorId, executor->getMaskedCommand(), objectId);
   writeAuditLog(L"OBJECTS", true, objectId, L"Server command executed: %ls%ls", executor->getMaskedCommand(), executor->getAuditInputFields());
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   reply.setField(VID_RCC, static_cast<uint32_t>(RCC_SUCCESS));
   reply.setField(VID_COMMAND_ID, executorId);
   sendMessage(reply);
}

void ClientSession::stopServerCommand(const OVCPMessage &request)
{
   std::shared_ptr<ServerCommandExecutor> executor;
   {
      LockGuard guard(m_serverCommandsLock);
      auto it = m_serverCommands.find(static_cast<uint32_t>(request.getFieldAsUInt64(VID_COMMAND_ID)));
      if (it != m_serverCommands.end())
         executor = it->second;
   }
   if (executor == nullptr)
   {
      sendResult(request.getId(), RCC_INVALID_REQUEST);
      return;
   }
   executor->stop();
   sendResult(request.getId(), RCC_SUCCESS);
}

std::atomic<uint32_t> g_serverCommandReleaseWait{10000};

// Runs on the executor's monitor thread, which must not destroy its own
// executor: the reference goes on the "CLIENT" pool in a holder, so that no
// copy of it is left on this thread to be the last one. Releases run one at
// a time; a process that closed its output but never exits is stopped after
// the bound, or it would hold every later release on that queue.
void ClientSession::unregisterServerCommand(uint32_t executorId)
{
   std::shared_ptr<ServerCommandExecutor> *holder;
   {
      LockGuard guard(m_serverCommandsLock);
      auto it = m_serverCommands.find(executorId);
      if (it == m_serverCommands.end())
         return;
      holder = new std::shared_ptr<ServerCommandExecutor>(std::move(it->second));
      m_serverCommands.erase(it);
   }
   ThreadPoolExecuteSerialized(g_clientThreadPool, L"UnregisterCmd",
                               [holder, executorId]()
                               {
                                  if (!(*holder)->waitForCompletion(g_serverCommandReleaseWait.load()))
                                  {
                                     ovlog_debug_tag(CLIENT_SESSION_DEBUG_TAG, 4,
                                                     L"Process executor %u still running after its output ended, stopping it", executorId);
                                     (*holder)->stop();
                                  }
                                  ovlog_debug_tag(CLIENT_SESSION_DEBUG_TAG, 5, L"Process executor %u completed", executorId);
                                  delete holder;
                               });
}

void ClientSession::stopServerCommands()
{
   std::map<uint32_t, std::shared_ptr<ServerCommandExecutor>> running;
   {
      LockGuard guard(m_serverCommandsLock);
      running = m_serverCommands;
   }
   for (auto &command : running)
      command.second->stop();
}
