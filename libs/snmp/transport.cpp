// The request logic shared by every transport: send, wait, retry, and the
// SNMPv3 engine discovery and time-window resynchronisation around it. Only
// readMessage and sendMessage touch the wire, so a relaying transport gets
// all of this unchanged.
#include "ovsnmp-transport.h"
#include "ovsnmp-read-ahead.h"
#include "ovsnmp-request.h"
#include <ovlog.h>
#include <ovtime.h>
#include <cstdio>

#define DEBUG_TAG L"snmp.transport"

namespace
{
// usmStats counters an agent reports in place of a response (RFC 3414).
const uint32_t s_usmStats[] = {1, 3, 6, 1, 6, 3, 15, 1, 1};
const uint32_t USM_UNSUPPORTED_SEC_LEVEL = 1;
const uint32_t USM_NOT_IN_TIME_WINDOW = 2;
const uint32_t USM_UNKNOWN_USER_NAME = 3;
const uint32_t USM_UNKNOWN_ENGINE_ID = 4;
const uint32_t USM_WRONG_DIGEST = 5;
const uint32_t USM_DECRYPTION_ERROR = 6;

// Which usmStats counter a REPORT carries, 0 when it is none of them.
uint32_t ReportedUsmCounter(SNMP_PDU *report)
{
   const SNMP_Variable *v = report->getVariable(0);
   if (v == nullptr)
      return 0;
   const SNMP_ObjectId &name = v->getName();
   if (name.length() < countof(s_usmStats) + 1 || name.compare(s_usmStats, countof(s_usmStats)) != SNMP_OID_LONGER)
      return 0;
   return name.getElement(countof(s_usmStats));
}

uint32_t EffectiveTimeout(uint32_t timeoutMs)
{
   return (timeoutMs == 0 || timeoutMs == INFINITE) ? SnmpGetDefaultTimeout() : timeoutMs;
}

int EffectiveRetries(int numRetries)
{
   return (numRetries < 0) ? SnmpGetDefaultRetryCount() : numRetries;
}

bool IsV3(const SNMP_PDU *pdu)
{
   return pdu->getVersion() == SNMP_VERSION_3;
}

// The context engine an agent's report names: its own context engine ID, or
// the agent's engine when the report leaves that field empty.
SNMP_Engine ReportedContextEngine(const SNMP_PDU *report)
{
   if (report->getContextEngineIdLength() > 0)
      return SNMP_Engine(report->getContextEngineId(), report->getContextEngineIdLength());
   const SNMP_Engine &engine = report->getAuthoritativeEngine();
   return SNMP_Engine(engine.getId(), engine.getIdLength());
}
} // namespace

SNMP_Transport::SNMP_Transport() : m_securityContext(new SNMP_SecurityContext()), m_snmpVersion(SNMP_VERSION_2C) {}

SNMP_Transport::~SNMP_Transport()
{
   delete m_securityContext;
}

void SNMP_Transport::setSecurityContext(SNMP_SecurityContext *context)
{
   delete m_securityContext;
   m_securityContext = (context != nullptr) ? context : new SNMP_SecurityContext();
}

void SNMP_Transport::setCodepage(const char *codepage)
{
   snprintf(m_codepage, sizeof(m_codepage), "%s", (codepage != nullptr) ? codepage : "");
}

const SNMP_Engine &SNMP_Transport::getAuthoritativeEngine() const
{
   return m_securityContext->getAuthoritativeEngine();
}

void SNMP_Transport::setAuthoritativeEngine(const SNMP_Engine &engine)
{
   m_securityContext->setAuthoritativeEngine(engine);
}

void SNMP_Transport::resetEngines()
{
   m_securityContext->setAuthoritativeEngine(SNMP_Engine());
   m_contextEngine = SNMP_Engine();
}

// v3 header facts that follow from the transport: security level from the
// context, and the context engine and name the agent expects.
void SNMP_Transport::prepareRequest(SNMP_PDU *request)
{
   if (!IsV3(request))
      return;
   BYTE flags = request->getFlags() & ~(SNMP_AUTH_FLAG | SNMP_PRIV_FLAG);
   if (m_securityContext->needAuthentication())
      flags |= SNMP_AUTH_FLAG;
   if (m_securityContext->needEncryption())
      flags |= SNMP_PRIV_FLAG;
   request->setFlags(flags);
   if (request->getMessageId() == 0)
      request->setMessageId(request->getRequestId());
   const SNMP_Engine &contextEngine = (m_contextEngine.getIdLength() > 0) ? m_contextEngine : m_securityContext->getAuthoritativeEngine();
   request->setContextEngineId(contextEngine.getId(), contextEngine.getIdLength());
   if (request->getContextName()[0] == 0 && m_securityContext->getContextName()[0] != 0)
      request->setContextName(m_securityContext->getContextName());
}

