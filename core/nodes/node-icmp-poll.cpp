// The node's ICMP poll: reachability and response times of its addresses,
// pinged by the server or through the agent of its ICMP proxy. The server's
// own pings go out together on the shared echo sockets, so an address that
// never answers holds no thread for its time-out.
#include "ovcore-objects-poller-handoff.h"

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
#include "node-icmp-poll-internal.h"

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

struct NodeIcmpPollSteps::IcmpPollRound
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

// Pings the primary address (when usable), the ICMP target list and the
// children marked for ICMP polling, from the server or through the
// node's ICMP proxy agent; a proxy that cannot be used pings nothing.
// The ICMP poll state completes in every case. Returns once the poll
// ended.
void Node::icmpPoll(PollerInfo *)
{
   auto ended = std::make_shared<Condition>(true);
   NodeIcmpPollSteps::startIcmpPoll(*this, false, [ended] { ended->set(); });
   ended->wait(INFINITE);
}

// The scheduled ICMP poll: local pings go out on the shared echo sockets
// and their answers are taken on a poller worker once all are in (the
// poller is deleted then), so no worker waits for a missing answer.
// Through a proxy it runs on the worker.
void Node::doIcmpPoll(PollerInfo *poller)
{
   poller->setStatus(L"started");
   NodeIcmpPollSteps::startIcmpPoll(*this, true, [poller] { delete poller; });
}

void NodeIcmpPollSteps::startIcmpPoll(Node &node, bool onPollerWorker, std::function<void()> onEnd)
{
   auto round = std::make_shared<IcmpPollRound>();
   round->onEnd = std::move(onEnd);
   fillIcmpPollTargets(node, round.get());
   uint32_t proxyId = node.getEffectiveProxy(ProxyKind::ICMP);
   if (proxyId != 0)
   {
      pingThroughIcmpProxy(node, proxyId, *round);
      finishIcmpPoll(node, *round);
   }
   else
   {
      pingIcmpTargetsLocally(node, round, onPollerWorker);
   }
}

void NodeIcmpPollSteps::fillIcmpPollTargets(Node &node, IcmpPollRound *round)
{
   {
      LockGuard guard(node.m_mutex);
      if (IsUsableUnicastAddress(node.m_primaryIpAddress))
         round->targets.emplace_back(L"", L"PRI", node.m_primaryIpAddress);
      for (int i = 0; i < node.m_icmp.targets.size(); i++)
         round->targets.emplace_back(L"A:", node.m_icmp.targets.get(i).toString().cstr(), node.m_icmp.targets.get(i));
   }
   AddIcmpChildTargets(node.childListSnapshot(), &round->targets);
}

// A proxy that cannot be used pings nothing.
void NodeIcmpPollSteps::pingThroughIcmpProxy(Node &node, uint32_t proxyId, const IcmpPollRound &round)
{
   ovlog_debug_tag(ICMP_POLL_DEBUG_TAG, 7, L"Node::icmpPoll(%ls [%u]): ping via proxy [%u]", node.name, node.id, proxyId);
   auto proxy = std::static_pointer_cast<Node>(FindObjectById(proxyId, OBJECT_NODE));
   if ((proxy == nullptr) || !(proxy->getCapabilities() & NC_IS_NATIVE_AGENT) || (proxy->getState() & DCSF_UNREACHABLE))
   {
      ovlog_debug_tag(ICMP_POLL_DEBUG_TAG, 7, L"Node::icmpPoll(%ls [%u]): proxy node not available", node.name, node.id);
      return;
   }
   ovlog_debug_tag(ICMP_POLL_DEBUG_TAG, 7, L"Node::icmpPoll(%ls [%u]): proxy node found: \"%ls\" [%u]", node.name, node.id,
                   proxy->getName(), proxy->getId());
   std::shared_ptr<AgentConnectionEx> connection = proxy->acquireProxyConnection(ICMP_PROXY, false);
   if (connection == nullptr)
   {
      ovlog_debug_tag(ICMP_POLL_DEBUG_TAG, 7, L"Node::icmpPoll(%ls [%u]): cannot acquire connection to agent on proxy node \"%ls\" [%u]",
                      node.name, node.id, proxy->getName(), proxy->getId());
      return;
   }
   for (const IcmpPollTarget &target : round.targets)
      node.icmpPollAddress(connection.get(), target.name, target.address);
}

