// The script functions over the server's reference tables and settings:
// country and currency codes, looked up in the tables loaded at start-up,
// and a configuration variable read under the right to configure the
// server.
#include "ovcore-kernel-configvars.h"
#include "ovcore-kernel-countries.h"
#include "ovcore-script-env-functions.h"
#include "ovcore-security-system-rights.h"

#include <ovsl-errors.h>
#include <ovsl-vm.h>

namespace
{
constexpr size_t MAX_CONFIG_VALUE = 2000;

// The code lookup's answer, or null when no row matches.
int CodeLookup(const wchar_t *(*lookup)(const wchar_t *), OVSL_Value *code, OVSL_Value **result, OVSL_VM *vm)
{
   if (!code->isString())
      return OVSL_ERR_NOT_STRING;
   const wchar_t *found = lookup(code->getValueAsCString());
   *result = (found != nullptr) ? vm->createValue(found) : vm->createValue();
   return OVSL_ERR_SUCCESS;
}

// The default given as second argument (a copy of any value), else null.
OVSL_Value *DefaultOf(int argc, OVSL_Value **argv, OVSL_VM *vm)
{
   return (argc == 2) ? vm->createValue(argv[1]) : vm->createValue();
}
} // namespace

int F_CountryAlphaCode(int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   return CodeLookup(CountryAlphaCode, argv[0], result, vm);
}

int F_CountryName(int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   return CodeLookup(CountryName, argv[0], result, vm);
}

int F_CurrencyAlphaCode(int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   return CodeLookup(CurrencyAlphaCode, argv[0], result, vm);
}

int F_CurrencyName(int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   return CodeLookup(CurrencyName, argv[0], result, vm);
}

int F_CurrencyExponent(int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isString())
      return OVSL_ERR_NOT_STRING;
   *result = vm->createValue(CurrencyExponent(argv[0]->getValueAsCString()));
   return OVSL_ERR_SUCCESS;
}

// GetConfigurationVariable(name[, default]): the value as a string; the default (or null)
// when the variable does not exist or the script may not read the server's configuration.
int F_GetConfigurationVariable(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if ((argc < 1) || (argc > 2))
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   if (!argv[0]->isString())
      return OVSL_ERR_NOT_STRING;
   wchar_t value[MAX_CONFIG_VALUE];
   if (!vm->validateAccess(1, SYSTEM_ACCESS_SERVER_CONFIG, nullptr) || !ConfigReadStr(argv[0]->getValueAsCString(), value, MAX_CONFIG_VALUE, L""))
   {
      *result = DefaultOf(argc, argv, vm);
      return OVSL_ERR_SUCCESS;
   }
   *result = vm->createValue(value);
   return OVSL_ERR_SUCCESS;
}