// Waits for the answer to this request; other datagrams (late answers to
// earlier requests, garbage) are dropped while the time lasts.
uint32_t SNMP_Transport::awaitResponse(SNMP_PDU *request, SNMP_PDU **response, uint32_t timeoutMs)
{
   int64_t deadline = GetCurrentTimeMs() + timeoutMs;
   while (true)
   {
      int64_t remaining = deadline - GetCurrentTimeMs();
      if (remaining <= 0)
         return SNMP_ERR_TIMEOUT;
      SNMP_PDU *pdu = nullptr;
      int rc = readMessage(&pdu, static_cast<uint32_t>(remaining));
      if (rc == 0)
         return SNMP_ERR_TIMEOUT;
      // Nothing listens on the port: waiting out the time only delays the
      // failure (a probe of a host without an agent would take seconds).
      if (rc == -2)
         return SNMP_ERR_COMM;
      // A relaying transport has one reply per request: once that failed,
      // nothing more comes, and waiting out the time would only spin.
      if (pdu == nullptr && isProxyTransport())
         return SNMP_ERR_COMM;
      if (pdu == nullptr)
         continue;
      bool matches = IsV3(request) ? (pdu->getMessageId() == request->getMessageId()) : (pdu->getRequestId() == request->getRequestId());
      if (matches && (pdu->getCommand() == SNMP_RESPONSE || pdu->getCommand() == SNMP_REPORT))
      {
         *response = pdu;
         return SNMP_ERR_SUCCESS;
      }
      delete pdu;
   }
}

// One request with its retries, without any v3 recovery.
uint32_t SNMP_Transport::exchange(SNMP_PDU *request, SNMP_PDU **response, uint32_t timeoutMs, int numRetries)
{
   uint32_t rc = SNMP_ERR_TIMEOUT;
   for (int attempt = 0; attempt <= numRetries; attempt++)
   {
      if (sendMessage(request, timeoutMs) <= 0)
         return SNMP_ERR_COMM;
      rc = awaitResponse(request, response, timeoutMs);
      if (rc != SNMP_ERR_TIMEOUT)
         return rc;
   }
   return rc;
}

// Learns the agent's engine: a GET without user, engine or variables makes
// the agent answer with a REPORT that carries its engine ID, boots and time.
uint32_t SNMP_Transport::discoverEngine(uint32_t timeoutMs, int numRetries)
{
   SNMP_SecurityContext probeContext;
   probeContext.setSecurityModel(SNMP_SECURITY_MODEL_USM);
   probeContext.setUserName("");
   SNMP_PDU probe(SNMP_GET_REQUEST, SnmpNewRequestId(), SNMP_VERSION_3);
   probe.setMessageId(probe.getRequestId());
   probe.setFlags(SNMP_REPORTABLE_FLAG);

   SNMP_SecurityContext *ownContext = m_securityContext;
   m_securityContext = &probeContext;
   SNMP_PDU *report = nullptr;
   uint32_t rc = exchange(&probe, &report, timeoutMs, numRetries);
   m_securityContext = ownContext;
   if (rc != SNMP_ERR_SUCCESS)
      return rc;

   const SNMP_Engine &engine = report->getAuthoritativeEngine();
   if (engine.getIdLength() == 0)
      rc = SNMP_ERR_ENGINE_ID;
   else
   {
      SNMP_Engine learned(engine.getId(), engine.getIdLength(), engine.getBoots());
      learned.setTime(engine.getTime());
      m_securityContext->setAuthoritativeEngine(learned);
      if (m_contextEngine.getIdLength() == 0)
         m_contextEngine = ReportedContextEngine(report);
      char hex[128];
      ovlog_debug_tag(DEBUG_TAG, 6, L"Discovered SNMP engine %hs (boots=%d time=%d)", engine.idToHexA(hex, sizeof(hex)), engine.getBoots(),
                      engine.getTime());
   }
   delete report;
   return rc;
}

