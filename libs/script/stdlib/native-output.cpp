// print and println: script text goes through the environment, so each
// embedder decides where it ends up.
#include "native-functions.h"
#include <ovsl-value.h>
#include <ovsl-vm.h>

// Each piece in a call of its own: an embedder that prefixes or timestamps
// its output sees the same pieces on every platform.
static void PrintArguments(int argc, OVSL_Value **argv, OVSL_Environment *env)
{
   for (int i = 0; i < argc; i++)
   {
      if (i > 0)
         env->print(L" ");
      env->print(argv[i]->getValueAsCString());
   }
}

int F_print(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   PrintArguments(argc, argv, vm->getEnvironment());
   return OVSL_ERR_SUCCESS;
}

int F_println(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   PrintArguments(argc, argv, vm->getEnvironment());
   vm->getEnvironment()->print(L"\n");
   return OVSL_ERR_SUCCESS;
}
