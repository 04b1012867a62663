// The client manager's periodic work for one session: the idle check of its
// file transfers, and keep-alives on the agent connections that carry only
// its proxy traffic, which would otherwise time out on the agent's side.
#include "ovcore-comm-agent-connection.h"
#include "ovcore-sessions.h"

#include <ovthreadpool.h>

void ClientSession::runHousekeeper(time_t now)
{
   // In line with the chunks, so no chunk is being written to a transfer
   // the check ends; and off the client manager's registry lock, since
   // closing a file may run its creator's completion.
   queueFileTransferTask([this, now]() { checkFileTransfers(now); });

   LockGuard guard(m_tcpProxyLock);
   for (const TcpProxy &proxy : m_tcpProxies)
   {
      std::shared_ptr<AgentConnectionEx> connection = proxy.agentConnection;
      incPendingRequests();
      ThreadPoolExecute(g_clientThreadPool,
                        [this, connection]()
                        {
                           connection->nop();
                           decPendingRequests();
                        });
   }
}
