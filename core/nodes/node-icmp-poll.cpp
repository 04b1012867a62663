// The node's ICMP poll: reachability and response times of its addresses,
// pinged by the server or through the agent of its ICMP proxy. The server's
// own pings go out together on the shared echo sockets, so an address that
// never answers holds no thread for its time-out.
#include "poller-handoff.h"

#include "ovcore-classes-accesspoint.h"
#include "ovcore-classes-interface.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-events-builder.h"
#include "ovcore-events-codes.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-poller-info.h"
#include "ovcore-objects-status.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-kernel-settings.h"
#include "ovcore-objects-usable-address.h"

#include <ovlog.h>
#include <ovmutex.h>
#include <ovping.h>
#include <ovsrv-agent-errors.h>
#include <ovtext.h>
#include <ovtime.h>

#include <atomic>
#include <cwchar>
#include <functional>
#include <memory>
#include <vector>

#define ICMP_POLL_DEBUG_TAG L"poll.icmp"

// Statuses beside those of IcmpPing: a proxy whose own request timed out
// knows nothing of the target.
static constexpr uint32_t ICMP_PROXY_REQUEST_TIMEOUT = 5;
// A proxy's answer above this many milliseconds counts as no answer.
static constexpr long ICMP_PROXY_MAX_RTT = 9999;

namespace
{
struct IcmpPollTarget
{
   wchar_t name[64];
   InetAddress address;
   // The local ping's result.
   uint32_t status = ICMP_API_ERROR;
   uint32_t rtt = 0;

   // Long names are cut to fit.
   IcmpPollTarget(const wchar_t *prefix, const wchar_t *text, const InetAddress &target) : address(target)
   {
      wcslcpy(name, prefix, 64);
      wcslcat(name, text, 64);
   }
};
} // namespace

struct Node::IcmpPollRound
{
   int64_t startTime = GetCurrentTimeMs();
   std::vector<IcmpPollTarget> targets;
   // Local pings not answered yet; the one that brings it to 0 hands the
   // results on, which makes all the others' results visible to it.
   std::atomic<size_t> unanswered{0};
   std::function<void()> onEnd;
};

// The children that ask for ICMP polling: managed interfaces and access
// points with their flag, on a usable address.
static void AddIcmpChildTargets(const std::vector<std::shared_ptr<NObject>> &children, std::vector<IcmpPollTarget> *targets)
{
   for (const std::shared_ptr<NObject> &child : children)
   {
      auto *object = static_cast<NetObj *>(child.get());
      if (object->getStatus() == STATUS_UNMANAGED)
         continue;
      bool polled = false;
      if (object->getObjectClass() == OBJECT_INTERFACE)
         polled = (static_cast<Interface *>(object)->getFlags() & IF_INCLUDE_IN_ICMP_POLL) != 0;
      else if (object->getObjectClass() == OBJECT_ACCESSPOINT)
         polled = (static_cast<AccessPoint *>(object)->getFlags() & APF_INCLUDE_IN_ICMP_POLL) != 0;
      InetAddress address = polled ? object->getPrimaryIpAddress() : InetAddress();
      if (IsUsableUnicastAddress(address))
         targets->emplace_back(L"N:", object->getName(), address);
   }
}

static void FormatIcmpPollPrefix(const NetObj &node, const wchar_t *target, const InetAddress &address, wchar_t *prefix, size_t size)
{
   swprintf(prefix, size, L"Node::icmpPollAddress(%ls [%u], %ls, %ls):", node.getName(), node.getId(), target, address.toString().cstr());
}

void Node::icmpPoll(PollerInfo *)
{
   auto ended = std::make_shared<Condition>(true);
   startIcmpPoll(false, [ended] { ended->set(); });
   ended->wait(INFINITE);
}

void Node::doIcmpPoll(PollerInfo *poller)
{
   poller->setStatus(L"started");
   startIcmpPoll(true, [poller] { delete poller; });
}

void Node::startIcmpPoll(bool onPollerWorker, std::function<void()> onEnd)
{
   auto round = std::make_shared<IcmpPollRound>();
   round->onEnd = std::move(onEnd);
   fillIcmpPollTargets(round.get());
   uint32_t proxyId = getEffectiveProxy(ProxyKind::ICMP);
   if (proxyId != 0)
   {
      pingThroughIcmpProxy(proxyId, *round);
      finishIcmpPoll(*round);
   }
   else
   {
      pingIcmpTargetsLocally(round, onPollerWorker);
   }
}

