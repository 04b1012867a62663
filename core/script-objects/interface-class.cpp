// The script class "Interface": its attributes and flags, and the methods that set or clear its
// peer, switch its status polls, topology and ICMP inclusion, set its expected state and poll
// count, and wake the host behind it, each under the right it needs.
#include "ovcore-script-objects-interface.h"

#include "dctarget-methods.h"
#include "ovcore-classes-interface.h"
#include "ovcore-objects-lookup.h"

#include <ovrcc.h>

// Gives scripts the attributes and methods of one interface on top of what the NetObj class
// offers. The constructor adds the method table, and getAttr turns to the attribute table when the
// base class has no answer. The handlers defined here check the caller's right before they change
// anything, then act, audit and set the result. A missing right ends in Refuse, while a wrong
// argument type returns an error code.
OVSL_InterfaceClass g_ovslInterfaceClass;

namespace
{
// Named arrays are needed because a string literal cannot be a template argument, and FlagSwitch
// and InclusionSwitch take their label as one.
constexpr wchar_t ENABLE_AGENT_STATUS_POLLING[] = L"enableAgentStatusPolling";
constexpr wchar_t ENABLE_ICMP_STATUS_POLLING[] = L"enableICMPStatusPolling";
constexpr wchar_t ENABLE_SNMP_STATUS_POLLING[] = L"enableSNMPStatusPolling";
constexpr wchar_t SET_EXCLUDE_FROM_TOPOLOGY[] = L"Interface::setExcludeFromTopology";
constexpr wchar_t SET_INCLUDE_IN_ICMP_POLL[] = L"Interface::setIncludeInIcmpPoll";
} // namespace

static Interface &InterfaceOf(const std::shared_ptr<NetObj> &object)
{
   // The cast is unchecked: it relies on this script class being bound to interface objects alone.
   return static_cast<Interface &>(*object);
}

static Interface &InterfaceOf(OVSL_Object *object)
{
   return static_cast<Interface &>(TargetOf(object));
}

static OVSL_Value *FlagValue(const std::shared_ptr<NetObj> &object, OVSL_VM *vm, uint32_t flag)
{
   return vm->createValue((InterfaceOf(object).getFlags() & flag) != 0);
}

static const OVSL_AttributeReader<std::shared_ptr<NetObj>> s_interfaceAttributes[] = {
    {"expectedState", [](const std::shared_ptr<NetObj> &o, OVSL_VM *vm) { return vm->createValue(InterfaceOf(o).getExpectedState()); }},
    {"isExcludedFromTopology", [](const std::shared_ptr<NetObj> &o, OVSL_VM *vm) { return FlagValue(o, vm, IF_EXCLUDE_FROM_TOPOLOGY); }},
    {"isIncludedInIcmpPoll", [](const std::shared_ptr<NetObj> &o, OVSL_VM *vm) { return FlagValue(o, vm, IF_INCLUDE_IN_ICMP_POLL); }},
    {"isLoopback", [](const std::shared_ptr<NetObj> &o, OVSL_VM *vm) { return FlagValue(o, vm, IF_LOOPBACK); }},
    {"isManuallyCreated", [](const std::shared_ptr<NetObj> &o, OVSL_VM *vm) { return FlagValue(o, vm, IF_CREATED_MANUALLY); }},
    {"isPhysicalPort", [](const std::shared_ptr<NetObj> &o, OVSL_VM *vm) { return FlagValue(o, vm, IF_PHYSICAL_PORT); }},
};

static void AuditCall(OVSL_VM *vm, const Interface &iface, const wchar_t *function)
{
   AuditModifiedByScript(vm, iface, function);
}

static int ClearPeer(OVSL_Object *object, int, OVSL_Value **, OVSL_Value **result, OVSL_VM *vm)
{
   Interface &iface = InterfaceOf(object);
   if (!MayModify(vm, iface))
      return Refuse(vm, result);
   // Read before anything is cleared, since both ends of the link are cleared by id below. Zero
   // means there is no peer: the call then returns null and leaves no audit entry.
   uint32_t peerId = iface.getPeerInterfaceId();
   if (peerId == 0)
      return ReturnNull(vm, result);
   ClearPeerOfObject(peerId);
   ClearPeerOfObject(iface.getId());
   AuditCall(vm, iface, L"Interface::clearPeer");
   return ReturnNull(vm, result);
}