// Result code for a REPORT in place of a response. *resendable tells that
// the report's engine facts were taken over and a resend may succeed.
uint32_t SNMP_Transport::checkReport(SNMP_PDU *report, bool *resendable)
{
   const SNMP_Engine &engine = report->getAuthoritativeEngine();
   *resendable = false;
   switch (ReportedUsmCounter(report))
   {
   case USM_NOT_IN_TIME_WINDOW:
      // Only an authenticated report may move our idea of the agent's clock
      // (RFC 3414 3.2 step 7b); anyone could forge the other kind.
      if (report->isAuthenticated() && report->getSecurityErrorCode() == SNMP_ERR_SUCCESS)
      {
         m_securityContext->updateEngineTime(engine.getBoots(), engine.getTime());
         *resendable = true;
      }
      return SNMP_ERR_TIME_WINDOW;
   case USM_UNKNOWN_ENGINE_ID:
      if (engine.getIdLength() > 0)
      {
         // An agent that was its own context engine (it restarted under a
         // new ID) still is; a context engine of another entity behind the
         // agent stays as it was.
         if (m_contextEngine.equalsId(m_securityContext->getAuthoritativeEngine()))
            m_contextEngine = ReportedContextEngine(report);
         SNMP_Engine learned(engine.getId(), engine.getIdLength(), engine.getBoots());
         learned.setTime(engine.getTime());
         m_securityContext->setAuthoritativeEngine(learned);
         *resendable = true;
      }
      return SNMP_ERR_ENGINE_ID;
   case USM_WRONG_DIGEST:
      return SNMP_ERR_AUTH_FAILURE;
   case USM_DECRYPTION_ERROR:
      return SNMP_ERR_DECRYPTION;
   case USM_UNKNOWN_USER_NAME:
      return SNMP_ERR_SEC_NAME;
   case USM_UNSUPPORTED_SEC_LEVEL:
      return SNMP_ERR_UNSUPP_SEC_LEVEL;
   default:
      return SNMP_ERR_AGENT;
   }
}

uint32_t SNMP_Transport::doRequest(SNMP_PDU *request, SNMP_PDU **response, uint32_t timeoutMs, int numRetries)
{
   if (request == nullptr || response == nullptr)
      return SNMP_ERR_PARAM;
   *response = nullptr;
   if (m_readAhead != nullptr)
   {
      *response = m_readAhead->answer(*request);
      if (*response != nullptr)
         return SNMP_ERR_SUCCESS;
   }
   timeoutMs = EffectiveTimeout(timeoutMs);
   numRetries = EffectiveRetries(numRetries);

   if (IsV3(request) && m_securityContext->getAuthoritativeEngine().getIdLength() == 0)
   {
      uint32_t rc = discoverEngine(timeoutMs, numRetries);
      if (rc != SNMP_ERR_SUCCESS)
         return rc;
   }

   bool resynchronised = false;
   while (true)
   {
      prepareRequest(request);
      SNMP_PDU *answer = nullptr;
      uint32_t rc = exchange(request, &answer, timeoutMs, numRetries);
      if (rc != SNMP_ERR_SUCCESS)
         return rc;
      if (answer->getCommand() == SNMP_RESPONSE)
      {
         // A response that fails our security checks is not the agent's answer.
         rc = answer->getSecurityErrorCode();
         if (rc == SNMP_ERR_SUCCESS)
            *response = answer;
         else
            delete answer;
         return rc;
      }
      // Reports about our credentials come unauthenticated, so they are read whatever their security mark.
      bool resendable;
      rc = checkReport(answer, &resendable);
      delete answer;
      if (!resendable || resynchronised)
         return rc;
      ovlog_debug_tag(DEBUG_TAG, 6, L"SNMP agent reported %ls, resending once", SnmpGetErrorText(rc));
      resynchronised = true;
      request->setMessageId(SnmpNewRequestId());
   }
}

void SNMP_Transport::readAhead(const std::vector<SNMP_ObjectId> &objects, size_t perRequest)
{
   clearReadAhead();
   auto answers = std::make_unique<SNMP_ReadAhead>();
   answers->read(this, objects, perRequest);
   m_readAhead = std::move(answers);
}

void SNMP_Transport::clearReadAhead()
{
   m_readAhead.reset();
}

uint32_t SNMP_Transport::sendTrap(SNMP_PDU *trap, uint32_t timeoutMs, int numRetries)
{
   if (trap == nullptr)
      return SNMP_ERR_PARAM;
   if (trap->getCommand() == SNMP_INFORM_REQUEST)
   {
      SNMP_PDU *response = nullptr;
      uint32_t rc = doRequest(trap, &response, timeoutMs, numRetries);
      delete response;
      return rc;
   }
   // A trap's authoritative engine is the sender's own, set by the caller on the context.
   prepareRequest(trap);
   trap->setReportable(false);
   return (sendMessage(trap, EffectiveTimeout(timeoutMs)) > 0) ? SNMP_ERR_SUCCESS : SNMP_ERR_COMM;
}
