// The script class "Interface": every attribute of an interface after those of "NetObj" (states,
// addresses, physical place, peer, OSPF, spanning tree, utilisation, ICMP statistics), and the
// methods that set or clear its peer, switch its status polls, topology and ICMP inclusion, set its
// expected state and poll count, and wake the host behind it, each under the right it needs.
#include "ovcore-classes-interface-script.h"

#include "../script-objects/dctarget-methods.h"
#include "ovcore-classes-interface.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-script-read.h"
#include "ovcore-topology-link-layer.h"
#include "ovcore-topology-ospf.h"

#include <ovinetaddr.h>
#include <ovlog.h>
#include <ovmacaddr.h>
#include <ovrcc.h>
#include <ovsl-array.h>
#include <ovsl-netclasses.h>
#include <ovsl-vm.h>
#include <ovsrvflags.h>

#include <cwchar>

// Exposes interfaces to scripts through two tables, one of attribute readers and one of methods.
// The constructor registers the methods; getAttr asks the base class first and then searches the
// attribute table. The methods follow one pattern: check the caller's right, check the argument,
// change the interface and write to the audit log. Attributes that lead to another object return
// null where it does not exist or may not be shown. This single instance also supplies the class
// name by which setPeer recognises an interface argument.
OVSL_InterfaceClass g_ovslInterfaceClass;

namespace
{
constexpr wchar_t OVSL_OBJECTS_DEBUG_TAG[] = L"ovsl.objects";
// The labels are named arrays because they serve as template arguments: a string literal cannot be
// one, whereas the address of an array with static storage can.
constexpr wchar_t ENABLE_AGENT_STATUS_POLLING[] = L"enableAgentStatusPolling";
constexpr wchar_t ENABLE_ICMP_STATUS_POLLING[] = L"enableICMPStatusPolling";
constexpr wchar_t ENABLE_SNMP_STATUS_POLLING[] = L"enableSNMPStatusPolling";
constexpr wchar_t SET_EXCLUDE_FROM_TOPOLOGY[] = L"Interface::setExcludeFromTopology";
constexpr wchar_t SET_INCLUDE_IN_ICMP_POLL[] = L"Interface::setIncludeInIcmpPoll";
} // namespace

// The cast is unchecked, so the object must really be an Interface. The result refers into the
// object and is valid only as long as something keeps that object alive.
static Interface &InterfaceOf(const std::shared_ptr<NetObj> &object)
{
   return static_cast<Interface &>(*object);
}

static Interface &InterfaceOf(OVSL_Object *object)
{
   return static_cast<Interface &>(TargetOf(object));
}

using Object = std::shared_ptr<NetObj>;

// True if at least one bit of the mask is set.
static OVSL_Value *FlagValue(const Object &object, OVSL_VM *vm, uint32_t flag)
{
   return vm->createValue((InterfaceOf(object).getFlags() & flag) != 0);
}

// Widens the 16-bit state so that scripts receive an ordinary signed integer.
static OVSL_Value *InterfaceStateValue(OVSL_VM *vm, int16_t state)
{
   return vm->createValue(static_cast<int32_t>(state));
}

static OVSL_Value *InterfaceTextValue(OVSL_VM *vm, const String &text)
{
   return vm->createValue(text.cstr());
}

// The statistic is a template argument, which gives each one its own function with the signature
// the attribute table needs. A statistic that is not available becomes null, so scripts can tell
// it from a measured 0.
template <IcmpStatFunction function> OVSL_Value *InterfaceIcmpStatistic(const Object &object, OVSL_VM *vm)
{
   wchar_t text[64];
   return InterfaceOf(object).getIcmpStatistic(function, text, 64) ? vm->createValue(text) : vm->createValue();
}

// Tenths of a percent as "15.7"; a negative value means not known.
static OVSL_Value *InterfaceUtilizationValue(OVSL_VM *vm, int32_t tenths)
{
   if (tenths < 0)
      return vm->createValue();
   wchar_t text[32];
   // Quotient and remainder give the two parts: 157 becomes "15.7", 5 becomes "0.5" and 1000
   // becomes "100.0". Negative numbers must not get this far, as the remainder would carry a sign
   // of its own.
   swprintf(text, 32, L"%d.%d", tenths / 10, tenths % 10);
   return vm->createValue(text);
}

