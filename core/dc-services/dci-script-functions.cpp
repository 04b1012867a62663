// The data collection function set of server scripts: names, argument counts
// and deprecation are fixed; the lookups and reads behind them are not built
// yet, so each answers null.
#include "ovcore-dc-services-script-functions.h"

#include <ovsl-environment.h>
#include <ovsl-vm.h>

static int F_DCIFunctionNotBuiltYet(int, OVSL_Value **, OVSL_Value **result, OVSL_VM *vm)
{
   *result = vm->createValue();
   return 0;
}

// clang-format off
static const OVSL_ExtFunction s_dciFunctions[] = {
   {"CreateDCI", F_DCIFunctionNotBuiltYet, 7, true},
   {"DetectAnomalies", F_DCIFunctionNotBuiltYet, OVSL_ANY_ARGUMENT_COUNT, true},
   {"FindAllDCIs", F_DCIFunctionNotBuiltYet, OVSL_ANY_ARGUMENT_COUNT, false},
   {"FindDCIById", F_DCIFunctionNotBuiltYet, OVSL_ANY_ARGUMENT_COUNT, false},
   {"FindDCIByName", F_DCIFunctionNotBuiltYet, 2, true},
   {"FindDCIByDescription", F_DCIFunctionNotBuiltYet, 2, true},
   {"FindDCIByTag", F_DCIFunctionNotBuiltYet, 2, true},
   {"FindDCIByTagPattern", F_DCIFunctionNotBuiltYet, 2, true},
   {"GetAvgDCIValue", F_DCIFunctionNotBuiltYet, 4, true},
   {"GetDCIObject", F_DCIFunctionNotBuiltYet, 2, true},
   {"GetDCIRawValue", F_DCIFunctionNotBuiltYet, 2, true},
   {"GetDCIValue", F_DCIFunctionNotBuiltYet, 2, true},
   {"GetDCIValues", F_DCIFunctionNotBuiltYet, OVSL_ANY_ARGUMENT_COUNT, true},
   {"GetDCIValuesEx", F_DCIFunctionNotBuiltYet, OVSL_ANY_ARGUMENT_COUNT, true},
   {"GetDCIValueByDescription", F_DCIFunctionNotBuiltYet, 2, true},
   {"GetDCIValueByName", F_DCIFunctionNotBuiltYet, 2, true},
   {"GetDCIValueByTag", F_DCIFunctionNotBuiltYet, 2, true},
   {"GetDCIValueByTagPattern", F_DCIFunctionNotBuiltYet, 2, true},
   {"GetMaxDCIValue", F_DCIFunctionNotBuiltYet, 4, true},
   {"GetMinDCIValue", F_DCIFunctionNotBuiltYet, 4, true},
   {"GetSumDCIValue", F_DCIFunctionNotBuiltYet, 4, true},
   {"Instance", F_DCIFunctionNotBuiltYet, OVSL_ANY_ARGUMENT_COUNT, true},
   {"PushDCIData", F_DCIFunctionNotBuiltYet, OVSL_ANY_ARGUMENT_COUNT, true},
};
// clang-format on

void RegisterDCIScriptFunctions(OVSL_Environment *environment)
{
   environment->registerFunctionSet(sizeof(s_dciFunctions) / sizeof(s_dciFunctions[0]), s_dciFunctions);
}