void Node::fillIcmpPollTargets(IcmpPollRound *round)
{
   {
      LockGuard guard(m_mutex);
      if (IsUsableUnicastAddress(m_primaryIpAddress))
         round->targets.emplace_back(L"", L"PRI", m_primaryIpAddress);
      for (int i = 0; i < m_icmp.targets.size(); i++)
         round->targets.emplace_back(L"A:", m_icmp.targets.get(i).toString().cstr(), m_icmp.targets.get(i));
   }
   AddIcmpChildTargets(childListSnapshot(), &round->targets);
}

// A proxy that cannot be used pings nothing.
void Node::pingThroughIcmpProxy(uint32_t proxyId, const IcmpPollRound &round)
{
   ovlog_debug_tag(ICMP_POLL_DEBUG_TAG, 7, L"Node::icmpPoll(%ls [%u]): ping via proxy [%u]", name, id, proxyId);
   auto proxy = std::static_pointer_cast<Node>(FindObjectById(proxyId, OBJECT_NODE));
   if ((proxy == nullptr) || !(proxy->getCapabilities() & NC_IS_NATIVE_AGENT) || (proxy->getState() & DCSF_UNREACHABLE))
   {
      ovlog_debug_tag(ICMP_POLL_DEBUG_TAG, 7, L"Node::icmpPoll(%ls [%u]): proxy node not available", name, id);
      return;
   }
   ovlog_debug_tag(ICMP_POLL_DEBUG_TAG, 7, L"Node::icmpPoll(%ls [%u]): proxy node found: \"%ls\" [%u]", name, id, proxy->getName(),
                   proxy->getId());
   std::shared_ptr<AgentConnectionEx> connection = proxy->acquireProxyConnection(ICMP_PROXY, false);
   if (connection == nullptr)
   {
      ovlog_debug_tag(ICMP_POLL_DEBUG_TAG, 7, L"Node::icmpPoll(%ls [%u]): cannot acquire connection to agent on proxy node \"%ls\" [%u]",
                      name, id, proxy->getName(), proxy->getId());
      return;
   }
   for (const IcmpPollTarget &target : round.targets)
      icmpPollAddress(connection.get(), target.name, target.address);
}

// All pings go out at once; the answers come in any order, and the results
// are taken in target order once the last is in.
void Node::pingIcmpTargetsLocally(const std::shared_ptr<IcmpPollRound> &round, bool onPollerWorker)
{
   if (round->targets.empty())
   {
      finishIcmpPoll(*round);
      return;
   }
   auto node = std::static_pointer_cast<Node>(self());
   auto takeResults = [node, round]
   {
      wchar_t prefix[256];
      for (const IcmpPollTarget &target : round->targets)
      {
         FormatIcmpPollPrefix(*node, target.name, target.address, prefix, 256);
         ovlog_debug_tag(ICMP_POLL_DEBUG_TAG, 7, L"%ls: ping status=%u RTT=%u", prefix, target.status, target.rtt);
         node->recordIcmpResult(prefix, target.name, target.status, target.rtt);
      }
      node->finishIcmpPoll(*round);
   };
   round->unanswered = round->targets.size();
   for (IcmpPollTarget &target : round->targets)
   {
      IcmpPingAsync(target.address, 1, g_icmpPingTimeout, g_icmpPingSize,
                    [&target, round, onPollerWorker, takeResults](uint32_t status, uint32_t rtt)
                    {
                       target.status = status;
                       target.rtt = rtt;
                       if (--round->unanswered != 0)
                          return;
                       if (onPollerWorker)
                          ContinueOnPollerWorker(takeResults);
                       else
                          takeResults();
                    });
   }
}

void Node::finishIcmpPoll(const IcmpPollRound &round)
{
   icmpPollState().complete(GetCurrentTimeMs() - round.startTime);
   round.onEnd();
}

void Node::setIcmpTargets(const InetAddressList &targets)
{
   LockGuard guard(m_mutex);
   m_icmp.targets.clear();
   m_icmp.targets.add(targets);
}