// The zero initialisers provide the values for an interface on which the OSPF query fills in
// nothing.
struct InterfaceOspfFields
{
   uint32_t area = 0;
   int16_t type = 0;
   int16_t state = 0;
};

// An interface that is no OSPF interface reads as area 0 with state and type 0.
static InterfaceOspfFields InterfaceOspfOf(const Object &object)
{
   InterfaceOspfFields fields;
   InterfaceOf(object).getOSPFInformation(&fields.area, &fields.type, &fields.state);
   return fields;
}

// Works on its own copy of the list, so the interface may change while the objects are created. No
// addresses give an empty array, not null, and scripts can loop over the result without a test.
static OVSL_Value *InterfaceAddressListValue(const Object &object, OVSL_VM *vm)
{
   InetAddressList addresses = InterfaceOf(object).getIpAddressList();
   auto array = new OVSL_Array(vm);
   for (int i = 0; i < addresses.size(); i++)
      array->append(OVSL_InetAddressClass::createObject(vm, addresses.get(i)));
   return vm->createValue(array);
}

// As with the addresses, no VLANs give an empty array.
static OVSL_Value *InterfaceVlanListValue(const Object &object, OVSL_VM *vm)
{
   IntegerArray<uint32_t> vlans = InterfaceOf(object).getVlans();
   auto array = new OVSL_Array(vm);
   for (int i = 0; i < vlans.size(); i++)
      array->append(vm->createValue(vlans.get(i)));
   return vm->createValue(array);
}

// Whether the node of the peer may be shown to a script running for this interface's node: always,
// unless the server checks trusted objects.
static bool PeerTrustsNode(const std::shared_ptr<NetObj> &peerNode, uint32_t nodeId)
{
   // The server flag is tested by the callers, not here. The question is put to the peer's node,
   // which decides whether it trusts the given node; a missing node or a node id of 0 counts as no
   // trust.
   return (peerNode != nullptr) && (nodeId != 0) && peerNode->isTrustedObject(nodeId);
}

static OVSL_Value *PeerInterfaceValue(const Object &object, OVSL_VM *vm)
{
   Interface &iface = InterfaceOf(object);
   // The lookup is restricted to interfaces. If the peer is an access point, whose id is stored as
   // the peer interface too, the result is null, and peerNode is the attribute that leads to it.
   std::shared_ptr<NetObj> peer = FindObjectById(iface.getPeerInterfaceId(), OBJECT_INTERFACE);
   if (peer == nullptr)
      return vm->createValue();
   if (IsServerFlagSet(AF_CHECK_TRUSTED_OBJECTS))
   {
      uint32_t peerNodeId = static_cast<Interface &>(*peer).getParentNodeId();
      std::shared_ptr<NetObj> peerNode = (peerNodeId != 0) ? FindObjectById(peerNodeId) : nullptr;
      // While trust is being checked, a link with a missing node on either side cannot be judged,
      // so it is treated as not visible. With the check off, the peer interface is returned even
      // then.
      if (peerNode == nullptr || iface.getParentNodeId() == 0)
         return vm->createValue();
      if (!PeerTrustsNode(peerNode, iface.getParentNodeId()))
      {
         // The refusal appears only in the debug log; the script sees the same null as for an
         // interface without a peer.
         ovlog_debug_tag(OVSL_OBJECTS_DEBUG_TAG, 4, L"OVSL::Interface::peerInterface(%ls [%u]): access denied for node %ls [%u]",
                         iface.getName(), iface.getId(), peerNode->getName(), peerNode->getId());
         return vm->createValue();
      }
   }
   return ReadableObjectForOVSL(vm, peer);
}

static OVSL_Value *PeerNodeValue(const Object &object, OVSL_VM *vm)
{
   Interface &iface = InterfaceOf(object);
   // Looked up without a class, because the stored id can be that of an access point as well as of
   // a node.
   std::shared_ptr<NetObj> peerNode = FindObjectById(iface.getPeerNodeId());
   if (peerNode == nullptr)
      return vm->createValue();
   // PeerTrustsNode returns false for a parent id of 0, so an interface without a node is refused
   // here as well.
   if (IsServerFlagSet(AF_CHECK_TRUSTED_OBJECTS) && !PeerTrustsNode(peerNode, iface.getParentNodeId()))
   {
      ovlog_debug_tag(OVSL_OBJECTS_DEBUG_TAG, 4, L"OVSL::Interface::peerNode(%ls [%d]): access denied for node %ls [%d]", iface.getName(),
                      iface.getId(), peerNode->getName(), peerNode->getId());
      return vm->createValue();
   }
   return ReadableObjectForOVSL(vm, peerNode);
}

