// What the built-in agent does with one request: the checks of version,
// community or USM user, security level, engine and time window in the order
// a manager expects their REPORTs, then the answer from the served subtrees.
#include "snmp-agent.h"

#include <ovlog.h>

#include <cstdlib>
#include <cstring>
#include <memory>

static const uint32_t AGENT_SEND_TIMEOUT_MS = 1000;
static const int32_t AGENT_TIME_WINDOW_SECONDS = 150;
static const uint32_t AGENT_AUTHORIZATION_ERROR = 16;

static const wchar_t *AGENT_USM_UNSUPPORTED_SEC_LEVELS = L".1.3.6.1.6.3.15.1.1.1.0";
static const wchar_t *AGENT_USM_NOT_IN_TIME_WINDOWS = L".1.3.6.1.6.3.15.1.1.2.0";
static const wchar_t *AGENT_USM_UNKNOWN_USER_NAMES = L".1.3.6.1.6.3.15.1.1.3.0";
static const wchar_t *AGENT_USM_UNKNOWN_ENGINE_IDS = L".1.3.6.1.6.3.15.1.1.4.0";
static const wchar_t *AGENT_USM_WRONG_DIGESTS = L".1.3.6.1.6.3.15.1.1.5.0";
static const wchar_t *AGENT_USM_DECRYPTION_ERRORS = L".1.3.6.1.6.3.15.1.1.6.0";

static bool IsAgentServedCommand(const SNMP_PDU &request)
{
   return (request.getCommand() == SNMP_GET_REQUEST) || (request.getCommand() == SNMP_GET_NEXT_REQUEST);
}

static void SendAgentReport(const SNMP_PDU &request, SNMP_Transport *transport, const wchar_t *counter)
{
   if (!request.isReportable())
      return;
   SNMP_PDU report(SNMP_REPORT, request.getRequestId(), request.getVersion());
   report.setReportable(false);
   report.setMessageId(request.getMessageId());
   report.setContextName(request.getContextName());
   SNMP_Engine engine = GetSNMPAgentEngine();
   report.setContextEngineId(engine.getId(), engine.getIdLength());
   auto variable = new SNMP_Variable(counter, ASN_COUNTER32);
   variable->setValueFromUInt32(ASN_COUNTER32, 1);
   report.bindVariable(variable);
   transport->sendMessage(&report, AGENT_SEND_TIMEOUT_MS);
}

static SNMP_PDU *NewAgentResponse(const SNMP_PDU &request)
{
   auto response = new SNMP_PDU(SNMP_RESPONSE, request.getRequestId(), request.getVersion());
   response->setReportable(false);
   response->setMessageId(request.getMessageId());
   response->setContextEngineId(request.getContextEngineId(), request.getContextEngineIdLength());
   response->setContextName(request.getContextName());
   return response;
}

static void ProcessAgentRequest(const SNMP_PDU &request, SNMP_Transport *transport)
{
   std::unique_ptr<SNMP_PDU> response(NewAgentResponse(request));
   bool next = request.getCommand() == SNMP_GET_NEXT_REQUEST;
   for (size_t i = 0; i < request.getNumVariables(); i++)
   {
      const SNMP_ObjectId &oid = request.getVariable(i)->getName();
      SNMP_Variable *variable = FindSNMPAgentVariable(oid, next);
      response->bindVariable((variable != nullptr) ? variable : new SNMP_Variable(oid, next ? ASN_END_OF_MIBVIEW : ASN_NO_SUCH_OBJECT));
   }
   transport->sendMessage(response.get(), AGENT_SEND_TIMEOUT_MS);
}

static void SendAgentAuthorizationError(const SNMP_PDU &request, SNMP_Transport *transport)
{
   std::unique_ptr<SNMP_PDU> response(NewAgentResponse(request));
   response->setErrorCode(AGENT_AUTHORIZATION_ERROR);
   for (size_t i = 0; i < request.getNumVariables(); i++)
      response->bindVariable(new SNMP_Variable(*request.getVariable(i)));
   transport->sendMessage(response.get(), AGENT_SEND_TIMEOUT_MS);
}

