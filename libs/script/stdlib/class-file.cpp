// The script class FILE: its attributes, close and the stream's lifetime.
#include "class-file.h"
#include "ovsl-errors.h"
#include "ovsl-vm.h"

OVSL_FileClass g_ovslFILEClass;

static OVSL_FileData *FileOf(OVSL_Object *object)
{
   return static_cast<OVSL_FileData *>(object->getData());
}

static void CloseFile(OVSL_FileData *file)
{
   if (!file->closed)
   {
      fclose(file->handle);
      file->closed = true;
   }
}

static int Close(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   CloseFile(FileOf(object));
   return OVSL_ERR_SUCCESS;
}

OVSL_FileClass::OVSL_FileClass()
{
   setName(L"FILE");
   m_methods.emplace(OVSL_Identifier("close"), OVSL_ExtMethod{Close, 0});
   AddFileTransferMethods(&m_methods);
}

OVSL_Value *OVSL_FileClass::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   OVSL_Value *value = OVSL_Class::getAttr(object, name);
   if (value != nullptr)
      return value;
   if (name.value[0] == '?')
   {
      for (const char *attribute : {"eof", "name"})
         registerAttribute(attribute);
      return nullptr;
   }
   OVSL_FileData *file = FileOf(object);
   OVSL_VM *vm = object->vm();
   if ((file == nullptr) || (vm == nullptr))
      return nullptr;
   if (!strcmp(name.value, "eof"))
      return vm->createValue(file->closed || (feof(file->handle) != 0));
   if (!strcmp(name.value, "name"))
      return vm->createValue(file->name);
   return nullptr;
}

void OVSL_FileClass::onObjectDelete(OVSL_Object *object)
{
   OVSL_FileData *file = FileOf(object);
   if (file == nullptr)
      return;
   CloseFile(file);
   MemFree(file->name);
   delete file;
}

OVSL_Value *CreateFileObjectValue(OVSL_VM *vm, FILE *handle, const wchar_t *name)
{
   auto file = new OVSL_FileData{handle, MemCopyStringW(name), false};
   return vm->createObjectValue(&g_ovslFILEClass, file);
}