// An entry is reached only if the base class does not answer to its name, so an entry named like a
// "NetObj" attribute would stay hidden. macAddr and macAddress give the same text. Each OSPF
// attribute queries the interface anew, so type and state read one after the other can stem from
// different moments.
static const OVSL_AttributeReader<Object> s_interfaceAttributes[] = {
    {"adminState", [](const Object &o, OVSL_VM *vm) { return vm->createValue(static_cast<int32_t>(InterfaceOf(o).getAdminState())); }},
    {"bridgePortNumber", [](const Object &o, OVSL_VM *vm) { return vm->createValue(InterfaceOf(o).getBridgePortNumber()); }},
    {"chassis", [](const Object &o, OVSL_VM *vm) { return vm->createValue(InterfaceOf(o).getPhysicalLocation().chassis); }},
    {"description", [](const Object &o, OVSL_VM *vm) { return InterfaceTextValue(vm, InterfaceOf(o).getDescription()); }},
    {"dot1xBackendAuthState",
     [](const Object &o, OVSL_VM *vm) { return InterfaceStateValue(vm, InterfaceOf(o).getDot1xBackendAuthState()); }},
    {"dot1xPaeAuthState", [](const Object &o, OVSL_VM *vm) { return InterfaceStateValue(vm, InterfaceOf(o).getDot1xPaeAuthState()); }},
    {"expectedState",
     [](const Object &o, OVSL_VM *vm) { return vm->createValue(static_cast<uint32_t>(InterfaceOf(o).getExpectedState())); }},
    {"flags", [](const Object &o, OVSL_VM *vm) { return vm->createValue(InterfaceOf(o).getFlags()); }},
    {"icmpAverageRTT", InterfaceIcmpStatistic<ICMP_STAT_AVERAGE>},
    {"icmpLastRTT", InterfaceIcmpStatistic<ICMP_STAT_LAST>},
    {"icmpMaxRTT", InterfaceIcmpStatistic<ICMP_STAT_MAX>},
    {"icmpMinRTT", InterfaceIcmpStatistic<ICMP_STAT_MIN>},
    {"icmpPacketLoss", InterfaceIcmpStatistic<ICMP_STAT_LOSS>},
    {"ifAlias", [](const Object &o, OVSL_VM *vm) { return InterfaceTextValue(vm, InterfaceOf(o).getIfAlias()); }},
    {"ifIndex", [](const Object &o, OVSL_VM *vm) { return vm->createValue(InterfaceOf(o).getIfIndex()); }},
    {"ifName", [](const Object &o, OVSL_VM *vm) { return InterfaceTextValue(vm, InterfaceOf(o).getIfName()); }},
    {"ifType", [](const Object &o, OVSL_VM *vm) { return vm->createValue(InterfaceOf(o).getIfType()); }},
    {"inboundUtilization",
     [](const Object &o, OVSL_VM *vm) { return InterfaceUtilizationValue(vm, InterfaceOf(o).getInboundUtilization()); }},
    {"ipAddressList", InterfaceAddressListValue},
    {"isExcludedFromTopology", [](const Object &o, OVSL_VM *vm) { return vm->createValue(InterfaceOf(o).isExcludedFromTopology()); }},
    {"isIncludedInIcmpPoll", [](const Object &o, OVSL_VM *vm) { return FlagValue(o, vm, IF_INCLUDE_IN_ICMP_POLL); }},
    {"isLoopback", [](const Object &o, OVSL_VM *vm) { return FlagValue(o, vm, IF_LOOPBACK); }},
    {"isManuallyCreated", [](const Object &o, OVSL_VM *vm) { return FlagValue(o, vm, IF_CREATED_MANUALLY); }},
    {"isOSPF", [](const Object &o, OVSL_VM *vm) { return FlagValue(o, vm, IF_OSPF_INFORMATION); }},
    {"isPhysicalPort", [](const Object &o, OVSL_VM *vm) { return FlagValue(o, vm, IF_PHYSICAL_PORT); }},
    {"macAddr", [](const Object &o, OVSL_VM *vm)
     { return InterfaceTextValue(vm, InterfaceOf(o).getMacAddress().toString(MacAddressNotation::COLON_SEPARATED)); }},
    {"macAddress", [](const Object &o, OVSL_VM *vm)
     { return InterfaceTextValue(vm, InterfaceOf(o).getMacAddress().toString(MacAddressNotation::COLON_SEPARATED)); }},
    {"module", [](const Object &o, OVSL_VM *vm) { return vm->createValue(InterfaceOf(o).getPhysicalLocation().module); }},
    {"mtu", [](const Object &o, OVSL_VM *vm) { return vm->createValue(InterfaceOf(o).getMtu()); }},
    {"node", [](const Object &o, OVSL_VM *vm) { return ReadableObjectForOVSL(vm, InterfaceOf(o).getParentNodeId()); }},
    {"operState", [](const Object &o, OVSL_VM *vm) { return vm->createValue(static_cast<int32_t>(InterfaceOf(o).getOperState())); }},
    {"ospfAreaId", [](const Object &o, OVSL_VM *vm) { return InterfaceTextValue(vm, InetAddress(InterfaceOspfOf(o).area).toString()); }},
    {"ospfState", [](const Object &o, OVSL_VM *vm) { return InterfaceStateValue(vm, InterfaceOspfOf(o).state); }},
    {"ospfStateText", [](const Object &o, OVSL_VM *vm) { return vm->createValue(OSPFInterfaceStateToText(InterfaceOspfOf(o).state)); }},
    {"ospfType", [](const Object &o, OVSL_VM *vm) { return InterfaceStateValue(vm, InterfaceOspfOf(o).type); }},
    {"ospfTypeText", [](const Object &o, OVSL_VM *vm) { return vm->createValue(OSPFInterfaceTypeToText(InterfaceOspfOf(o).type)); }},
    {"outboundUtilization",
     [](const Object &o, OVSL_VM *vm) { return InterfaceUtilizationValue(vm, InterfaceOf(o).getOutboundUtilization()); }},
    {"peerInterface", PeerInterfaceValue},
    {"peerLastUpdateTime",
     [](const Object &o, OVSL_VM *vm) { return vm->createValue(static_cast<int64_t>(InterfaceOf(o).getPeerLastUpdated())); }},
    {"peerNode", PeerNodeValue},
    {"pic", [](const Object &o, OVSL_VM *vm) { return vm->createValue(InterfaceOf(o).getPhysicalLocation().pic); }},
    {"pollCountForStatusChange", [](const Object &o, OVSL_VM *vm) { return vm->createValue(InterfaceOf(o).getRequiredPollCount()); }},
    {"port", [](const Object &o, OVSL_VM *vm) { return vm->createValue(InterfaceOf(o).getPhysicalLocation().port); }},
    {"speed", [](const Object &o, OVSL_VM *vm) { return vm->createValue(InterfaceOf(o).getSpeed()); }},
    {"stpState", [](const Object &o, OVSL_VM *vm) { return InterfaceStateValue(vm, InterfaceOf(o).getStpPortState()); }},
    {"stpStateText", [](const Object &o, OVSL_VM *vm) { return vm->createValue(STPPortStateToText(InterfaceOf(o).getStpPortState())); }},
    {"vlans", InterfaceVlanListValue},
    {"zone", [](const Object &o, OVSL_VM *vm) { return ReadableZoneForOVSL(vm, o->getZoneUIN()); }},
    {"zoneUIN", [](const Object &o, OVSL_VM *vm) { return vm->createValue(o->getZoneUIN()); }},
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
   // Must be read before anything is cleared, since clearing this interface resets the id to 0.
   // Without a peer the call ends here, leaving no audit entry.
   uint32_t peerId = iface.getPeerInterfaceId();
   if (peerId == 0)
      return ReturnNull(vm, result);
   // Clearing works on one side at a time, so both ends are named. Going by object id lets the
   // same call handle an interface and an access point as the peer.
   ClearPeerOfObject(peerId);
   ClearPeerOfObject(iface.getId());
   AuditCall(vm, iface, L"Interface::clearPeer");
   return ReturnNull(vm, result);
}

