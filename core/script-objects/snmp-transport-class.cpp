// The script class "SNMPTransport": GET, SET and walk through a transport the
// script object owns, and the transport's SNMP version.
#include "ovcore-script-objects-snmp-transport.h"

#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-script-objects-snmp-varbind.h"

#include <ovlog.h>
#include <ovsl-array.h>
#include <ovsl-bytestream.h>
#include <ovsl-errors.h>
#include <ovsl-vm.h>
#include <ovbytestream.h>
#include <ovsnmp.h>

#include <cstring>
#include <memory>
#include <vector>

#define DEBUG_TAG L"snmp.ovsl"

OVSL_SNMPTransportClass g_ovslSnmpTransportClass;

namespace
{
// What one GET request may carry.
constexpr int MAX_GET_OBJECTS = 64;
// Characters of a value read as text.
constexpr size_t READ_TEXT_LENGTH = 4096;
// Variables one walk may hold.
constexpr int MAX_WALK_VARIABLES = 100000;

// The native data of a script object: the transport and the node it leads to.
struct ScriptTransport
{
   std::unique_ptr<SNMP_Transport> transport;
   uint32_t nodeId;
};

SNMP_Transport *TransportOf(OVSL_Object *object)
{
   return static_cast<ScriptTransport *>(object->getData())->transport.get();
}

int NullResult(OVSL_VM *vm, OVSL_Value **result)
{
   *result = vm->createValue();
   return OVSL_ERR_SUCCESS;
}

// The code page argument: absent or null means none; anything but text is
// refused.
bool CodepageArgument(int argc, OVSL_Value **argv, int index, const char **codepage)
{
   *codepage = nullptr;
   if (argc <= index || argv[index]->isNull())
      return true;
   if (!argv[index]->isString())
      return false;
   *codepage = argv[index]->getValueAsMBString();
   return true;
}

// The identifiers of a string or of an array's first 64 elements; false
// when one does not parse or there is none.
bool ParseIdentifiers(OVSL_Value *argument, std::vector<SNMP_ObjectId> *oids)
{
   if (argument->isString())
   {
      oids->push_back(SNMP_ObjectId::parse(argument->getValueAsCString()));
   }
   else
   {
      OVSL_Array *array = argument->getValueAsArray();
      int count = std::min(array->size(), MAX_GET_OBJECTS);
      for (int i = 0; i < count; i++)
      {
         OVSL_Value *element = array->getByPosition(i);
         if (element == nullptr || !element->isString())
            return false;
         oids->push_back(SNMP_ObjectId::parse(element->getValueAsCString()));
      }
   }
   for (const SNMP_ObjectId &oid : *oids)
      if (!oid.isValid())
         return false;
   return !oids->empty();
}

// One GET of the identifiers; the response's first n variables, detached
// from it and owned by the caller, or an empty list on any failure.
std::vector<std::unique_ptr<SNMP_Variable>> GetVariables(SNMP_Transport *transport, const std::vector<SNMP_ObjectId> &oids)
{
   SNMP_PDU request(SNMP_GET_REQUEST, SnmpNewRequestId(), transport->getSnmpVersion());
   for (const SNMP_ObjectId &oid : oids)
      request.bindVariable(new SNMP_Variable(oid));
   SNMP_PDU *answer = nullptr;
   if (transport->doRequest(&request, &answer) != SNMP_ERR_SUCCESS)
      return {};
   std::unique_ptr<SNMP_PDU> response(answer);
   if (response->getNumVariables() < oids.size() || response->getErrorCode() != 0)
      return {};
   size_t received = response->getNumVariables();
   std::vector<std::unique_ptr<SNMP_Variable>> taken;
   for (size_t i = 0; i < received; i++)
      taken.emplace_back(response->getVariable(i));
   response->unlinkVariables();
   taken.resize(oids.size());
   return taken;
}

// A SET changes the device: the control right on the transport's node. A
// transport of no node has nothing to ask the right on, so a VM with a
// security context is refused.
bool MaySet(OVSL_Object *object, OVSL_VM *vm)
{
   if (vm->getSecurityContext() == nullptr)
      return true;
   uint32_t nodeId = static_cast<ScriptTransport *>(object->getData())->nodeId;
   std::shared_ptr<NetObj> node = (nodeId != 0) ? FindObjectById(nodeId) : nullptr;
   if (node != nullptr)
      return vm->validateAccess(0, OBJECT_ACCESS_CONTROL, node.get());
   ovlog_debug_tag(L"ovsl.security", 7, L"OVSL access validation failed (subsystem=%d requiredAccess=%016llX)", 0,
                   static_cast<unsigned long long>(OBJECT_ACCESS_CONTROL));
   return false;
}

// The variables of one GET of the oid or array argument; empty when an
// identifier does not parse or the request fails.
std::vector<std::unique_ptr<SNMP_Variable>> RequestVariables(OVSL_Object *object, OVSL_Value *argument)
{
   std::vector<SNMP_ObjectId> oids;
   if (!ParseIdentifiers(argument, &oids))
      return {};
   return GetVariables(TransportOf(object), oids);
}

int TransportGet(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isString() && !argv[0]->isArray())
      return OVSL_ERR_NOT_STRING;
   std::vector<std::unique_ptr<SNMP_Variable>> variables = RequestVariables(object, argv[0]);
   if (variables.empty())
      return NullResult(vm, result);
   if (argv[0]->isString())
   {
      *result = CreateSnmpVarBindScriptObject(vm, variables[0].release());
      return OVSL_ERR_SUCCESS;
   }
   auto array = new OVSL_Array(vm);
   for (std::unique_ptr<SNMP_Variable> &variable : variables)
      array->append(CreateSnmpVarBindScriptObject(vm, variable.release()));
   *result = vm->createValue(array);
   return OVSL_ERR_SUCCESS;
}

