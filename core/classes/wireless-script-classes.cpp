// The script classes "WirelessDomain", with the counts of its access points in each state, and
// "RadioInterface", one radio of an access point.
#include "ovcore-classes-wireless-script.h"

#include "../script-objects/record-class.h"
#include "ovcore-classes-wirelessdomain.h"

#include <ovsl-vm.h>
#include <ovsrv-wireless.h>
#include <ovtext.h>

#include <memory>

OVSL_WirelessDomainClass g_ovslWirelessDomainClass;

OVSL_WirelessDomainClass::OVSL_WirelessDomainClass()
{
   setName(L"WirelessDomain");
}

namespace
{
using Object = std::shared_ptr<NetObj>;

template <int AccessPointCounts::*count> OVSL_Value *AccessPointCount(const Object &object, OVSL_VM *vm)
{
   AccessPointCounts counts = static_cast<const WirelessDomain &>(*object).getAccessPointCounts();
   return vm->createValue(static_cast<int32_t>(counts.*count));
}

const OVSL_AttributeReader<Object> s_domainAttributes[] = {
    {"apCountUp", AccessPointCount<&AccessPointCounts::up>},
    {"apCountUnprovisioned", AccessPointCount<&AccessPointCounts::unprovisioned>},
    {"apCountDown", AccessPointCount<&AccessPointCounts::down>},
    {"apCountUnknown", AccessPointCount<&AccessPointCounts::unknown>},
};

OVSL_Value *BssidText(const RadioInterfaceInfo &radio, OVSL_VM *vm)
{
   wchar_t text[6 * 3];
   return vm->createValue(BinToStrExW(radio.bssid, 6, text, L':'));
}

using Radio = RadioInterfaceInfo;
const OVSL_AttributeReader<Radio> s_radioAttributes[] = {
    {"band", [](const Radio &r, OVSL_VM *vm) { return vm->createValue(static_cast<int32_t>(r.band)); }},
    {"bandName", [](const Radio &r, OVSL_VM *vm) { return vm->createValue(RadioBandDisplayName(r.band)); }},
    {"bssid", BssidText},
    {"channel", [](const Radio &r, OVSL_VM *vm) { return vm->createValue(static_cast<int32_t>(r.channel)); }},
    {"frequency", [](const Radio &r, OVSL_VM *vm) { return vm->createValue(static_cast<int32_t>(r.frequency)); }},
    {"ifIndex", [](const Radio &r, OVSL_VM *vm) { return vm->createValue(r.ifIndex); }},
    {"index", [](const Radio &r, OVSL_VM *vm) { return vm->createValue(r.index); }},
    {"name", [](const Radio &r, OVSL_VM *vm) { return vm->createValue(r.name); }},
    {"powerDBm", [](const Radio &r, OVSL_VM *vm) { return vm->createValue(r.powerDBm); }},
    {"powerMW", [](const Radio &r, OVSL_VM *vm) { return vm->createValue(r.powerMW); }},
    {"ssid", [](const Radio &r, OVSL_VM *vm) { return vm->createValue(r.ssid); }},
};

OVSL_RecordClass s_radioInterfaceClass(L"RadioInterface", s_radioAttributes);
} // namespace

OVSL_Value *OVSL_WirelessDomainClass::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   OVSL_Value *value = OVSL_NetObjClass::getAttr(object, name);
   return (value != nullptr) ? value : getTableAttribute(object, name, s_domainAttributes);
}

OVSL_Value *CreateRadioInterfaceScriptObject(OVSL_VM *vm, const RadioInterfaceInfo &radio)
{
   return s_radioInterfaceClass.create(vm, radio);
}
