// Persistent storage and process inspection functions of the core function set.
#include "native-core.h"
#include <ovsl-array.h>
#include <ovsl-storage.h>
#include <ovsl-value.h>
#include <ovsl-vm.h>
#include <ovthreadpool.h>

int F_ReadPersistentStorage(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isString())
      return OVSL_ERR_NOT_STRING;
   *result = vm->getStorage()->read(argv[0]->getValueAsCString(), vm);
   return OVSL_ERR_SUCCESS;
}

// The storage keeps a copy of its own, so the argument stays untouched.
int F_WritePersistentStorage(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isString())
      return OVSL_ERR_NOT_STRING;
   vm->getStorage()->write(argv[0]->getValueAsCString(), argv[1]);
   return OVSL_ERR_SUCCESS;
}

int F_GetThreadPoolNames(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   *result = vm->createValue(new OVSL_Array(vm, ThreadPoolGetAllPools()));
   return OVSL_ERR_SUCCESS;
}