int TransportGetValue(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (argc < 1 || argc > 2)
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   const char *codepage;
   if (!argv[0]->isString() || !CodepageArgument(argc, argv, 1, &codepage))
      return OVSL_ERR_NOT_STRING;
   wchar_t buffer[READ_TEXT_LENGTH];
   if (SnmpGetEx(TransportOf(object), argv[0]->getValueAsCString(), nullptr, 0, buffer, sizeof(buffer), SG_STRING_RESULT, nullptr,
                 codepage) != SNMP_ERR_SUCCESS)
      return NullResult(vm, result);
   *result = vm->createValue(buffer);
   return OVSL_ERR_SUCCESS;
}

int TransportGetValues(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (argc < 1 || argc > 2)
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   if (!argv[0]->isArray())
      return OVSL_ERR_NOT_ARRAY;
   const char *codepage;
   if (!CodepageArgument(argc, argv, 1, &codepage))
      return OVSL_ERR_NOT_STRING;
   std::vector<std::unique_ptr<SNMP_Variable>> variables = RequestVariables(object, argv[0]);
   if (variables.empty())
      return NullResult(vm, result);
   auto array = new OVSL_Array(vm);
   wchar_t buffer[READ_TEXT_LENGTH];
   for (const std::unique_ptr<SNMP_Variable> &variable : variables)
      array->append(vm->createValue(variable->getValueAsString(buffer, READ_TEXT_LENGTH, codepage)));
   *result = vm->createValue(array);
   return OVSL_ERR_SUCCESS;
}

// The ASN.1 type a SET sends: the named one, or OCTET STRING.
uint32_t SetDataType(const wchar_t *dataType, const wchar_t *label)
{
   if (dataType == nullptr)
      return ASN_OCTET_STRING;
   uint32_t type = SnmpResolveDataTypeW(dataType);
   if (type != ASN_NULL)
      return type;
   ovlog_debug_tag(DEBUG_TAG, 6, L"%ls: failed to resolve data type '%ls', assume string", label, dataType);
   return ASN_OCTET_STRING;
}

// The variable with the value converted to the type; null, logged, when it
// does not convert.
std::unique_ptr<SNMP_Variable> SetVariable(const wchar_t *oid, OVSL_Value *value, uint32_t type, const wchar_t *label)
{
   auto variable = std::make_unique<SNMP_Variable>(oid);
   if (value->isObject(L"ByteStream"))
   {
      auto stream = static_cast<const ByteStream *>(value->getValueAsObject()->getData());
      variable->setValueFromByteArray(type, stream->buffer(), stream->size());
   }
   else
   {
      variable->setValueFromString(type, value->getValueAsCString());
   }
   if (variable->getType() != ASN_NULL)
      return variable;
   wchar_t typeName[32];
   ovlog_debug_tag(DEBUG_TAG, 6, L"%ls: value cannot be converted to data type %ls from string", label, SnmpDataTypeNameW(type, typeName, 32));
   return nullptr;
}

// Sends the variable in a SET and logs what came of it; true when the agent
// accepted it.
bool SendSet(SNMP_Transport *transport, SNMP_Variable *variable, const wchar_t *label)
{
   SNMP_PDU request(SNMP_SET_REQUEST, SnmpNewRequestId(), transport->getSnmpVersion());
   request.bindVariable(variable);
   SNMP_PDU *answer = nullptr;
   uint32_t rcc = transport->doRequest(&request, &answer);
   if (rcc != SNMP_ERR_SUCCESS)
   {
      ovlog_debug_tag(DEBUG_TAG, 6, L"%ls: %ls", label, SnmpGetErrorText(rcc));
      return false;
   }
   std::unique_ptr<SNMP_PDU> response(answer);
   if (response->getErrorCode() != 0)
   {
      ovlog_debug_tag(DEBUG_TAG, 6, L"%ls: operation failed (error code %d)", label, static_cast<int>(response->getErrorCode()));
      return false;
   }
   ovlog_debug_tag(DEBUG_TAG, 6, L"%ls: success", label);
   return true;
}

int TransportSet(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (argc < 2 || argc > 3)
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   if (!argv[0]->isString() || (!argv[1]->isString() && !argv[1]->isObject(L"ByteStream")) || (argc > 2 && !argv[2]->isString()))
      return OVSL_ERR_NOT_STRING;
   *result = SnmpSetFromScript(object, argv[0]->getValueAsCString(), argv[1], (argc > 2) ? argv[2]->getValueAsCString() : nullptr,
                               L"SNMPTransport::set", vm);
   return OVSL_ERR_SUCCESS;
}