// The agent's "Icmp.Ping" answer as a ping status, with the response time.
static uint32_t PingThroughProxy(AgentConnection *proxy, const wchar_t *prefix, const InetAddress &address, uint32_t *rtt)
{
   wchar_t metric[128], answer[64];
   swprintf(metric, 128, L"Icmp.Ping(%ls)", address.toString().cstr());
   uint32_t rcc = proxy->getParameter(metric, answer, 64);
   if (rcc == ERR_REQUEST_TIMEOUT)
      return ICMP_PROXY_REQUEST_TIMEOUT;
   if ((rcc == ERR_UNKNOWN_METRIC) || (rcc == ERR_UNSUPPORTED_METRIC))
      ovlog_debug_tag(ICMP_POLL_DEBUG_TAG, 5, L"%ls ICMP ping metric is not supported by proxy agent (PING subagent may not be loaded)",
                      prefix);
   if (rcc != ERR_SUCCESS)
      return ICMP_API_ERROR;
   ovlog_debug_tag(ICMP_POLL_DEBUG_TAG, 7, L"%ls: proxy response: \"%ls\"", prefix, answer);
   wchar_t *end;
   long value = wcstol(answer, &end, 10);
   uint32_t status = ICMP_SUCCESS;
   if ((end == answer) || (*end != 0) || (value < 0))
      status = ICMP_API_ERROR;
   else if (value > ICMP_PROXY_MAX_RTT)
      status = ICMP_TIMEOUT;
   else
      *rtt = static_cast<uint32_t>(value);
   ovlog_debug_tag(ICMP_POLL_DEBUG_TAG, 7, L"%ls: ping via proxy status=%u RTT=%u", prefix, status, *rtt);
   return status;
}

void Node::icmpPollAddress(AgentConnection *proxy, const wchar_t *target, const InetAddress &address)
{
   wchar_t prefix[256];
   FormatIcmpPollPrefix(*this, target, address, prefix, 256);
   uint32_t rtt = 0;
   uint32_t status;
   if (proxy != nullptr)
   {
      status = PingThroughProxy(proxy, prefix, address, &rtt);
   }
   else
   {
      status = IcmpPing(address, 1, g_icmpPingTimeout, &rtt, g_icmpPingSize, false);
      ovlog_debug_tag(ICMP_POLL_DEBUG_TAG, 7, L"%ls: ping status=%u RTT=%u", prefix, status, rtt);
   }
   recordIcmpResult(prefix, target, status, rtt);
}

// An error that is neither an answer nor a missing answer tells nothing.
void Node::recordIcmpResult(const wchar_t *prefix, const wchar_t *target, uint32_t status, uint32_t rtt)
{
   if (status > ICMP_TIMEOUT)
      return;

   bool answered = (status == ICMP_SUCCESS);
   uint32_t eventCode = 0;
   {
      LockGuard guard(m_mutex);
      std::unique_ptr<IcmpStatCollector> &collector = m_icmp.statCollectors[target];
      if (collector == nullptr)
      {
         collector = std::make_unique<IcmpStatCollector>(ConfigReadInt(L"ICMP.StatisticPeriod", 60));
         ovlog_debug_tag(ICMP_POLL_DEBUG_TAG, 7, L"%ls: new collector object created", prefix);
      }
      if (!wcscmp(target, L"PRI"))
         eventCode = countIcmpResultLocked(answered);
      collector->update(answered ? rtt : IcmpStatCollector::TIMEOUT);
   }
   if (eventCode == 0)
      return;
   PostSystemEvent(eventCode, id);
   setModified(CHANGE_NODE_PROPERTIES);
}

uint32_t Node::countIcmpResultLocked(bool answered)
{
   int32_t threshold = (m_requiredPollCount != 0) ? m_requiredPollCount : g_pollCountForStatusChange;
   bool unreachable = (m_state & NSF_ICMP_UNREACHABLE) != 0;
   if (answered != unreachable)
   {
      m_icmp.pollCount = 0;
      return 0;
   }
   if (++m_icmp.pollCount < threshold)
      return 0;
   m_icmp.pollCount = 0;
   m_state ^= NSF_ICMP_UNREACHABLE;
   return answered ? SYS_ICMP_OK : SYS_ICMP_UNREACHABLE;
}
