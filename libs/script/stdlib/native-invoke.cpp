// "__invoke" is in the function table only so that its calls compile; the
// compiler turns them into indirect calls. Reached by name through a
// function reference, it must not call itself again.
#include "native-functions.h"
#include <ovsl-errors.h>

int F_invoke(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   return (argc == 0) ? OVSL_ERR_INVALID_ARGUMENT_COUNT : OVSL_ERR_TOO_MANY_NESTED_CALLS;
}
