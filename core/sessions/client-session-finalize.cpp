// The end of a client session: the kill that marks it broken, and the
// finalize, unregister and delete that follow on a "CLIENT" worker, which
// release what the session holds in the other subsystems first.
#include "ovcore-comm-agent-connection.h"
#include "ovcore-sessions-file-monitoring.h"
#include "ovcore-config-tools-session-resources.h"
#include "ovcore-datacoll-owner.h"
#include "ovcore-dc-services-realtime-feeds.h"
#include "ovcore-kernel-module-descriptor.h"
#include "ovcore-kernel-modules.h"
#include "ovcore-objects-classes.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-sessions-reporting.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovshutdown.h>
#include <ovthread.h>

void ClientSession::terminate()
{
   OVCPMessage msg(CMD_NOTIFY, 0);
   msg.setField(VID_NOTIFICATION_CODE, static_cast<uint32_t>(NOTIFY_SESSION_KILLED));
   sendMessage(msg);
   markBroken();
}

// A producer that found the session in the registry before it closed may
// still queue work for it after finalize's wait; once the session is
// unregistered none can, so a second wait covers the last of it.
void ClientSession::terminate(ClientSession *session)
{
   session->finalize();
   UnregisterClientSession(session);
   session->waitForPendingRequests();
   delete session;
}

void ClientSession::finalize()
{
   setFlag(CS_FLAG_TERMINATED);
   RemoveFileRequestsForSession(m_id);
   FileMonitoringList::removeBySession(m_id);
   applyOpenDciLists();
   stopRunningScripts();
   if (m_realTimeFeeds != nullptr)
   {
      m_realTimeFeeds->stopAll();
      m_realTimeFeeds->clear();
   }
   cancelAgentFileTransfers();
   stopServerCommands();
   waitForPendingRequests();
   releaseKeyExchangeWatch();
   closeServerFileTransfers();
   closeTcpProxies();
   CloseAllLogsForSession(m_id);
   if (isAuthenticated())
   {
      if (!IsShutdownInProgress())
         ForEachModuleEntry(&OVMODULE::pfClientSessionClose,
                            [this](const OVMODULE &, void (*hook)(ClientSession *))
                            {
                               hook(this);
                               return false;
                            });
      writeAuditLog(L"SECURITY", true, 0, L"User logged out (client: %ls)", m_clientInfo);
   }
   debugPrintf(3, L"Session closed");
}

// Changes the client made to data collection and did not apply yet take
// effect when it leaves, as if it had closed the configuration.
void ClientSession::applyOpenDciLists()
{
   LockGuard guard(m_openDciListsLock);
   for (uint32_t objectId : m_openDciLists)
   {
      std::shared_ptr<NetObj> object = FindObjectById(objectId);
      if ((object != nullptr) && (object->isDataCollectionTarget() || (object->getObjectClass() == OBJECT_TEMPLATE)))
         static_cast<DataCollectionOwner *>(object.get())->applyDCIChanges(false);
   }
}

void ClientSession::waitForPendingRequests()
{
   if (m_pendingRequests.load() <= 0)
      return;
   debugPrintf(3, L"Waiting for pending requests...");
   while (m_pendingRequests.load() > 0)
      ThreadSleep(1);
}

// TCP proxy channels end on the agent with the connection; only SSH
// terminal channels are closed there explicitly.
void ClientSession::closeTcpProxies()
{
   std::vector<TcpProxy> proxies;
   {
      LockGuard guard(m_tcpProxyLock);
      proxies.swap(m_tcpProxies);
   }
   for (const TcpProxy &proxy : proxies)
   {
      proxy.agentConnection->setTcpProxyCallback(nullptr);
      if (proxy.sshTerminal)
         proxy.agentConnection->closeSSHChannel(proxy.agentChannelId);
      debugPrintf(5, L"%ls channel %u closed on session shutdown", proxy.sshTerminal ? L"SSH terminal" : L"TCP proxy", proxy.clientChannelId);
   }
}
