// The selectors every environment offers to "select" statements.
#include "environment-tables.h"

const OVSL_ExtSelector g_ovslBuiltinSelectors[] = {
   {"max", nullptr},
   {"min", nullptr},
};

const uint64_t g_ovslBuiltinSelectorCount = sizeof(g_ovslBuiltinSelectors) / sizeof(g_ovslBuiltinSelectors[0]);
