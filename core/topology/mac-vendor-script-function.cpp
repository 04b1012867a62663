// FindVendorByMACAddress: the vendor that owns a MAC address's block in the
// server's vendor tables, for scripts.
#include "ovcore-script-env-functions.h"
#include "ovcore-topology-link-layer.h"
#include "ovcore-topology-script-functions.h"

#include <ovsl-errors.h>
#include <ovsl-vm.h>

// Null for a text that is no whole address or the all-zero one; an empty string for an address
// no vendor owns.
int F_FindVendorByMACAddress(int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isString())
      return OVSL_ERR_NOT_STRING;
   MacAddress address = MacAddress::parse(argv[0]->getValueAsCString(), false);
   if (!address.isValid())
   {
      *result = vm->createValue();
      return OVSL_ERR_SUCCESS;
   }
   const wchar_t *vendor = FindVendorByMac(address);
   *result = vm->createValue((vendor != nullptr) ? vendor : L"");
   return OVSL_ERR_SUCCESS;
}
