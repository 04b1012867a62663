// The selectors every environment offers to "select" statements: the entry
// with the largest or the smallest value. The selection value is not used.
#include "environment-tables.h"
#include <ovsl-errors.h>
#include <ovsl-value.h>

// On ties the earliest entry wins: a later one must be strictly better.
template <typename Better>
static int SelectExtreme(int argc, OVSL_Value **argv, int32_t *selected, Better isBetter)
{
   *selected = 0;
   for (int i = 0; i < argc; i++)
   {
      if (!argv[i]->isNumeric())
         return OVSL_ERR_BAD_ARITHMETIC_CONVERSION;
      if (i > 0 && isBetter(argv[i]->getValueAsReal(), argv[*selected]->getValueAsReal()))
         *selected = i;
   }
   return OVSL_ERR_SUCCESS;
}

static int S_max(const OVSL_Identifier &name, OVSL_Value *selection, int argc, OVSL_Value **argv, int32_t *selected, OVSL_VM *vm)
{
   return SelectExtreme(argc, argv, selected, [](double candidate, double best) { return candidate > best; });
}

static int S_min(const OVSL_Identifier &name, OVSL_Value *selection, int argc, OVSL_Value **argv, int32_t *selected, OVSL_VM *vm)
{
   return SelectExtreme(argc, argv, selected, [](double candidate, double best) { return candidate < best; });
}

const OVSL_ExtSelector g_ovslBuiltinSelectors[] = {
   {"max", S_max},
   {"min", S_min},
};

const uint64_t g_ovslBuiltinSelectorCount = sizeof(g_ovslBuiltinSelectors) / sizeof(g_ovslBuiltinSelectors[0]);
