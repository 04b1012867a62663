// A network service's part of its host's status poll: which agent asks,
// what its answer makes of the status, and the counting that keeps one odd
// poll from changing it; and its events across the host's maintenance.
#include "ovcore-events-builder.h"
#include "ovcore-events.h"
#include "ovcore-nodes-networkservice.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-kernel-settings.h"
#include "ovcore-objects-usable-address.h"

#include <ovlog.h>
#include <ovsrv-agent-errors.h>

#include <atomic>

static uint32_t ServiceEventCode(int status)
{
   return (status == STATUS_NORMAL) ? SYS_SERVICE_UP : (status == STATUS_CRITICAL) ? SYS_SERVICE_DOWN : SYS_SERVICE_UNKNOWN;
}

// Caller holds m_mutex.
uint32_t NetworkService::requiredPolls() const
{
   return (m_requiredPolls > 0) ? m_requiredPolls : static_cast<uint32_t>(g_pollCountForStatusChange);
}

// Caller holds m_mutex.
void NetworkService::postStatusEvent(ObjectQueue<Event> *queue)
{
   EventBuilder(ServiceEventCode(m_status), m_hostNodeId)
       .param(L"serviceName", name)
       .param(L"serviceObjectId", id)
       .param(L"serviceType", m_serviceType)
       .post(queue);
}

InetAddress NetworkService::targetAddress(const Node &host) const
{
   InetAddress address;
   {
      LockGuard guard(m_mutex);
      address = m_ipAddress;
   }
   return IsUsableUnicastAddress(address) ? address : host.getPrimaryIpAddress();
}

int NetworkService::checkStatus(const std::shared_ptr<Node> &checker, const Node &host)
{
   sendPollerMsg(L"      Polling service from node %ls [%ls]\r\n", checker->getName(), checker->getPrimaryIpAddress().toString().cstr());
   InetAddress address = targetAddress(host);
   int32_t serviceType;
   uint16_t port, protocol;
   SharedString request, response;
   {
      LockGuard guard(m_mutex);
      serviceType = m_serviceType;
      port = m_port;
      protocol = m_protocol;
      request = m_request;
      response = m_response;
   }
   uint32_t checkStatus = 0;
   uint32_t responseTime = 0;
   uint32_t rcc = checker->checkNetworkService(&checkStatus, address, serviceType, port, protocol, request.cstrOrNull(),
                                               response.cstrOrNull(), &responseTime);
   {
      LockGuard guard(m_mutex);
      m_responseTime = responseTime;
   }
   if (rcc != ERR_SUCCESS)
   {
      sendPollerMsg(L"      Unable to check service status due to agent or communication error\r\n");
      return STATUS_UNKNOWN;
   }
   sendPollerMsg(L"      Agent reports service status [%d]\r\n", static_cast<int>(checkStatus));
   if (checkStatus == 0)
      return STATUS_NORMAL;
   if (checker->getState() & DCSF_NETWORK_PATH_PROBLEM)
   {
      ovlog_debug_tag(L"poll.status", 6, L"StatusPoll(%ls): Status for network service %ls reset to UNKNOWN", host.getName(), name);
      return STATUS_UNKNOWN;
   }
   return STATUS_CRITICAL;
}

// Caller holds m_mutex. Only polls in a row count: one back at the
// current status drops the pending one.
bool NetworkService::countPoll(int newStatus)
{
   if (newStatus == m_status)
   {
      m_pendingStatus = -1;
      m_pollCount = 0;
      return false;
   }
   if (newStatus == m_pendingStatus)
   {
      m_pollCount++;
   }
   else
   {
      m_pendingStatus = newStatus;
      m_pollCount = 1;
   }
   if (m_pollCount < requiredPolls())
      return false;
   // Parents read the status without the mutex.
   std::atomic_ref<int32_t>(m_status).store(newStatus, std::memory_order_relaxed);
   m_pendingStatus = -1;
   return true;
}

void NetworkService::statusPoll(ClientSession *session, uint32_t requestId, const std::shared_ptr<Node> &pollerNode,
                                ObjectQueue<Event> *eventQueue)
{
   m_pollRequestor = session;
   m_pollRequestId = requestId;
   std::shared_ptr<Node> host = m_hostNode.lock();
   if (host == nullptr)
   {
      setCompoundStatus(STATUS_UNKNOWN);
      m_pollRequestor = nullptr;
      return;
   }

   sendPollerMsg(L"   Starting status poll on network service %ls\r\n", name);
   sendPollerMsg(L"      Current service status is %ls\r\n", GetStatusAsText(getStatus(), false));

   uint32_t ownPoller = getPollerNodeId();
   std::shared_ptr<Node> checker = (ownPoller != 0) ? std::static_pointer_cast<Node>(FindObjectById(ownPoller, OBJECT_NODE)) : nullptr;
   if (checker == nullptr)
      checker = pollerNode;
   int newStatus;
   if (checker == nullptr)
   {
      sendPollerMsg(L"      Unable to find node object for poll\r\n");
      newStatus = STATUS_UNKNOWN;
   }
   else
   {
      newStatus = checkStatus(checker, *host);
   }

   bool changed;
   {
      LockGuard guard(m_mutex);
      changed = countPoll(newStatus);
      if (changed)
         postStatusEvent(eventQueue);
   }
   if (changed)
   {
      sendPollerMsg(L"      Service status changed to %ls\r\n", GetStatusAsText(newStatus, false));
      setModified(0, true);
   }
   sendPollerMsg(L"   Finished status poll on network service %ls\r\n", name);
   m_pollRequestor = nullptr;
}

void NetworkService::saveStateBeforeMaintenance()
{
   {
      LockGuard guard(m_mutex);
      m_statusBeforeMaintenance = m_status;
   }
   setModified(CHANGE_PROPERTIES, true);
}

void NetworkService::generateEventsAfterMaintenace()
{
   if (m_hostNode.expired())
   {
      setCompoundStatus(STATUS_UNKNOWN);
      return;
   }
   LockGuard guard(m_mutex);
   if ((m_status != m_statusBeforeMaintenance) && (m_pollCount >= requiredPolls()))
      postStatusEvent(nullptr);
}
