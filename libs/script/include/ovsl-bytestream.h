// The script class ByteStream: binary data that scripts build and parse.
// Each object owns one base-library ByteStream (created empty with room for
// 8192 bytes), whose single position serves reads and writes alike; the
// stream goes with the last object on it.
//
// Thread-safety: the class singleton is shared by every VM and only read
// after construction; an object and its stream belong to the thread of
// their VM.
#pragma once

#include "ovsl-object.h"

class OVSL_ByteStreamClass : public OVSL_Class
{
 public:
   OVSL_ByteStreamClass();
   OVSL_Value *getAttr(OVSL_Object *object, const OVSL_Identifier &name) override;
   void onObjectDelete(OVSL_Object *object) override;
};

extern OVSL_ByteStreamClass g_ovslByteStreamClass;
