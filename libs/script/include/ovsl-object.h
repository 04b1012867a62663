// Script classes and objects: an OVSL_Object pairs a class (a singleton
// OVSL_Class) with a shared handle on one piece of native data.
//
// A class names itself and its ancestors, answers attribute reads and
// writes, dispatches method calls through its method table and makes the
// text and JSON forms of its objects. Derived classes fill the method table
// in their constructor and reach their native data through the receiver's
// data handle.
//
// Objects that copy each other share the data handle; when the last of them
// goes the class is told (onObjectDelete) unless the handle's keep flag says
// the data belongs to someone else. Objects and handles come from their VM's
// pools.
//
// Thread-safety: class singletons are shared by every VM and thread; their
// names and method tables are written only while they are constructed, and
// the attribute-name set is filled once under its own lock; an attribute
// table's name index is built once, at its first read. Objects belong to the
// thread of their VM.
#pragma once

#include "ovsl-value.h"
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <ovmutex.h>
#include <ovstrlist.h>
#include <ovstrset.h>
#include <unordered_map>

class OVSL_VM;
class OVSL_Object;
typedef struct json_t json_t;

#define OVSL_MAX_CLASS_NAME 64

// A method gets its receiver, the arguments, the place for its result and
// the machine; it returns 0, -1 (end the script with the result) or an error
// code, as native functions do.
typedef int (*OVSL_ExtMethodHandler)(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);

struct OVSL_ExtMethod
{
   OVSL_ExtMethodHandler handler;
   int32_t argc; // -1: any number
};

// One row of a class's attribute table: a name and how its value is read
// from the class's native data.
template <typename Data> struct OVSL_AttributeReader
{
   const char *name;
   OVSL_Value *(*read)(const Data &data, OVSL_VM *vm);
};

// The rows of one attribute table in name order, for a binary search; the
// first of rows with one name stays first, as in a scan of the table.
template <typename Data, size_t N> class OVSL_AttributeIndex
{
   const OVSL_AttributeReader<Data> *m_table;
   std::array<uint16_t, N> m_order;

 public:
   explicit OVSL_AttributeIndex(const OVSL_AttributeReader<Data> (&table)[N]) : m_table(table)
   {
      static_assert(N <= UINT16_MAX, "rows are numbered in 16 bits");
      for (size_t i = 0; i < N; i++)
         m_order[i] = static_cast<uint16_t>(i);
      std::stable_sort(m_order.begin(), m_order.end(), [&](uint16_t a, uint16_t b) { return strcmp(table[a].name, table[b].name) < 0; });
   }

   bool indexes(const OVSL_AttributeReader<Data> (&table)[N]) const { return m_table == table; }

   // Null when no row has the name.
   const OVSL_AttributeReader<Data> *find(const char *name) const
   {
      auto row = std::lower_bound(m_order.begin(), m_order.end(), name,
                                  [this](uint16_t a, const char *key) { return strcmp(m_table[a].name, key) < 0; });
      return ((row != m_order.end()) && !strcmp(m_table[*row].name, name)) ? &m_table[*row] : nullptr;
   }
};

struct OVSL_IdentifierHash
{
   size_t operator()(const OVSL_Identifier &name) const;
};

class OVSL_Class
{
   wchar_t m_name[OVSL_MAX_CLASS_NAME];
   StringList m_classNames;
   StringSet *m_attributes;
   Mutex m_attributeScanLock;
   bool m_iterable;

 protected:
   std::unordered_map<OVSL_Identifier, OVSL_ExtMethod, OVSL_IdentifierHash> m_methods;

   void setIterable() { m_iterable = true; }
   // Records a name in the attribute-name set while it is being scanned.
   void registerAttribute(const char *name);
   // getAttr of a class whose own attributes are all read from its native
   // data of type Data through a table; probes record the table's names.
   template <typename Data, size_t N>
   OVSL_Value *getTableAttribute(OVSL_Object *object, const OVSL_Identifier &name,
                                 const OVSL_AttributeReader<Data> (&table)[N]);

 public:
   // Named "Object", with the built-in methods "__get" and "__invoke";
   // registers itself in the process-wide class list.
   OVSL_Class();
   OVSL_Class(const OVSL_Class &) = delete;
   OVSL_Class &operator=(const OVSL_Class &) = delete;
   virtual ~OVSL_Class();

