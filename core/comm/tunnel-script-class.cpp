// The script class "Tunnel": an agent tunnel's reported host data and the binding of an unbound
// inbound tunnel to a node from a script.
#include "ovcore-comm-tunnel-script.h"

#include "inbound-agent-tunnel.h"

#include <ovcore-objects-access-rights.h>
#include <ovcore-objects-netobj.h>
#include <ovcore-script-objects-helpers.h>
#include <ovcore-security-system-rights.h>

#include <ovlog.h>
#include <ovrcc.h>
#include <ovsl-array.h>
#include <ovsl-netclasses.h>
#include <ovsl-vm.h>
#include <ovtext.h>

OVSL_TunnelClass g_ovslTunnelClass;

namespace
{
using TunnelRef = std::shared_ptr<AgentTunnel>;

const TunnelRef &TunnelOf(const OVSL_Object *object)
{
   return *static_cast<const TunnelRef *>(object->getData());
}

OVSL_Value *Text(OVSL_VM *vm, const wchar_t *text)
{
   return vm->createValue(TunnelText(text));
}

OVSL_Value *HardwareIdText(const TunnelRef &t, OVSL_VM *vm)
{
   wchar_t text[41];
   return vm->createValue(BinToStrExW(t->getHardwareId(), 20, text, 0));
}

OVSL_Value *MacAddressTexts(const TunnelRef &t, OVSL_VM *vm)
{
   auto array = new OVSL_Array(vm);
   for (const MacAddress &address : t->getMacAddressList())
      array->append(vm->createValue(address.toString(MacAddressNotation::COLON_SEPARATED).cstr()));
   return vm->createValue(array);
}

const OVSL_AttributeReader<TunnelRef> s_tunnelAttributes[] = {
    {"address", [](const TunnelRef &t, OVSL_VM *vm) { return OVSL_InetAddressClass::createObject(vm, t->getAddress()); }},
    {"agentBuildTag", [](const TunnelRef &t, OVSL_VM *vm) { return Text(vm, t->getAgentBuildTag()); }},
    {"agentId", [](const TunnelRef &t, OVSL_VM *vm) { return vm->createValue(t->getAgentId().toString().cstr()); }},
    {"agentVersion", [](const TunnelRef &t, OVSL_VM *vm) { return Text(vm, t->getAgentVersion()); }},
    {"certificateExpirationTime", [](const TunnelRef &t, OVSL_VM *vm) { return vm->createValue(t->getCertificateExpirationTime()); }},
    {"guid", [](const TunnelRef &t, OVSL_VM *vm) { return vm->createValue(t->getGuid().toString().cstr()); }},
    {"hostname", [](const TunnelRef &t, OVSL_VM *vm) { return Text(vm, t->getHostname()); }},
    {"inbound", [](const TunnelRef &t, OVSL_VM *vm) { return vm->createValue(t->isInbound()); }},
    {"hardwareId", HardwareIdText},
    {"id", [](const TunnelRef &t, OVSL_VM *vm) { return vm->createValue(t->getId()); }},
    {"isAgentProxy", [](const TunnelRef &t, OVSL_VM *vm) { return vm->createValue(t->isAgentProxy()); }},
    {"isBound", [](const TunnelRef &t, OVSL_VM *vm) { return vm->createValue(t->isBound()); }},
    {"isSnmpProxy", [](const TunnelRef &t, OVSL_VM *vm) { return vm->createValue(t->isSnmpProxy()); }},
    {"isSnmpTrapProxy", [](const TunnelRef &t, OVSL_VM *vm) { return vm->createValue(t->isSnmpTrapProxy()); }},
    {"isUserAgentInstalled", [](const TunnelRef &t, OVSL_VM *vm) { return vm->createValue(t->isUserAgentInstalled()); }},
    {"macAddresses", MacAddressTexts},
    {"platformName", [](const TunnelRef &t, OVSL_VM *vm) { return Text(vm, t->getPlatformName()); }},
    {"startTime", [](const TunnelRef &t, OVSL_VM *vm) { return vm->createValue(t->getStartTime()); }},
    {"serialNumber", [](const TunnelRef &t, OVSL_VM *vm) { return Text(vm, t->getSerialNumber()); }},
    {"systemInfo", [](const TunnelRef &t, OVSL_VM *vm) { return Text(vm, t->getSystemInfo()); }},
    {"systemName", [](const TunnelRef &t, OVSL_VM *vm) { return Text(vm, t->getSystemName()); }},
    {"zoneUIN", [](const TunnelRef &t, OVSL_VM *vm) { return vm->createValue(t->getZoneUIN()); }},
};

// The client's bind request asks the same two rights.
bool MayBind(OVSL_VM *vm, const NetObj &node)
{
   return vm->validateAccess(0, OBJECT_ACCESS_MODIFY, &node) && vm->validateAccess(1, SYSTEM_ACCESS_MANAGE_TUNNELS, nullptr);
}

// bind(node): true once the tunnel is bound; a refused right or any failure of the bind gives false.
int BindTunnel(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   std::shared_ptr<NetObj> node;
   int rc = MonitoredObjectArgument(argv[0], L"Node", &node);
   if (rc != OVSL_ERR_SUCCESS)
      return rc;
   if (!MayBind(vm, *node))
      return ReturnScriptValue(result, vm->createValue(false));
   const TunnelRef &tunnel = TunnelOf(object);
   uint32_t rcc = tunnel->isInbound()
                      ? static_cast<InboundAgentTunnel &>(*tunnel).bind(node->getId(), ScriptUserId(vm), MAP_CERTIFICATE_BY_SUBJECT)
                      : RCC_OUT_OF_STATE_REQUEST;
   if (rcc != RCC_SUCCESS)
   {
      ovlog_debug_tag(L"ovsl.tunnel", 5, L"Tunnel::bind() failed for tunnel [%u] and node [%u] (RCC = %u)", tunnel->getId(),
                      node->getId(), rcc);
      return ReturnScriptValue(result, vm->createValue(false));
   }
   vm->writeAuditLog(L"SYSCFG", true, node->getId(), L"Agent tunnel [%u] bound to node [%u] by script", tunnel->getId(), node->getId());
   return ReturnScriptValue(result, vm->createValue(true));
}
} // namespace

OVSL_TunnelClass::OVSL_TunnelClass()
{
   setName(L"Tunnel");
   m_methods.emplace(OVSL_Identifier("bind"), OVSL_ExtMethod{BindTunnel, 1});
}

OVSL_Value *OVSL_TunnelClass::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   return getTableAttribute(object, name, s_tunnelAttributes);
}

void OVSL_TunnelClass::onObjectDelete(OVSL_Object *object)
{
   delete static_cast<TunnelRef *>(object->getData());
}

OVSL_Value *CreateTunnelScriptObject(OVSL_VM *vm, const std::shared_ptr<AgentTunnel> &tunnel)
{
   return vm->createObjectValue(&g_ovslTunnelClass, new TunnelRef(tunnel));
}