// The peer an argument names: an interface object, or the identifier of an interface.
static int PeerArgument(OVSL_Value *value, std::shared_ptr<Interface> *peer)
{
   // The class test has to come before the static cast, which would accept any object. It goes by
   // class name through isInstanceOf.
   if (value->isObject() && value->getValueAsObject()->getClass()->isInstanceOf(g_ovslInterfaceClass.getName()))
   {
      *peer = std::static_pointer_cast<Interface>(OVSL_NetObjClass::objectOf(value->getValueAsObject()));
      return OVSL_ERR_SUCCESS;
   }
   // An integer is taken as an object id. If no interface has that id, the result is still success
   // with a null pointer, which the caller has to test for.
   if (!value->isInteger())
      return OVSL_ERR_NOT_OBJECT;
   *peer = std::static_pointer_cast<Interface>(FindObjectById(value->getValueAsUInt32(), OBJECT_INTERFACE));
   return OVSL_ERR_SUCCESS;
}

// Needs the right to modify both interfaces, because both ends are changed. The shared pointers
// keep the two objects alive throughout the call.
static int SetPeer(OVSL_Object *object, int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   auto iface = std::static_pointer_cast<Interface>(OVSL_NetObjClass::objectOf(object));
   if (!MayModify(vm, *iface))
      return Refuse(vm, result);
   std::shared_ptr<Interface> peer;
   if (int rc = PeerArgument(argv[0], &peer); rc != OVSL_ERR_SUCCESS)
      return rc;
   // The null test must come first, as the last condition dereferences the peer. An unknown id,
   // the interface itself and a peer without the needed right all end in the same refusal.
   if (peer == nullptr || peer == iface || !MayModify(vm, *peer))
      return Refuse(vm, result);
   // False if either interface has no parent node. The script receives that result, and only a
   // link that was made is audited.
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
   // The setter is a template argument, so one body yields a separate function for each switch
   // that fits the method table. It takes the truth of any value, so there is no type check on the
   // argument.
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
   int state = ExpectedInterfaceStateOf(argv[0]);
   // A text that names no expected state returns null and leaves both the interface and the audit
   // log untouched.
   if (state < 0)
      return ReturnNull(vm, result);
   // Taken out of the flags before the setter runs, as the audit entry needs the old value beside
   // the new one. The mask isolates the state's bits, and the shift moves them down to a plain
   // number.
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
   int32_t count = argv[0]->getValueAsInt32();
   // A negative count is ignored and returns null, the same as a successful call. Zero is accepted
   // and passed on.
   if (count < 0)
      return ReturnNull(vm, result);
   iface.setRequiredPollCount(count);
   AuditCall(vm, iface, L"Interface::setPollCountForStatusChange");
   return ReturnNull(vm, result);
}