   // A new value, or null when the class has no such attribute. A name that
   // starts with '?' is a probe: every class in the chain records the names
   // it answers and the result is null.
   virtual OVSL_Value *getAttr(OVSL_Object *object, const OVSL_Identifier &name);
   // False when the attribute cannot be set (the VM reports error 15).
   virtual bool setAttr(OVSL_Object *object, const OVSL_Identifier &name, OVSL_Value *value);
   virtual int callMethod(const OVSL_Identifier &name, OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result,
                          OVSL_VM *vm);
   virtual void onObjectCreate(OVSL_Object *object);
   // The last object on a data handle without the keep flag went; the data
   // pointer may be null.
   virtual void onObjectDelete(OVSL_Object *object);
   // Appends the object's string form.
   virtual void toString(StringBuffer *buffer, OVSL_Object *object);
   // A new JSON value (caller owns it).
   virtual json_t *toJson(OVSL_Object *object, int depth);
   // Next element of a loop over an iterable object, or null at the end.
   virtual OVSL_Value *getNext(OVSL_Object *object, OVSL_Value *current);

   const wchar_t *getName() const { return m_name; }
   const StringList &getClassNames() const { return m_classNames; }
   // Sets the name (cut to 63 characters) and adds it to the class-name list.
   void setName(const wchar_t *name);
   // True for the class's own name or any ancestor's.
   bool isInstanceOf(const wchar_t *name) const;
   bool isIterable() const { return m_iterable; }
   const std::unordered_map<OVSL_Identifier, OVSL_ExtMethod, OVSL_IdentifierHash> &getMethods() const { return m_methods; }
   // Fills the attribute-name set once and returns it.
   const StringSet &scanAttributes();
};

// Every class constructed so far, in construction order (never shrinks).
int OVSLGetClassCount();
OVSL_Class *OVSLGetClass(int index);

// The class "Object".
extern OVSL_Class g_ovslBaseClass;

// The class "Class": its objects describe a class (data is an OVSL_Class*).
class OVSL_MetaClass : public OVSL_Class
{
 public:
   OVSL_MetaClass();
   OVSL_Value *getAttr(OVSL_Object *object, const OVSL_Identifier &name) override;
};

extern OVSL_MetaClass g_ovslMetaClass;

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

 public:
   // keep: the data stays its owner's; the class is not told when the last
   // object goes. Use OVSL_VM::createObject, which takes the cell from the
   // VM's pool.
   OVSL_Object(OVSL_VM *vm, OVSL_Class *objectClass, const void *data, bool keep = false);
   // A second object on the other's data handle.
   explicit OVSL_Object(const OVSL_Object *other);
   OVSL_Object(const OVSL_Object &) = delete;
   OVSL_Object &operator=(const OVSL_Object &) = delete;
   ~OVSL_Object();

   // A new object of the same VM on the same data handle.
   OVSL_Object *copy() const;
   // Ends an object made by OVSL_VM::createObject or by copy.
   static void destroy(OVSL_Object *object);

   OVSL_VM *vm() const { return m_vm; }
   OVSL_Class *getClass() const { return m_class; }
   void *getData() const { return m_handle->data; }
   // The objects on this one's data handle, itself included.
   int32_t getDataHolders() const { return m_handle->count; }
   void setData(void *data) { m_handle->data = data; }
};

template <typename Data, size_t N>
OVSL_Value *OVSL_Class::getTableAttribute(OVSL_Object *object, const OVSL_Identifier &name,
                                          const OVSL_AttributeReader<Data> (&table)[N])
{
   OVSL_Value *value = OVSL_Class::getAttr(object, name);
   if (value != nullptr)
      return value;
   if (name.value[0] == '?')
   {
      for (const auto &attribute : table)
         registerAttribute(attribute.name);
      return nullptr;
   }
   auto data = static_cast<const Data *>(object->getData());
   if (data == nullptr || object->vm() == nullptr)
      return nullptr;
   // Built for the first table of this type and size that asks; another
   // such table is scanned.
   static const OVSL_AttributeIndex<Data, N> index(table);
   if (index.indexes(table))
   {
      const OVSL_AttributeReader<Data> *attribute = index.find(name.value);
      return (attribute != nullptr) ? attribute->read(*data, object->vm()) : nullptr;
   }
   for (const auto &attribute : table)
      if (!strcmp(name.value, attribute.name))
         return attribute.read(*data, object->vm());
   return nullptr;
}
