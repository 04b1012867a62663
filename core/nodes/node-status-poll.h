// One run of a node's status poll: its working state and its steps. The
// frame, the pass and the verdict live in node-status-poll.cpp, the access
// method checks in node-status-poll-checks.cpp.
//
// Thread-safety: one object per poll, used by the polling thread only,
// which holds the node's poller lock throughout. Node fields are read and
// written under the node's mutex.
#pragma once

#include "ovcore-events-event.h"
#include "ovcore-nodes-node.h"
#include "ovcore-nodes-path-check.h"

#include <ovqueue.h>

#include <memory>

// Severity marks of poller messages; 'e' would run into a hexadecimal
// escape, so each mark stands alone.
#define POLL_MSG_INFO                                                                                                                      \
   L"\x7F"                                                                                                                                 \
   L"i"
#define POLL_MSG_WARNING                                                                                                                   \
   L"\x7F"                                                                                                                                 \
   L"w"
#define POLL_MSG_ERROR                                                                                                                     \
   L"\x7F"                                                                                                                                 \
   L"e"

extern const wchar_t STATUS_POLL_DEBUG_TAG[];

// Down or testing: no traffic passes the interface.
bool IsAdministrativelyDown(const Interface &iface);

enum StatusPollAccessMethod
{
   ACCESS_METHOD_AGENT = 0,
   ACCESS_METHOD_SNMP = 1,
   ACCESS_METHOD_SSH = 2,
   ACCESS_METHOD_NETCONF = 3,
   ACCESS_METHOD_ETHERNET_IP = 4,
   ACCESS_METHOD_MODBUS = 5
};

class NodeStatusPoll
{
 public:
   NodeStatusPoll(Node &node, PollerInfo *poller, ClientSession *session, uint32_t requestId);
   void run();

 private:
   enum class PassEnd
   {
      FINISHED,
      RESTART,
      SHUTDOWN
   };

   Node &m_node;
   PollerInfo *m_poller;
   ClientSession *m_session;
   uint32_t m_requestId;
   // The events of the methods and children of this poll, held back until
   // the poll knows whether the node is merely hidden behind a failure.
   std::unique_ptr<ObjectQueue<Event>> m_eventQueue;
   StatusPollProxyEvidence m_evidence;
   int m_retryBudget = 5;
   bool m_updatePrimaryIp = false;
   bool m_agentConnected = false;
   bool m_snmpReachable = false;
   bool m_reachabilityChanged = false;
   uint64_t m_startCapabilities = 0;
   uint32_t m_startState = 0;
   int32_t m_startPathReason = 0;
   uint32_t m_startPathNodeId = 0;
   uint32_t m_startPathInterfaceId = 0;
   uint32_t m_expiration = 0;
   uint32_t m_gracePeriod = 0;
   time_t m_now = 0;
   int32_t m_requiredPolls = 1;

   bool prepare();
   PassEnd runPass();
   void refreshPrimaryAddress();
   PassEnd pollChildren();
   PassEnd decideReachability();
   bool isUp(bool usablePrimaryIp);
   bool answersTcpPing(const InetAddress &address, uint16_t port, const wchar_t *method, const wchar_t *target);
   // The answer of the ping the poll waited for, else of a ping now; an
   // answer the poll did not need is forgotten, no answer for the next one.
   uint32_t pingPrimaryIp(const InetAddress &primaryIp);
   void forgetPrimaryIpPing();
   void checkAgentTunnel();
   void onDown();
   void onUp(bool *restart);
   void postNodeDown();
   void reportPathProblem(const NetworkPathCheckResult &result);
   void finish();
   void deleteIfUnreachableTooLong();
   bool shuttingDown() const;

   // The access method checks: true when the pass must start again.
   bool checkSnmp();
   bool checkSsh();
   bool checkNetconf();
   bool checkSession(StatusPollAccessMethod method, const wchar_t *protocol, const wchar_t *availableMessage, bool connected);
   bool checkAgent();
   bool checkEtherNetIP();
   bool checkModbus();
   uint32_t sendSnmpTest(SNMP_Transport *transport);
   bool retrySnmp(uint32_t result, SNMP_Transport *transport);
   // A failed SNMP check, with the proxy it went through (0: none).
   bool snmpFailed(uint32_t proxyId, bool proxyFailed);
   void learnSnmpEngines(SNMP_Transport *transport);
   // The hysteresis of one method for an answer and for a failure; a
   // failure answers true when the node moved to a new address.
   void methodAnswered(StatusPollAccessMethod method);
   bool methodFailed(StatusPollAccessMethod method);
   bool primaryAddressMoved();
   void expireCapability(StatusPollAccessMethod method);
   time_t &failTime(StatusPollAccessMethod method);
   void resetProxyConnectionSlots();
   void postToPollQueue(uint32_t eventCode);
};