// Asks for the control right, not the modify right used by the other methods here, since the call
// sends a packet and changes no setting.
static int WakeUp(OVSL_Object *object, int, OVSL_Value **, OVSL_Value **result, OVSL_VM *vm)
{
   Interface &iface = InterfaceOf(object);
   if (!IsAllowed(vm, OBJECT_ACCESS_CONTROL, iface))
      return Refuse(vm, result);
   bool sent = (iface.wakeUp() == RCC_SUCCESS);
   // Both outcomes are audited; the second argument records whether the packet went out, and the
   // script receives the same value.
   vm->writeAuditLog(SCRIPT_AUDIT_SUBSYSTEM, sent, iface.getId(), L"Wakeup packet sent via interface %ls [%u] by script", iface.getName(),
                     iface.getId());
   *result = vm->createValue(sent);
   return OVSL_ERR_SUCCESS;
}

// The number is the argument count. The handlers with 1 read argv[0] without checking how many
// arguments they got, so the count here has to agree with what the function uses.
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
   // This name is also what PeerArgument compares against when it is given an object.
   setName(L"Interface");
   AddMethods(m_methods, GroupOf(s_interfaceMethods));
}

// The table is searched only when the base class returns a null pointer. A script null is a value
// of its own, so a base attribute that evaluates to null ends the search.
OVSL_Value *OVSL_InterfaceClass::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   OVSL_Value *value = OVSL_NetObjClass::getAttr(object, name);
   return (value != nullptr) ? value : getTableAttribute(object, name, s_interfaceAttributes);
}
