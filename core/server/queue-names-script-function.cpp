// The script function "GetServerQueueNames": the names of the queues the
// statistics collector watches, as a new array.
#include "ovcore-script-env-functions.h"
#include "ovcore-server-script-functions.h"
#include "ovcore-server-statcoll.h"

#include <ovsl-array.h>
#include <ovsl-vm.h>

int F_GetServerQueueNames(int, OVSL_Value **, OVSL_Value **result, OVSL_VM *vm)
{
   *result = vm->createValue(new OVSL_Array(vm, GetServerQueueNames()));
   return 0;
}
