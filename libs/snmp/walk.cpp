// Subtree walks with GETNEXT. The stop rules guard against agents that loop
// (an OID that does not follow the previous one fails the walk) or end a view
// in their own way (endOfMibView in v2c/v3, noSuchName in v1).
#include "ovsnmp-request.h"
#include <ovlog.h>
#include <ovshutdown.h>

#define DEBUG_TAG L"snmp.walk"

namespace
{
enum class Step
{
   NEXT,
   END,
   FAILED
};

// What one GETNEXT answer means for the walk; on FAILED *rc says why.
Step InterpretAnswer(const SNMP_PDU *response, const SNMP_ObjectId &root, const SNMP_ObjectId &previous, uint32_t *rc)
{
   if (response->getErrorCode() == SNMP_PDU_ERR_NO_SUCH_NAME)
      return Step::END;
   if (response->getErrorCode() != SNMP_PDU_ERR_SUCCESS)
   {
      *rc = SNMP_ERR_AGENT;
      return Step::FAILED;
   }
   const SNMP_Variable *v = response->getVariable(0);
   if (v == nullptr)
   {
      *rc = SNMP_ERR_BAD_RESPONSE;
      return Step::FAILED;
   }
   if (v->isException() || v->getName().compare(root) != SNMP_OID_LONGER)
      return Step::END;
   if (!(previous < v->getName()))
   {
      wchar_t text[256];
      ovlog_debug_tag(DEBUG_TAG, 5, L"SNMP walk failed: agent returned non-increasing OID %ls", v->getName().toString(text, 256));
      *rc = SNMP_ERR_BAD_RESPONSE;
      return Step::FAILED;
   }
   return Step::NEXT;
}
} // namespace

uint32_t SnmpWalk(SNMP_Transport *transport, const uint32_t *root, size_t rootLength, const SnmpWalkHandler &handler, bool logErrors,
                  bool failOnShutdown)
{
   if (transport == nullptr || root == nullptr || rootLength == 0)
      return SNMP_ERR_PARAM;
   SNMP_ObjectId rootOid(root, rootLength);
   SNMP_ObjectId current = rootOid;
   while (true)
   {
      if (failOnShutdown && IsShutdownInProgress())
         return SNMP_ERR_ABORTED;
      SNMP_PDU request(SNMP_GET_NEXT_REQUEST, SnmpNewRequestId(), transport->getSnmpVersion());
      request.bindVariable(new SNMP_Variable(current));
      SNMP_PDU *response = nullptr;
      uint32_t rc = transport->doRequest(&request, &response);
      if (rc != SNMP_ERR_SUCCESS)
      {
         if (logErrors)
         {
            wchar_t text[256];
            ovlog_debug_tag(DEBUG_TAG, 5, L"SNMP walk of %ls failed (%ls)", rootOid.toString(text, 256), SnmpGetErrorText(rc));
         }
         return rc;
      }
      Step step = InterpretAnswer(response, rootOid, current, &rc);
      if (step != Step::NEXT)
      {
         delete response;
         return (step == Step::END) ? SNMP_ERR_SUCCESS : rc;
      }
      SNMP_Variable *v = response->getVariable(0);
      current = v->getName();
      uint32_t handlerResult = handler(v);
      delete response;
      if (handlerResult == SNMP_ERR_COMPLETED)
         return SNMP_ERR_SUCCESS;
      if (handlerResult != SNMP_ERR_SUCCESS)
         return handlerResult;
   }
}

uint32_t SnmpWalk(SNMP_Transport *transport, const wchar_t *root, const SnmpWalkHandler &handler, bool logErrors, bool failOnShutdown)
{
   uint32_t oid[SNMP_MAX_OID_LENGTH];
   size_t length = SnmpParseOIDW((root != nullptr) ? root : L"", oid, SNMP_MAX_OID_LENGTH);
   if (length == 0)
      return SNMP_ERR_BAD_OID;
   return SnmpWalk(transport, oid, length, handler, logErrors, failOnShutdown);
}

uint32_t SnmpWalk(SNMP_Transport *transport, const wchar_t *root, SnmpWalkCallback handler, void *context, bool logErrors,
                  bool failOnShutdown)
{
   return SnmpWalk(
       transport, root, [transport, handler, context](SNMP_Variable *v) { return handler(v, transport, context); }, logErrors,
       failOnShutdown);
}

size_t SnmpWalkCount(SNMP_Transport *transport, const uint32_t *root, size_t rootLength)
{
   size_t count = 0;
   uint32_t rc = SnmpWalk(transport, root, rootLength,
                          [&count](SNMP_Variable *) -> uint32_t
                          {
                             count++;
                             return SNMP_ERR_SUCCESS;
                          });
   return (rc == SNMP_ERR_SUCCESS) ? count : 0;
}

size_t SnmpWalkCount(SNMP_Transport *transport, const wchar_t *root)
{
   uint32_t oid[SNMP_MAX_OID_LENGTH];
   size_t length = SnmpParseOIDW((root != nullptr) ? root : L"", oid, SNMP_MAX_OID_LENGTH);
   return (length > 0) ? SnmpWalkCount(transport, oid, length) : 0;
}
