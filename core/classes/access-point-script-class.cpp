// The script class "AccessPoint": the access point's own attributes after those of
// "DataCollectionTarget", with its controller, domain and wired peers shown only to a script that
// may read them.
#include "ovcore-classes-accesspoint-script.h"

#include "ovcore-classes-accesspoint.h"
#include "ovcore-classes-interface.h"
#include "ovcore-classes-wirelessdomain.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-script-read.h"

#include <ovlog.h>
#include <ovmacaddr.h>
#include <ovsharedstring.h>
#include <ovsl-vm.h>
#include <ovsrvflags.h>

// Answers a script's reads of an access point's attributes: getAttr asks the data collection
// target class first and then looks the name up in s_accessPointAttributes. Each reader in that
// table gets the object as a shared pointer, casts it to AccessPoint and builds a script value
// from the getters, which do their own locking. Readers that give out a linked object pass it
// through ReadableObjectForOVSL, and the two peer readers first check trust in the controller node
// while AF_CHECK_TRUSTED_OBJECTS is set. AccessPoint::createOVSLObject ties script objects to this
// one instance.
OVSL_AccessPointClass g_ovslAccessPointClass;

OVSL_AccessPointClass::OVSL_AccessPointClass()
{
   setName(L"AccessPoint");
}

namespace
{
constexpr wchar_t OVSL_OBJECTS_DEBUG_TAG[] = L"ovsl.objects";

using Object = std::shared_ptr<NetObj>;

// The cast is unchecked. It holds because createOVSLObject, which pairs an object with this class,
// passes an AccessPoint; the pointer must not be null.
AccessPoint &AccessPointOf(const Object &object)
{
   return static_cast<AccessPoint &>(*object);
}

// Absent texts read as empty strings.
OVSL_Value *TextValue(OVSL_VM *vm, const SharedString &text)
{
   return vm->createValue(text.cstr());
}

// While the server checks trusted objects, a peer is shown only when its node trusts the access
// point's controller node; an access point without a controller sees no peer at all.
bool PeerTrustsController(const AccessPoint &accessPoint, const NetObj &peerNode, const wchar_t *attribute)
{
   std::shared_ptr<NetObj> controller = accessPoint.getController();
   // The question is put to the peer's node about the controller, not the other way round: with
   // controller 10 and peer node 20, it is node 20 that must trust 10.
   if ((controller != nullptr) && peerNode.isTrustedObject(controller->getId()))
      return true;
   // The attribute's name serves only this log line. The script gets no error, since the callers
   // turn false into an empty value.
   ovlog_debug_tag(OVSL_OBJECTS_DEBUG_TAG, 4, L"OVSL::AccessPoint::%ls(%ls [%u]): access denied for node %ls [%u]", attribute,
                   accessPoint.getName(), accessPoint.getId(), peerNode.getName(), peerNode.getId());
   return false;
}

// Without a controller node or a node of the peer interface, the check is not even made.
OVSL_Value *PeerInterfaceValue(const Object &object, OVSL_VM *vm)
{
   AccessPoint &accessPoint = AccessPointOf(object);
   // The search is limited to interfaces, so an ID that finds none ends in an empty value and the
   // cast to Interface below is sound.
   std::shared_ptr<NetObj> peer = FindObjectById(accessPoint.getPeerInterfaceId(), OBJECT_INTERFACE);
   if (peer == nullptr)
      return vm->createValue();
   if (IsServerFlagSet(AF_CHECK_TRUSTED_OBJECTS))
   {
      // Trust is asked of a node, so for an interface its parent node is looked up first.
      std::shared_ptr<NetObj> peerNode = FindObjectById(static_cast<Interface &>(*peer).getParentNodeId(), OBJECT_NODE);
      // The controller is tested here before PeerTrustsController is called, so a missing one is
      // refused without a log line. PeerNodeValue has no such test, and there the refusal is
      // logged.
      if ((peerNode == nullptr) || (accessPoint.getController() == nullptr) ||
          !PeerTrustsController(accessPoint, *peerNode, L"peerInterface"))
         return vm->createValue();
   }
   // This step applies whether or not the server flag is set.
   return ReadableObjectForOVSL(vm, peer);
}

OVSL_Value *PeerNodeValue(const Object &object, OVSL_VM *vm)
{
   AccessPoint &accessPoint = AccessPointOf(object);
   std::shared_ptr<NetObj> peer = FindObjectById(accessPoint.getPeerNodeId(), OBJECT_NODE);
   // The null test must come first, because PeerTrustsController takes the peer by reference. With
   // the flag off, the trust check is skipped.
   if ((peer == nullptr) || (IsServerFlagSet(AF_CHECK_TRUSTED_OBJECTS) && !PeerTrustsController(accessPoint, *peer, L"peerNode")))
      return vm->createValue();
   return ReadableObjectForOVSL(vm, peer);
}

// The entries stand in alphabetical order. The readers for controller and wirelessDomain return
// objects by way of ReadableObjectForOVSL, while controllerId and wirelessDomainId return the
// plain numbers. downSince reads 0 while the access point is up.
const OVSL_AttributeReader<Object> s_accessPointAttributes[] = {
    {"apState", [](const Object &o, OVSL_VM *vm) { return vm->createValue(static_cast<int32_t>(AccessPointOf(o).getApState())); }},
    {"controller", [](const Object &o, OVSL_VM *vm) { return ReadableObjectForOVSL(vm, AccessPointOf(o).getController()); }},
    {"controllerId", [](const Object &o, OVSL_VM *vm) { return vm->createValue(AccessPointOf(o).getControllerId()); }},
    {"downSince", [](const Object &o, OVSL_VM *vm) { return vm->createValue(static_cast<int64_t>(AccessPointOf(o).getDownSince())); }},
    {"index", [](const Object &o, OVSL_VM *vm) { return vm->createValue(AccessPointOf(o).getIndex()); }},
    {"macAddress", [](const Object &o, OVSL_VM *vm)
     { return vm->createValue(AccessPointOf(o).getMacAddress().toString(MacAddressNotation::COLON_SEPARATED).cstr()); }},
    {"model", [](const Object &o, OVSL_VM *vm) { return TextValue(vm, AccessPointOf(o).getModel()); }},
    {"peerInterface", PeerInterfaceValue},
    {"peerNode", PeerNodeValue},
    {"radioInterfaces", [](const Object &o, OVSL_VM *vm) { return AccessPointOf(o).getRadioInterfacesForOVSL(vm); }},
    {"serialNumber", [](const Object &o, OVSL_VM *vm) { return TextValue(vm, AccessPointOf(o).getSerialNumber()); }},
    {"vendor", [](const Object &o, OVSL_VM *vm) { return TextValue(vm, AccessPointOf(o).getVendor()); }},
    {"wirelessDomain", [](const Object &o, OVSL_VM *vm)
     { return ReadableObjectForOVSL(vm, FindObjectById(AccessPointOf(o).getDomainId(), OBJECT_WIRELESSDOMAIN)); }},
    {"wirelessDomainId", [](const Object &o, OVSL_VM *vm) { return vm->createValue(AccessPointOf(o).getDomainId()); }},
    {"wirelessStations", [](const Object &o, OVSL_VM *vm) { return AccessPointOf(o).getWirelessStationsForOVSL(vm); }},
};
} // namespace

OVSL_Value *OVSL_AccessPointClass::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   // A null pointer means that the base class does not know the name; a script value that is
   // itself empty is still an answer and ends the search. An entry in the table above is therefore
   // not reached if the base class already answers to its name.
   OVSL_Value *value = OVSL_DCTargetClass::getAttr(object, name);
   return (value != nullptr) ? value : getTableAttribute(object, name, s_accessPointAttributes);
}