static void HandleAgentCommunityRequest(const SNMP_PDU &request, SNMP_Transport *transport, const wchar_t *sender)
{
   const char *version = SnmpVersionToName(request.getVersion());
   if (!IsSNMPAgentCommunity(request.getCommunity()))
   {
      ovlog_debug_tag(SNMP_AGENT_DEBUG_TAG, 5, L"SNMPv%hs request from %ls rejected: invalid community string", version, sender);
      return;
   }
   if (!IsAgentServedCommand(request))
   {
      ovlog_debug_tag(SNMP_AGENT_DEBUG_TAG, 5, L"SNMPv%hs request from %ls ignored: unsupported PDU type %d", version, sender,
                      static_cast<int>(request.getCommand()));
      return;
   }
   ovlog_debug_tag(SNMP_AGENT_DEBUG_TAG, 6, L"SNMPv%hs request from %ls passed validation", version, sender);
   transport->setSecurityContext(new SNMP_SecurityContext(request.getCommunity()));
   ProcessAgentRequest(request, transport);
}

static void DropAgentAuthentication(SNMP_SecurityContext *context)
{
   context->setAuthMethod(SNMP_AUTH_NONE);
   context->setPrivMethod(SNMP_ENCRYPT_NONE);
}

static void ReportAgentUnknownEngine(const SNMP_PDU &request, SNMP_Transport *transport, const wchar_t *sender)
{
   wchar_t engineId[SNMP_MAX_ENGINEID_LEN * 2 + 1] = L"none";
   if (request.getAuthoritativeEngine().getIdLength() > 0)
      request.getAuthoritativeEngine().idToHexW(engineId, sizeof(engineId) / sizeof(wchar_t));
   ovlog_debug_tag(SNMP_AGENT_DEBUG_TAG, 6, L"SNMPv3 request from %ls: engine ID discovery (engine ID in request: %ls)", sender, engineId);
   auto context = new SNMP_SecurityContext();
   context->setSecurityModel(SNMP_SECURITY_MODEL_USM);
   context->setAuthoritativeEngine(GetSNMPAgentEngine());
   transport->setSecurityContext(context);
   SendAgentReport(request, transport, AGENT_USM_UNKNOWN_ENGINE_IDS);
}

static bool IsInAgentTimeWindow(const SNMP_PDU &request, const wchar_t *sender)
{
   SNMP_Engine local = GetSNMPAgentEngine();
   int32_t localTime = local.getAdjustedTime();
   int32_t localBoots = local.getAdjustedBoots();
   const SNMP_Engine &claimed = request.getAuthoritativeEngine();
   if ((claimed.getBoots() == localBoots) &&
       (std::abs(static_cast<int64_t>(claimed.getTime()) - localTime) <= AGENT_TIME_WINDOW_SECONDS))
      return true;
   ovlog_debug_tag(SNMP_AGENT_DEBUG_TAG, 5,
                   L"SNMPv3 request from %ls rejected: not in time window (request: boots=%u time=%u, local: boots=%u time=%u)", sender,
                   static_cast<unsigned>(claimed.getBoots()), static_cast<unsigned>(claimed.getTime()),
                   static_cast<unsigned>(localBoots), static_cast<unsigned>(localTime));
   return false;
}

// False when the request was refused (with its REPORT where one is due).
static bool CheckAgentUsmSecurity(const SNMP_PDU &request, SNMP_Transport *transport, const SNMP_SecurityContext &user,
                                  const wchar_t *sender)
{
   SNMP_SecurityContext *context = transport->getSecurityContext();
   if (!request.getAuthoritativeEngine().equalsId(GetSNMPAgentEngine()) || (request.getAuthoritativeEngine().getIdLength() == 0))
   {
      ReportAgentUnknownEngine(request, transport, sender);
      return false;
   }
   if (strcmp(request.getUserName(), user.getUserName()) != 0)
   {
      ovlog_debug_tag(SNMP_AGENT_DEBUG_TAG, 5, L"SNMPv3 request from %ls rejected: unknown user \"%hs\"", sender, request.getUserName());
      DropAgentAuthentication(context);
      context->setUserName(request.getUserName());
      SendAgentReport(request, transport, AGENT_USM_UNKNOWN_USER_NAMES);
      return false;
   }
   if ((request.isAuthenticated() && (user.getAuthMethod() == SNMP_AUTH_NONE)) ||
       (request.isEncrypted() && (user.getPrivMethod() == SNMP_ENCRYPT_NONE)))
   {
      ovlog_debug_tag(SNMP_AGENT_DEBUG_TAG, 5,
                      L"SNMPv3 request from %ls rejected: requested security level is not supported by user \"%hs\"", sender,
                      request.getUserName());
      DropAgentAuthentication(context);
      SendAgentReport(request, transport, AGENT_USM_UNSUPPORTED_SEC_LEVELS);
      return false;
   }
   if (request.isAuthenticated())
   {
      if (request.getSecurityErrorCode() == SNMP_ERR_AUTH_FAILURE)
      {
         ovlog_debug_tag(SNMP_AGENT_DEBUG_TAG, 5, L"SNMPv3 request from %ls rejected: authentication failure", sender);
         DropAgentAuthentication(context);
         SendAgentReport(request, transport, AGENT_USM_WRONG_DIGESTS);
         return false;
      }
      if (!IsInAgentTimeWindow(request, sender))
      {
         context->setPrivMethod(SNMP_ENCRYPT_NONE);
         SendAgentReport(request, transport, AGENT_USM_NOT_IN_TIME_WINDOWS);
         return false;
      }
   }
   if (request.getSecurityErrorCode() == SNMP_ERR_DECRYPTION)
   {
      ovlog_debug_tag(SNMP_AGENT_DEBUG_TAG, 5, L"SNMPv3 request from %ls rejected: decryption error", sender);
      DropAgentAuthentication(context);
      SendAgentReport(request, transport, AGENT_USM_DECRYPTION_ERRORS);
      return false;
   }
   if (request.getSecurityErrorCode() != 0)
   {
      ovlog_debug_tag(SNMP_AGENT_DEBUG_TAG, 5, L"SNMPv3 request from %ls rejected: security check failure", sender);
      return false;
   }
   return true;
}