// The peer an argument names: an interface object, or the identifier of an interface.
static int PeerArgument(OVSL_Value *value, std::shared_ptr<Interface> *peer)
{
   // The class test comes before the cast, so an object of another class falls through to the
   // integer test and ends as OVSL_ERR_NOT_OBJECT.
   if (value->isObject() && value->getValueAsObject()->getClass()->isInstanceOf(g_ovslInterfaceClass.getName()))
   {
      *peer = std::static_pointer_cast<Interface>(OVSL_NetObjClass::objectOf(value->getValueAsObject()));
      return OVSL_ERR_SUCCESS;
   }
   // The lookup by id asks for OBJECT_INTERFACE, which makes the cast valid. An unknown id leaves
   // the peer null under a success code, and SetPeer has to test for that.
   if (!value->isInteger())
      return OVSL_ERR_NOT_OBJECT;
   *peer = std::static_pointer_cast<Interface>(FindObjectById(value->getValueAsUInt32(), OBJECT_INTERFACE));
   return OVSL_ERR_SUCCESS;
}

static int SetPeer(OVSL_Object *object, int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   auto iface = std::static_pointer_cast<Interface>(OVSL_NetObjClass::objectOf(object));
   if (!MayModify(vm, *iface))
      return Refuse(vm, result);
   std::shared_ptr<Interface> peer;
   if (int rc = PeerArgument(argv[0], &peer); rc != OVSL_ERR_SUCCESS)
      return rc;
   // Covers a null peer from an unknown id, an interface named as its own peer, and a peer the
   // caller may not modify. The null test must come first, as the last test dereferences the
   // pointer.
   if (peer == nullptr || peer == iface || !MayModify(vm, *peer))
      return Refuse(vm, result);
   // A failed link is no script error: the script receives false, and the audit entry is written
   // only for a link that was made.
   bool linked = Interface::setPeerInterface(iface, peer);
   if (linked)
      vm->writeAuditLog(SCRIPT_AUDIT_SUBSYSTEM, true, iface->getId(), L"Peer of interface %ls [%u] set to interface %ls [%u] by script",
                        iface->getName(), iface->getId(), peer->getName(), peer->getId());
   *result = vm->createValue(linked);
   return OVSL_ERR_SUCCESS;
}

// A flag setter of the interface with the truth of the argument, audited by its function label.
template <void (Interface::*setter)(bool), const wchar_t *function>
int InclusionSwitch(OVSL_Object *object, int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   Interface &iface = InterfaceOf(object);
   if (!MayModify(vm, iface))
      return Refuse(vm, result);
   (iface.*setter)(argv[0]->isTrue());
   AuditCall(vm, iface, function);
   return ReturnNull(vm, result);
}

static int SetExpectedState(OVSL_Object *object, int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   Interface &iface = InterfaceOf(object);
   if (!MayModify(vm, iface))
      return Refuse(vm, result);
   if (!argv[0]->isString())
      return OVSL_ERR_NOT_STRING;
   // A negative state marks text that names no state; the call then returns null and changes
   // nothing.
   int state = ExpectedInterfaceStateOf(argv[0]);
   if (state < 0)
      return ReturnNull(vm, result);
   // Taken from the flags before the change so that the audit entry can show the old name beside
   // the new one. The mask isolates the state's bits and the shift brings them down to the plain
   // state number.
   int oldState = (iface.getFlags() & IF_EXPECTED_STATE_MASK) >> IF_EXPECTED_STATE_SHIFT;
   iface.setExpectedState(state);
   vm->writeAuditLogWithValues(SCRIPT_AUDIT_SUBSYSTEM, true, iface.getId(), ExpectedInterfaceStateName(oldState), ExpectedInterfaceStateName(state),
                               'T', L"Expected state of interface %ls [%u] on node %ls changed by script", iface.getName(), iface.getId(),
                               iface.getParentNodeName().cstr());
   return ReturnNull(vm, result);
}

