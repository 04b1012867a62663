// Host-name resolution for scripts. Lookups block the calling script for as
// long as the system resolver takes; a name that does not resolve is a null
// result, not an error, so scripts can probe names freely.
#include "native-codecs.h"
#include <ovinetaddr.h>
#include <ovsl-value.h>
#include <ovsl-vm.h>

int M_Net_GetLocalHostName(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (argc > 1)
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   bool fqdn = (argc > 0) && argv[0]->isTrue();
   wchar_t name[1024];
   const wchar_t *found = GetLocalHostName(name, 1024, fqdn);
   *result = (found != nullptr) ? vm->createValue(found) : vm->createValue();
   return OVSL_ERR_SUCCESS;
}

int M_Net_ResolveAddress(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isString())
      return OVSL_ERR_NOT_STRING;
   InetAddress address = InetAddress::parse(argv[0]->getValueAsCString());
   wchar_t name[256];
   const wchar_t *found = address.isValid() ? address.getHostByAddr(name, 256) : nullptr;
   *result = (found != nullptr) ? vm->createValue(found) : vm->createValue();
   return OVSL_ERR_SUCCESS;
}

int M_Net_ResolveHostname(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if ((argc < 1) || (argc > 2))
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   if (!argv[0]->isString())
      return OVSL_ERR_NOT_STRING;
   if ((argc > 1) && !argv[1]->isInteger())
      return OVSL_ERR_NOT_INTEGER;
   int family = ((argc > 1) && (argv[1]->getValueAsInt32() == 6)) ? AF_INET6 : AF_INET;
   InetAddress address = InetAddress::resolveHostName(argv[0]->getValueAsCString(), family);
   *result = address.isValid() ? vm->createValue(address.toString().cstr()) : vm->createValue();
   return OVSL_ERR_SUCCESS;
}
