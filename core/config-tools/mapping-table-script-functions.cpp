// The mapping table functions of scripts as they answer while no table is
// reachable from a script: the argument checks of the real lookups, then the
// answer for a missing table.
#include "ovcore-config-tools-mapping-script.h"

#include <ovsl-errors.h>
#include <ovsl-vm.h>

static bool AllHaveText(int argc, OVSL_Value **argv)
{
   for (int i = 0; i < argc; i++)
   {
      if (!argv[i]->isString())
         return false;
   }
   return true;
}

int F_map(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (argc < 2 || argc > 3)
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   if (!AllHaveText(2, argv))
      return OVSL_ERR_NOT_STRING;
   *result = (argc == 3) ? vm->createValue(argv[2]) : vm->createValue();
   return 0;
}

int F_mapList(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (argc < 3 || argc > 4)
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   if (!AllHaveText(argc, argv))
      return OVSL_ERR_NOT_STRING;
   *result = vm->createValue(argv[1]);
   return 0;
}

int F_GetMappingTableKeys(int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isString())
      return OVSL_ERR_NOT_STRING;
   *result = vm->createValue();
   return 0;
}