static int SetPollCountForStatusChange(OVSL_Object *object, int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   Interface &iface = InterfaceOf(object);
   if (!MayModify(vm, iface))
      return Refuse(vm, result);
   if (!argv[0]->isInteger())
      return OVSL_ERR_NOT_INTEGER;
   // Zero is accepted and passed on. A negative count is dropped with a null result and no audit
   // entry, not reported as an error.
   int32_t count = argv[0]->getValueAsInt32();
   if (count < 0)
      return ReturnNull(vm, result);
   iface.setRequiredPollCount(count);
   AuditCall(vm, iface, L"Interface::setPollCountForStatusChange");
   return ReturnNull(vm, result);
}

static int WakeUp(OVSL_Object *object, int, OVSL_Value **, OVSL_Value **result, OVSL_VM *vm)
{
   Interface &iface = InterfaceOf(object);
   // Waking a host needs the control right, where the other handlers ask for the modify right.
   if (!IsAllowed(vm, OBJECT_ACCESS_CONTROL, iface))
      return Refuse(vm, result);
   // The outcome is audited either way, so failed attempts are recorded too.
   bool sent = (iface.wakeUp() == RCC_SUCCESS);
   vm->writeAuditLog(SCRIPT_AUDIT_SUBSYSTEM, sent, iface.getId(), L"Wakeup packet sent via interface %ls [%u] by script", iface.getName(),
                     iface.getId());
   *result = vm->createValue(sent);
   return OVSL_ERR_SUCCESS;
}

// g_ovslInterfaceClass is defined earlier in this file and its constructor reads this table, so
// the rows must stay constant expressions; a table filled at run time would not be ready then. The
// enable methods clear a disable bit for true, while the InclusionSwitch rows pass the truth of
// the argument on unchanged.
static const NetObjMethod s_interfaceMethods[] = {
    {"clearPeer", ClearPeer, 0},
    {"enableAgentStatusPolling", FlagSwitch<IF_DISABLE_AGENT_STATUS_POLL, ENABLE_AGENT_STATUS_POLLING>, 1},
    {"enableICMPStatusPolling", FlagSwitch<IF_DISABLE_ICMP_STATUS_POLL, ENABLE_ICMP_STATUS_POLLING>, 1},
    {"enableSNMPStatusPolling", FlagSwitch<IF_DISABLE_SNMP_STATUS_POLL, ENABLE_SNMP_STATUS_POLLING>, 1},
    {"setExcludeFromTopology", InclusionSwitch<&Interface::setExcludeFromTopology, SET_EXCLUDE_FROM_TOPOLOGY>, 1},
    {"setExpectedState", SetExpectedState, 1},
    {"setIncludeInIcmpPoll", InclusionSwitch<&Interface::setIncludeInIcmpPoll, SET_INCLUDE_IN_ICMP_POLL>, 1},
    {"setPeer", SetPeer, 1},
    {"setPollCountForStatusChange", SetPollCountForStatusChange, 1},
    {"wakeUp", WakeUp, 0},
};

OVSL_InterfaceClass::OVSL_InterfaceClass()
{
   setName(L"Interface");
   AddMethods(m_methods, GroupOf(s_interfaceMethods));
}

OVSL_Value *OVSL_InterfaceClass::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   // The base class is asked first, so a name it answers hides the same name in the table below.
   OVSL_Value *value = OVSL_NetObjClass::getAttr(object, name);
   return (value != nullptr) ? value : getTableAttribute(object, name, s_interfaceAttributes);
}

OVSL_Value *CreateInterfaceScriptObject(OVSL_VM *vm, const std::shared_ptr<Interface> &iface)
{
   return (iface != nullptr) ? iface->createOVSLObject(vm) : vm->createValue();
}
