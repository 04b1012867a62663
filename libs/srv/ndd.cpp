#include "ovsrvndd.h"

#include <ovversion.h>

NetworkDeviceDriver::~NetworkDeviceDriver() = default;

const wchar_t *NetworkDeviceDriver::getName() const
{
   return L"GENERIC";
}

const wchar_t *NetworkDeviceDriver::getVersion() const
{
   return ORVANE_VERSION_STRING;
}

const wchar_t *NetworkDeviceDriver::getCustomTestOID() const
{
   return nullptr;
}

int NetworkDeviceDriver::isPotentialDevice(const SNMP_ObjectId &oid)
{
   return 1;
}

bool NetworkDeviceDriver::isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid)
{
   return true;
}
