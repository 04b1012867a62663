// The file module IO: access tests, copies, renames, deletions and
// directories through the POSIX calls, and OpenFile, which hands an open
// stream to a FILE object.
#include "native-io.h"
#include "class-file.h"
#include "ovsl-errors.h"
#include "ovsl-vm.h"
#include <ovfilecopy.h>
#include <sys/stat.h>
#include <unistd.h>

// Checks that the first count arguments are string-like paths.
static int CheckPaths(int count, OVSL_Value **argv)
{
   for (int i = 0; i < count; i++)
   {
      if (!argv[i]->isString())
         return OVSL_ERR_NOT_STRING;
   }
   return OVSL_ERR_SUCCESS;
}

int M_IO_FileAccess(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isString())
      return OVSL_ERR_NOT_STRING;
   if (!argv[1]->isInteger())
      return OVSL_ERR_NOT_INTEGER;
   *result = vm->createValue(access(argv[0]->getValueAsMBString(), argv[1]->getValueAsInt32()) == 0);
   return OVSL_ERR_SUCCESS;
}

int M_IO_CopyFile(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   int rc = CheckPaths(2, argv);
   if (rc == OVSL_ERR_SUCCESS)
      *result = vm->createValue(CopyFileOrDirectory(argv[0]->getValueAsMBString(), argv[1]->getValueAsMBString()));
   return rc;
}

int M_IO_RenameFile(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   int rc = CheckPaths(2, argv);
   if (rc == OVSL_ERR_SUCCESS)
      *result = vm->createValue(rename(argv[0]->getValueAsMBString(), argv[1]->getValueAsMBString()) == 0);
   return rc;
}

int M_IO_DeleteFile(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   int rc = CheckPaths(1, argv);
   if (rc == OVSL_ERR_SUCCESS)
      *result = vm->createValue(remove(argv[0]->getValueAsMBString()) == 0);
   return rc;
}

// The directory calls answer an int32, non-zero on success, where the other
// file functions answer a boolean; scripts compare it with 0.
int M_IO_CreateDirectory(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   int rc = CheckPaths(1, argv);
   if (rc == OVSL_ERR_SUCCESS)
      *result = vm->createValue(static_cast<int32_t>(mkdir(argv[0]->getValueAsMBString(), 0777) == 0));
   return rc;
}

int M_IO_RemoveDirectory(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   int rc = CheckPaths(1, argv);
   if (rc == OVSL_ERR_SUCCESS)
      *result = vm->createValue(static_cast<int32_t>(rmdir(argv[0]->getValueAsMBString()) == 0));
   return rc;
}

int M_IO_OpenFile(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if ((argc < 1) || (argc > 2))
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   int rc = CheckPaths(argc, argv);
   if (rc != OVSL_ERR_SUCCESS)
      return rc;
   const char *mode = (argc > 1) ? argv[1]->getValueAsMBString() : "r";
   FILE *handle = fopen(argv[0]->getValueAsMBString(), mode);
   *result = (handle != nullptr) ? CreateFileObjectValue(vm, handle, argv[0]->getValueAsCString()) : vm->createValue();
   return OVSL_ERR_SUCCESS;
}
