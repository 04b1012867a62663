// The client manager's periodic work for one session: keep-alives on the
// agent connections that carry only its proxy traffic, which would
// otherwise time out on the agent's side.
#include "ovcore-comm-agent-connection.h"
#include "ovcore-sessions.h"

#include <ovthreadpool.h>

void ClientSession::runHousekeeper()
{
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