// All pings go out at once; the answers come in any order, and the results
// are taken in target order once the last is in.
void NodeIcmpPollSteps::pingIcmpTargetsLocally(Node &node, const std::shared_ptr<IcmpPollRound> &round, bool onPollerWorker)
{
   if (round->targets.empty())
   {
      finishIcmpPoll(node, *round);
      return;
   }
   auto self = std::static_pointer_cast<Node>(node.self());
   auto takeResults = [self, round]
   {
      wchar_t prefix[256];
      for (const IcmpPollTarget &target : round->targets)
      {
         FormatIcmpPollPrefix(*self, target.name, target.address, prefix, 256);
         ovlog_debug_tag(ICMP_POLL_DEBUG_TAG, 7, L"%ls: ping status=%u RTT=%u", prefix, target.status, target.rtt);
         recordIcmpResult(*self, prefix, target.name, target.status, target.rtt);
      }
      finishIcmpPoll(*self, *round);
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

void NodeIcmpPollSteps::finishIcmpPoll(Node &node, const IcmpPollRound &round)
{
   node.icmpPollState().complete(GetCurrentTimeMs() - round.startTime);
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

// One target through the proxy's agent when given, else from the
// server: the target's collector gets the response time (a lost sample
// for no answer), and "PRI" moves the node's unreachable-by-ICMP state
// after the required number of opposite results. A local error or a
// proxy answer that means nothing changes neither.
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
   NodeIcmpPollSteps::recordIcmpResult(*this, prefix, target, status, rtt);
}

// An error that is neither an answer nor a missing answer tells nothing.
void NodeIcmpPollSteps::recordIcmpResult(Node &node, const wchar_t *prefix, const wchar_t *target, uint32_t status, uint32_t rtt)
{
   if (status > ICMP_TIMEOUT)
      return;

   bool answered = (status == ICMP_SUCCESS);
   uint32_t eventCode = 0;
   {
      LockGuard guard(node.m_mutex);
      std::unique_ptr<IcmpStatCollector> &collector = node.m_icmp.statCollectors[target];
      if (collector == nullptr)
      {
         collector = std::make_unique<IcmpStatCollector>(ConfigReadInt(L"ICMP.StatisticPeriod", 60));
         ovlog_debug_tag(ICMP_POLL_DEBUG_TAG, 7, L"%ls: new collector object created", prefix);
      }
      if (!wcscmp(target, L"PRI"))
         eventCode = countIcmpResultLocked(node, answered);
      collector->update(answered ? rtt : IcmpStatCollector::TIMEOUT);
   }
   if (eventCode == 0)
      return;
   PostSystemEvent(eventCode, node.id);
   node.setModified(CHANGE_NODE_PROPERTIES);
}

uint32_t NodeIcmpPollSteps::countIcmpResultLocked(Node &node, bool answered)
{
   int32_t threshold = (node.m_requiredPollCount != 0) ? node.m_requiredPollCount : g_pollCountForStatusChange;
   bool unreachable = (node.m_state & NSF_ICMP_UNREACHABLE) != 0;
   if (answered != unreachable)
   {
      node.m_icmp.pollCount = 0;
      return 0;
   }
   if (++node.m_icmp.pollCount < threshold)
      return 0;
   node.m_icmp.pollCount = 0;
   node.m_state ^= NSF_ICMP_UNREACHABLE;
   return answered ? SYS_ICMP_OK : SYS_ICMP_UNREACHABLE;
}
