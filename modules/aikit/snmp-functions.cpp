// "snmp-read" and "snmp-walk": one GET or one walk on a node through the
// transport the core makes for it, with the node's own port, version and
// credentials; every variable as its OID, its type name and its value as
// the core shows SNMP values.
#include "aikit.h"
#include "device-operations.h"

#include <ovcore-ai-functions.h>
#include <ovcore-comm-snmp.h>
#include <ovcore-nodes-node-flags.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-objects-classes.h>
#include <ovsnmp-codes.h>
#include <ovsnmp-oid.h>
#include <ovsnmp-pdu.h>
#include <ovsnmp-request.h>
#include <ovsnmp-transport.h>
#include <ovsnmp-variable.h>
#include <ovunicode-string.h>

#include <memory>

namespace
{
constexpr int64_t DEFAULT_WALK_LIMIT = 1000;
constexpr size_t TEXT_SIZE = 256;
constexpr size_t ERROR_TEXT_LIMIT = 255;

json_t *VariableRecord(const SNMP_ObjectId &oid, const SNMP_Variable &variable)
{
   char oidText[TEXT_SIZE], typeName[TEXT_SIZE];
   wchar_t value[TEXT_SIZE];
   SnmpConvertOIDToTextA(oid.length(), oid.value(), oidText, TEXT_SIZE);
   SnmpDataTypeNameA(variable.getType(), typeName, TEXT_SIZE);
   const wchar_t *formatted = FormatSNMPValue(&variable, value, TEXT_SIZE);
   return json_pack("{s:s,s:s,s:o}", "oid", oidText, "type", typeName, "value", json_string_w((formatted != nullptr) ? formatted : L""));
}

std::string RequestFailed(uint32_t code)
{
   std::string text = WideToUTF8(SnmpGetErrorText(code));
   CutUTF8(&text, ERROR_TEXT_LIMIT);
   return Refusal("SNMP request failed: " + text);
}

// The checks both functions make, in their order: the node, the right to
// read its SNMP data, its SNMP support and the OID; then its transport.
// Empty, with the transport and the OID set, when all pass.
std::string OpenSnmpSession(json_t *arguments, uint32_t userId, std::unique_ptr<SNMP_Transport> *transport, SNMP_ObjectId *oid)
{
   std::shared_ptr<NetObj> object = FindObjectByNameOrId(arguments, "object", OBJECT_NODE);
   if ((object == nullptr) || (object->getObjectClass() != OBJECT_NODE))
      return Refusal("Node not found");
   if (!object->checkAccessRights(userId, OBJECT_ACCESS_READ_SNMP))
      return Refusal(AI_ACCESS_DENIED);
   Node &node = static_cast<Node &>(*object);
   if ((node.getCapabilities() & NC_IS_SNMP) == 0)
      return Refusal("SNMP is not supported on the specified node");
   const char *oidText = GetJsonStringArgument(arguments, "oid");
   if ((oidText == nullptr) || (*oidText == 0))
      return Refusal("SNMP OID must be provided");
   *oid = SNMP_ObjectId::parseA(oidText);
   if (oid->length() == 0)
      return Refusal("Invalid SNMP OID format");
   *transport = node.createSnmpTransport(0, SNMP_VERSION_DEFAULT, nullptr, nullptr);
   if (*transport == nullptr)
      return Refusal("Failed to create SNMP transport for the specified node");
   return std::string();
}
} // namespace

std::string F_SNMPRead(json_t *arguments, uint32_t userId)
{
   std::unique_ptr<SNMP_Transport> transport;
   SNMP_ObjectId oid;
   std::string refusal = OpenSnmpSession(arguments, userId, &transport, &oid);
   if (!refusal.empty())
      return refusal;
   SNMP_PDU request(SNMP_GET_REQUEST, SnmpNewRequestId(), transport->getSnmpVersion());
   request.bindVariable(new SNMP_Variable(oid, ASN_NULL));
   SNMP_PDU *response = nullptr;
   uint32_t code = transport->doRequest(&request, &response);
   transport.reset();
   std::unique_ptr<SNMP_PDU> owned(response);
   if (code != SNMP_ERR_SUCCESS)
      return RequestFailed(code);
   const SNMP_Variable *variable = (owned != nullptr) ? owned->getVariable(0) : nullptr;
   if ((variable == nullptr) || (variable->getType() == ASN_NULL))
      return Refusal("No such object");
   return JsonResult(VariableRecord(oid, *variable));
}

std::string F_SNMPWalk(json_t *arguments, uint32_t userId)
{
   std::unique_ptr<SNMP_Transport> transport;
   SNMP_ObjectId oid;
   std::string refusal = OpenSnmpSession(arguments, userId, &transport, &oid);
   if (!refusal.empty())
      return refusal;
   int32_t limit = static_cast<int32_t>(GetJsonIntegerArgument(arguments, "limit", DEFAULT_WALK_LIMIT));
   json_t *records = json_array();
   int32_t seen = 0;
   uint32_t code = SnmpWalk(transport.get(), oid.value(), oid.length(), [records, limit, &seen](SNMP_Variable *variable) -> uint32_t {
      if (seen++ >= limit)
         return SNMP_ERR_COMPLETED;
      json_array_append_new(records, VariableRecord(variable->getName(), *variable));
      return SNMP_ERR_SUCCESS;
   });
   transport.reset();
   if (code != SNMP_ERR_SUCCESS)
   {
      json_decref(records);
      return RequestFailed(code);
   }
   return JsonResult(records);
}
