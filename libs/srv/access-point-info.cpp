// An access point's record as a driver reports it, owning copies of its texts.
#include "ovsrv-wireless.h"

AccessPointInfo::AccessPointInfo(uint32_t index, const MacAddress &macAddr, const InetAddress &ipAddr, AccessPointState state,
                                 const wchar_t *name, const wchar_t *vendor, const wchar_t *model, const wchar_t *serial)
    : index(index), macAddr(macAddr), ipAddr(ipAddr), state(state), name(MemCopyStringW(name)), vendor(MemCopyStringW(vendor)),
      model(MemCopyStringW(model)), serial(MemCopyStringW(serial)), radioInterfaces(0, 4), controllerId(0)
{
}

AccessPointInfo::~AccessPointInfo()
{
   MemFree(name);
   MemFree(vendor);
   MemFree(model);
   MemFree(serial);
}
