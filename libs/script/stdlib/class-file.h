// The script class FILE: a file that the IO module opened, read and written
// through its methods. Each object owns its stream and a copy of the name it
// was opened by; the last object on them closes the stream if the script
// did not.
//
// Thread-safety: the class singleton is shared by every VM and only read
// after construction; an object belongs to the thread of its VM.
#pragma once

#include "class-method-table.h"
#include <cstdio>

struct OVSL_FileData
{
   FILE *handle;
   wchar_t *name;
   bool closed;
};

class OVSL_FileClass : public OVSL_Class
{
 public:
   OVSL_FileClass();
   OVSL_Value *getAttr(OVSL_Object *object, const OVSL_Identifier &name) override;
   void onObjectDelete(OVSL_Object *object) override;
};

extern OVSL_FileClass g_ovslFILEClass;

// A new FILE object value that takes over the open stream.
OVSL_Value *CreateFileObjectValue(OVSL_VM *vm, FILE *handle, const wchar_t *name);

// read, readLine, write and writeLine.
void AddFileTransferMethods(OVSL_MethodTable *methods);
