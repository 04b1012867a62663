// Script classes and objects: an OVSL_Object pairs a class (a singleton
// OVSL_Class) with a shared handle on one piece of native data.
//
// Objects that copy each other share the data handle; when the last of them
// goes the class is told (onObjectDelete) unless the handle's keep flag says
// the data belongs to someone else. Classes are created once and never
// destroyed while scripts run. Not thread-safe: an object belongs to the
// thread of its VM.
#pragma once

#include "ovsl-value.h"
#include <ovstrlist.h>

class OVSL_VM;
class OVSL_Object;

#define OVSL_MAX_CLASS_NAME 64

class OVSL_Class
{
   wchar_t m_name[OVSL_MAX_CLASS_NAME];
   StringList m_classNames;

 public:
   OVSL_Class();
   OVSL_Class(const OVSL_Class &) = delete;
   OVSL_Class &operator=(const OVSL_Class &) = delete;
   virtual ~OVSL_Class();

   virtual void onObjectCreate(OVSL_Object *object);
   // The last object on a data handle without the keep flag went; the data
   // pointer may be null.
   virtual void onObjectDelete(OVSL_Object *object);
   // Appends the object's string form.
   virtual void toString(StringBuffer *buffer, OVSL_Object *object);

   const wchar_t *getName() const { return m_name; }
   // Sets the name (cut to 63 characters) and adds it to the class-name list.
   void setName(const wchar_t *name);
   // True for the class's own name or any ancestor's.
   bool instanceOf(const wchar_t *name) const;
};

// Native data shared by the objects that copy each other.
struct OVSL_ObjectDataHandle
{
   void *data;
   int32_t count;
   bool keep;
};

class OVSL_Object
{
   OVSL_VM *m_vm;
   OVSL_Class *m_class;
   OVSL_ObjectDataHandle *m_handle;

   OVSL_Object(const OVSL_Object *src);

 public:
   // keep: the data stays its owner's; the class is not told when the last
   // object goes.
   OVSL_Object(OVSL_VM *vm, OVSL_Class *objectClass, void *data, bool keep = false);
   OVSL_Object(const OVSL_Object &) = delete;
   OVSL_Object &operator=(const OVSL_Object &) = delete;
   ~OVSL_Object();

   // A new object on the same data handle.
   OVSL_Object *copy() const;
   // Ends an object made by the constructor or by copy.
   static void destroy(OVSL_Object *object);

   OVSL_VM *vm() const { return m_vm; }
   OVSL_Class *getClass() const { return m_class; }
   void *getData() const { return m_handle->data; }
   void setData(void *data) { m_handle->data = data; }
};