int TransportWalk(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isString())
      return OVSL_ERR_NOT_STRING;
   *result = SnmpWalkFromScript(object, argv[0]->getValueAsCString(), vm);
   return OVSL_ERR_SUCCESS;
}

// The library's name of the version, with the default marker and unknown
// codes spelled as scripts see them.
const char *VersionName(SNMP_Version version)
{
   if (version == SNMP_VERSION_DEFAULT)
      return "Default";
   const char *name = SnmpVersionToName(version);
   return (strcmp(name, "unknown") != 0) ? name : "Unknown";
}

const OVSL_AttributeReader<ScriptTransport> s_transportAttributes[] = {
    {"snmpVersion", [](const ScriptTransport &t, OVSL_VM *vm) { return vm->createValue(VersionName(t.transport->getSnmpVersion())); }},
};
} // namespace

OVSL_SNMPTransportClass::OVSL_SNMPTransportClass()
{
   setName(L"SNMPTransport");
   m_methods.emplace(OVSL_Identifier("get"), OVSL_ExtMethod{TransportGet, 1});
   m_methods.emplace(OVSL_Identifier("getValue"), OVSL_ExtMethod{TransportGetValue, -1});
   m_methods.emplace(OVSL_Identifier("getValues"), OVSL_ExtMethod{TransportGetValues, -1});
   m_methods.emplace(OVSL_Identifier("set"), OVSL_ExtMethod{TransportSet, -1});
   m_methods.emplace(OVSL_Identifier("walk"), OVSL_ExtMethod{TransportWalk, 1});
}

OVSL_Value *OVSL_SNMPTransportClass::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   return getTableAttribute(object, name, s_transportAttributes);
}

void OVSL_SNMPTransportClass::onObjectDelete(OVSL_Object *object)
{
   delete static_cast<ScriptTransport *>(object->getData());
}

OVSL_Value *CreateSnmpTransportScriptObject(OVSL_VM *vm, SNMP_Transport *transport, uint32_t nodeId)
{
   return vm->createObjectValue(&g_ovslSnmpTransportClass, new ScriptTransport{std::unique_ptr<SNMP_Transport>(transport), nodeId});
}

SNMP_Transport *SnmpTransportOfScriptObject(OVSL_Object *object)
{
   return TransportOf(object);
}

OVSL_Value *SnmpGetFromScript(OVSL_Object *transport, const SNMP_ObjectId &oid, OVSL_VM *vm)
{
   std::vector<std::unique_ptr<SNMP_Variable>> variables = GetVariables(TransportOf(transport), {oid});
   return variables.empty() ? vm->createValue() : CreateSnmpVarBindScriptObject(vm, variables[0].release());
}

OVSL_Value *SnmpSetFromScript(OVSL_Object *transport, const wchar_t *oid, OVSL_Value *value, const wchar_t *dataType, const wchar_t *label,
                              OVSL_VM *vm)
{
   if (!MaySet(transport, vm))
      return vm->createValue(false);
   if (!SnmpIsCorrectOID(oid))
   {
      ovlog_debug_tag(DEBUG_TAG, 6, L"%ls: Invalid OID: %ls", label, oid);
      return vm->createValue(false);
   }
   std::unique_ptr<SNMP_Variable> variable = SetVariable(oid, value, SetDataType(dataType, label), label);
   if (variable == nullptr)
      return vm->createValue(false);
   SNMP_Transport *snmp = TransportOf(transport);
   bool success = SendSet(snmp, variable.release(), label);
   vm->writeAuditLog(L"NETWORK", success, 0, L"SNMP SET request for %ls sent to %ls by script", oid, snmp->getPeerIpAddress().toString().cstr());
   return vm->createValue(success);
}

OVSL_Value *SnmpWalkFromScript(OVSL_Object *transport, const wchar_t *root, OVSL_VM *vm)
{
   auto array = new OVSL_Array(vm);
   OVSL_Value *list = vm->createValue(array);
   SNMP_Transport *snmp = TransportOf(transport);
   uint32_t rcc = SnmpWalk(snmp, root,
                           [vm, array, snmp, root](SNMP_Variable *variable) -> uint32_t
                           {
                              if (vm->isStopRequested())
                                 return SNMP_ERR_ABORTED;
                              if (array->size() >= MAX_WALK_VARIABLES)
                              {
                                 ovlog_write_tag(OVLOG_WARNING, DEBUG_TAG, L"Walk of %ls on %ls stopped: more than %d variables", root,
                                                 snmp->getPeerIpAddress().toString().cstr(), MAX_WALK_VARIABLES);
                                 return SNMP_ERR_ABORTED;
                              }
                              array->append(CreateSnmpVarBindScriptObject(vm, new SNMP_Variable(*variable)));
                              return SNMP_ERR_SUCCESS;
                           });
   if (rcc == SNMP_ERR_SUCCESS)
      return list;
   vm->destroyValue(list);
   return vm->createValue();
}
