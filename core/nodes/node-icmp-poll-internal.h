// The ICMP poll's own steps: one round's targets, the pings from the
// server or through the ICMP proxy, and the results against the
// unreachable-by-ICMP state. Only the node's .cpp files include it.
#pragma once

#include "ovcore-nodes-node.h"

struct NodeIcmpPollSteps
{
   // One ICMP poll's targets and their local results.
   struct IcmpPollRound;

   // onEnd runs once the ICMP poll state completed. The local answers are
   // taken on a poller worker when onPollerWorker, else on the thread of
   // the last answer.
   static void startIcmpPoll(Node &node, bool onPollerWorker, std::function<void()> onEnd);
   static void fillIcmpPollTargets(Node &node, IcmpPollRound *round);
   static void pingThroughIcmpProxy(Node &node, uint32_t proxyId, const IcmpPollRound &round);
   static void pingIcmpTargetsLocally(Node &node, const std::shared_ptr<IcmpPollRound> &round, bool onPollerWorker);
   static void finishIcmpPoll(Node &node, const IcmpPollRound &round);
   // What icmpPollAddress does with a ping's status and response time;
   // prefix: the debug lines' prefix.
   static void recordIcmpResult(Node &node, const wchar_t *prefix, const wchar_t *target, uint32_t status, uint32_t rtt);
   // One result on the primary address against the unreachable-by-ICMP
   // state: the event to post once enough opposite results came in a row
   // (the state is then flipped), else 0. Caller holds m_mutex.
   static uint32_t countIcmpResultLocked(Node &node, bool answered);
};