static const char *AgentSecurityLevelName(const SNMP_PDU &request)
{
   return request.isEncrypted() ? "authPriv" : request.isAuthenticated() ? "authNoPriv" : "noAuthNoPriv";
}

static void HandleAgentUsmRequest(const SNMP_PDU &request, SNMP_Transport *transport, const wchar_t *sender)
{
   if (request.getSecurityModel() != SNMP_SECURITY_MODEL_USM)
   {
      ovlog_debug_tag(SNMP_AGENT_DEBUG_TAG, 5, L"SNMPv3 request from %ls dropped: unsupported security model %d", sender,
                      static_cast<int>(request.getSecurityModel()));
      return;
   }
   if (request.isEncrypted() && !request.isAuthenticated())
   {
      ovlog_debug_tag(SNMP_AGENT_DEBUG_TAG, 5, L"SNMPv3 request from %ls dropped: privacy without authentication requested", sender);
      return;
   }
   std::unique_ptr<SNMP_SecurityContext> user(CopySNMPAgentUser());
   if (!CheckAgentUsmSecurity(request, transport, *user, sender))
      return;
   if (!IsAgentServedCommand(request))
   {
      ovlog_debug_tag(SNMP_AGENT_DEBUG_TAG, 5, L"SNMPv3 request from %ls ignored: unsupported PDU type %d", sender,
                      static_cast<int>(request.getCommand()));
      return;
   }
   if ((!request.isAuthenticated() && (user->getAuthMethod() != SNMP_AUTH_NONE)) ||
       (!request.isEncrypted() && (user->getPrivMethod() != SNMP_ENCRYPT_NONE)))
   {
      ovlog_debug_tag(SNMP_AGENT_DEBUG_TAG, 5, L"SNMPv3 request from %ls rejected: security level below configured for user \"%hs\"",
                      sender, request.getUserName());
      SNMP_SecurityContext *context = transport->getSecurityContext();
      context->setPrivMethod(SNMP_ENCRYPT_NONE);
      if (!request.isAuthenticated())
         context->setAuthMethod(SNMP_AUTH_NONE);
      SendAgentAuthorizationError(request, transport);
      return;
   }
   ovlog_debug_tag(SNMP_AGENT_DEBUG_TAG, 6, L"SNMPv3 request from %ls passed validation (user \"%hs\", %hs)", sender, request.getUserName(),
                   AgentSecurityLevelName(request));
   ProcessAgentRequest(request, transport);
}

void HandleSNMPAgentRequest(const SNMP_PDU &request, SNMP_Transport *transport, const InetAddress &sender)
{
   String senderText = sender.toString();
   ovlog_debug_tag(SNMP_AGENT_DEBUG_TAG, 6, L"SNMP agent received PDU of type %d from %ls", static_cast<int>(request.getCommand()),
                   senderText.cstr());
   if (!IsSNMPAgentVersionAllowed(request.getVersion()))
   {
      ovlog_debug_tag(SNMP_AGENT_DEBUG_TAG, 5, L"SNMPv%hs request from %ls rejected: version not allowed",
                      SnmpVersionToName(request.getVersion()), senderText.cstr());
      return;
   }
   if (request.getVersion() == SNMP_VERSION_3)
      HandleAgentUsmRequest(request, transport, senderText.cstr());
   else
      HandleAgentCommunityRequest(request, transport, senderText.cstr());
}
