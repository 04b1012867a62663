// The script methods of "Node" that set inventory texts, the expected capabilities, the ifXTable
// usage, the poll count for a status change and the VNC password: each under the modify right,
// checked before its argument, and each audited once the node has changed.
#include "../script-objects/node-methods.h"

#include "ovcore-nodes-node.h"
#include "ovcore-objects-access-rights.h"

namespace
{
// The capability bits a node can be expected to have: SNMP, agent, SSH, EtherNet/IP and Modbus TCP.
constexpr uint64_t EXPECTABLE_CAPABILITIES = 0x01800083;

using TextSetter = void (Node::*)(const wchar_t *);

template <TextSetter setter, const wchar_t *label> int SetText(OVSL_Object *object, int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   Node &node = ScriptNodeOf(object);
   if (!IsAllowed(vm, OBJECT_ACCESS_MODIFY, node))
      return Refuse(vm, result);
   if (!IsText(argv[0]))
      return OVSL_ERR_NOT_STRING;
   (node.*setter)(argv[0]->getValueAsCString());
   AuditModifiedByScript(vm, node, label);
   return ReturnNull(vm, result);
}

// A whole-number setting: the handler gets the node and the number once right and kind are checked.
template <const wchar_t *label, bool (*apply)(Node &, int64_t)>
int SetNumber(OVSL_Object *object, int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   Node &node = ScriptNodeOf(object);
   if (!IsAllowed(vm, OBJECT_ACCESS_MODIFY, node))
      return Refuse(vm, result);
   if (!argv[0]->isInteger())
      return OVSL_ERR_NOT_INTEGER;
   if (apply(node, argv[0]->getValueAsInt64()))
      AuditModifiedByScript(vm, node, label);
   return ReturnNull(vm, result);
}

bool ApplyExpectedCapabilities(Node &node, int64_t value)
{
   node.setExpectedCapabilities(static_cast<uint32_t>(value) & EXPECTABLE_CAPABILITIES);
   return true;
}

// Only the two explicit modes are kept; anything else hands the choice back to the server setting.
bool ApplyIfXTableUsageMode(Node &node, int64_t value)
{
   int32_t mode = static_cast<int32_t>(value);
   node.setIfXTableUsageMode(((mode == 1) || (mode == 2)) ? static_cast<uint16_t>(mode) : 0);
   return true;
}

// A negative count is no count: nothing changes and nothing is audited.
bool ApplyPollCount(Node &node, int64_t value)
{
   int32_t count = static_cast<int32_t>(value);
   if (count < 0)
      return false;
   node.setRequiredPollCount(count);
   node.setModified(CHANGE_NODE_PROPERTIES);
   return true;
}

int SetVncPassword(OVSL_Object *object, int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   Node &node = ScriptNodeOf(object);
   if (!IsAllowed(vm, OBJECT_ACCESS_MODIFY, node))
      return Refuse(vm, result);
   if (!IsText(argv[0]))
      return OVSL_ERR_NOT_STRING;
   node.setVncPassword(argv[0]->getValueAsCString());
   AuditModifiedByScript(vm, node, L"Node::setVNCPassword");
   *result = vm->createValue(true);
   return OVSL_ERR_SUCCESS;
}

constexpr wchar_t SET_EXPECTED_CAPABILITIES[] = L"Node::setExpectedCapabilities";
constexpr wchar_t SET_IFXTABLE_USAGE_MODE[] = L"Node::setIfXTableUsageMode";
constexpr wchar_t SET_POLL_COUNT[] = L"Node::setPollCountForStatusChange";
constexpr wchar_t SET_PRODUCT_CODE[] = L"Node::setProductCode";
constexpr wchar_t SET_PRODUCT_NAME[] = L"Node::setProductName";
constexpr wchar_t SET_PRODUCT_VERSION[] = L"Node::setProductVersion";
constexpr wchar_t SET_SERIAL_NUMBER[] = L"Node::setSerialNumber";
constexpr wchar_t SET_VENDOR[] = L"Node::setVendor";

const NetObjMethod s_settingMethods[] = {
    {"setExpectedCapabilities", SetNumber<SET_EXPECTED_CAPABILITIES, ApplyExpectedCapabilities>, 1},
    {"setIfXTableUsageMode", SetNumber<SET_IFXTABLE_USAGE_MODE, ApplyIfXTableUsageMode>, 1},
    {"setPollCountForStatusChange", SetNumber<SET_POLL_COUNT, ApplyPollCount>, 1},
    {"setProductCode", SetText<&Node::setProductCode, SET_PRODUCT_CODE>, 1},
    {"setProductName", SetText<&Node::setProductName, SET_PRODUCT_NAME>, 1},
    {"setProductVersion", SetText<&Node::setProductVersion, SET_PRODUCT_VERSION>, 1},
    {"setSerialNumber", SetText<&Node::setSerialNumber, SET_SERIAL_NUMBER>, 1},
    {"setVendor", SetText<&Node::setVendor, SET_VENDOR>, 1},
    {"setVNCPassword", SetVncPassword, 1},
};
} // namespace

Node &ScriptNodeOf(OVSL_Object *object)
{
   return static_cast<Node &>(TargetOf(object));
}

NetObjMethodGroup NodeSettingMethods()
{
   return GroupOf(s_settingMethods);
}
