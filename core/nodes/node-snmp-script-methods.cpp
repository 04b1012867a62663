// The SNMP methods of the script class "Node": transports to the node's own
// and additional agents under the readSnmpData right, and the credential
// and version setters under the modify right, each audited.
#include "../script-objects/dctarget-methods.h"
#include "../script-objects/node-methods.h"

#include "ovcore-nodes-node.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-script-objects-snmp-transport.h"

#include <ovsl-errors.h>
#include <ovsl-vm.h>
#include <ovsnmp.h>

#include <memory>

namespace
{
int ReturnTransport(OVSL_VM *vm, OVSL_Value **result, SNMP_Transport *transport, const Node &node)
{
   *result = (transport != nullptr) ? CreateSnmpTransportScriptObject(vm, transport, node.getId()) : vm->createValue();
   return OVSL_ERR_SUCCESS;
}

int CreateSNMPTransport(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   Node &node = ScriptNodeOf(object);
   if (!IsAllowed(vm, OBJECT_ACCESS_READ_SNMP, node))
      return ReturnNull(vm, result);
   if (argc > 4)
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   if (argc > 0 && !argv[0]->isNull() && !argv[0]->isInteger())
      return OVSL_ERR_NOT_INTEGER;
   if ((argc > 1 && !IsOptionalText(argv[1])) || (argc > 2 && !IsOptionalText(argv[2])))
      return OVSL_ERR_NOT_STRING;
   if (argc > 3 && argv[3]->isTrue() &&
       (!(node.getCapabilities() & NC_IS_SNMP) || (node.getState() & (DCSF_UNREACHABLE | NSF_SNMP_UNREACHABLE))))
      return ReturnNull(vm, result);
   // 0 stands for the node's own port.
   uint16_t port = (argc > 0 && !argv[0]->isNull()) ? static_cast<uint16_t>(argv[0]->getValueAsUInt32()) : 0;
   std::unique_ptr<SNMP_Transport> transport =
       node.createSnmpTransport(port, SNMP_VERSION_DEFAULT, OptionalMBTextOf(argc, argv, 2), OptionalMBTextOf(argc, argv, 1));
   return ReturnTransport(vm, result, transport.release(), node);
}

int CreateSNMPTransportForAgent(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   Node &node = ScriptNodeOf(object);
   if (!IsAllowed(vm, OBJECT_ACCESS_READ_SNMP, node))
      return ReturnNull(vm, result);
   if (argc < 1 || argc > 2)
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   if (!IsText(argv[0]))
      return OVSL_ERR_NOT_STRING;
   if (argc > 1 && !argv[1]->isFalse() && (node.getState() & DCSF_UNREACHABLE))
      return ReturnNull(vm, result);
   return ReturnTransport(vm, result, node.createSnmpTransportForAgent(argv[0]->getValueAsCString(), nullptr), node);
}

template <void (Node::*setter)(const char *), const wchar_t *label>
int SetCommunity(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   Node &node = ScriptNodeOf(object);
   if (!MayModify(vm, node))
      return Refuse(vm, result);
   if (!IsText(argv[0]))
      return OVSL_ERR_NOT_STRING;
   (node.*setter)(argv[0]->getValueAsMBString());
   AuditModifiedByScript(vm, node, label);
   *result = vm->createValue(true);
   return OVSL_ERR_SUCCESS;
}

// A method argument as its code: a whole number up to the highest code, or
// a name the library knows; anything else is unusable.
template <typename Method>
bool MethodArgument(OVSL_Value *value, uint32_t highest, bool (*fromName)(const char *, Method *), Method *method)
{
   if (value->isInteger())
   {
      uint32_t code = value->getValueAsUInt32();
      *method = static_cast<Method>(code);
      return code <= highest;
   }
   return value->isString() && fromName(value->getValueAsMBString(), method);
}

template <void (Node::*setter)(const char *, const char *, const char *, SNMP_AuthMethod, SNMP_EncryptionMethod), const wchar_t *label>
int SetUSMCredentials(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   Node &node = ScriptNodeOf(object);
   if (!MayModify(vm, node))
      return Refuse(vm, result);
   if (!IsText(argv[0]) || !IsText(argv[1]) || !IsText(argv[2]))
      return OVSL_ERR_NOT_STRING;
   SNMP_AuthMethod authMethod;
   SNMP_EncryptionMethod privMethod;
   if (!MethodArgument(argv[3], SNMP_AUTH_SHA512, SnmpAuthMethodFromName, &authMethod) ||
       !MethodArgument(argv[4], SNMP_ENCRYPT_AES_256, SnmpPrivMethodFromName, &privMethod))
      return Refuse(vm, result);
   (node.*setter)(argv[0]->getValueAsMBString(), argv[1]->getValueAsMBString(), argv[2]->getValueAsMBString(), authMethod, privMethod);
   AuditModifiedByScript(vm, node, label);
   *result = vm->createValue(true);
   return OVSL_ERR_SUCCESS;
}

int SetSNMPVersion(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!IsText(argv[0]))
      return OVSL_ERR_NOT_STRING;
   Node &node = ScriptNodeOf(object);
   if (!MayModify(vm, node))
      return Refuse(vm, result);
   SNMP_Version version;
   // The default marker would leave the node with no version of its own.
   if (!SnmpVersionFromName(argv[0]->getValueAsMBString(), &version) || version == SNMP_VERSION_DEFAULT)
      return Refuse(vm, result);
   node.setSnmpVersion(version);
   AuditModifiedByScript(vm, node, L"Node::setSNMPVersion");
   *result = vm->createValue(true);
   return OVSL_ERR_SUCCESS;
}

int ClearSNMPTrapCredentials(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   Node &node = ScriptNodeOf(object);
   if (!MayModify(vm, node))
      return Refuse(vm, result);
   node.clearSnmpTrapCredentials();
   AuditModifiedByScript(vm, node, L"Node::clearSNMPTrapCredentials");
   *result = vm->createValue(true);
   return OVSL_ERR_SUCCESS;
}

constexpr wchar_t SET_COMMUNITY[] = L"Node::setSNMPCommunity";
constexpr wchar_t SET_TRAP_COMMUNITY[] = L"Node::setSNMPTrapCommunity";
constexpr wchar_t SET_USM_CREDENTIALS[] = L"Node::setSNMPUSMCredentials";
constexpr wchar_t SET_TRAP_USM_CREDENTIALS[] = L"Node::setSNMPTrapUSMCredentials";

const NetObjMethod s_nodeSnmpMethods[] = {
    {"clearSNMPTrapCredentials", ClearSNMPTrapCredentials, 0},
    {"createSNMPTransport", CreateSNMPTransport, -1},
    {"createSNMPTransportForAgent", CreateSNMPTransportForAgent, -1},
    {"setSNMPCommunity", SetCommunity<&Node::setSnmpCommunity, SET_COMMUNITY>, 1},
    {"setSNMPTrapCommunity", SetCommunity<&Node::setSnmpTrapCommunity, SET_TRAP_COMMUNITY>, 1},
    {"setSNMPTrapUSMCredentials", SetUSMCredentials<&Node::setSnmpTrapUSMCredentials, SET_TRAP_USM_CREDENTIALS>, 5},
    {"setSNMPUSMCredentials", SetUSMCredentials<&Node::setSnmpUSMCredentials, SET_USM_CREDENTIALS>, 5},
    {"setSNMPVersion", SetSNMPVersion, 1},
};
} // namespace

NetObjMethodGroup NodeSnmpMethods()
{
   return GroupOf(s_nodeSnmpMethods);
}
