// Value cells: construction, copying, ownership of the payload, names and
// container sharing.
#include "ovsl-array.h"
#include "ovsl-hashmap.h"
#include "ovsl-iterator.h"
#include "ovsl-object.h"
#include "ovsl-value.h"
#include <ovunicode.h>

// Builds, copies, changes and releases value cells, where m_type decides which member of m_value
// is live and who owns it. Arrays and hash maps are counted on two levels: values share a handle
// through its count, and handles share a container through the container's own handle count.
// Values on one handle see the same container even after copyOnWrite replaces it, while
// onVariableSet gives a variable its own handle so that a later write can part from the others.
// Setters release the old payload before they change the type, since releaseContent picks its
// action by the old type. Text is kept apart from the payload and is dropped by the setters.
static const char *s_typeNames[OVSL_VALUE_TYPE_COUNT] = {"null",    "object", "array", "iterator", "hashmap", "guid",  "string",
                                                         "boolean", "real",   "int32", "int64",    "uint32",  "uint64"};

// The table is indexed by the type number, so its order must match the type constants. Numbers
// outside it, such as -1, give "unknown".
const char *OVSLValueTypeName(int type)
{
   return (type >= 0 && type < OVSL_VALUE_TYPE_COUNT) ? s_typeNames[type] : "unknown";
}

// Stored as a plain int64 of the raw count; nothing in the value records that it was a timestamp.
OVSL_Value::OVSL_Value(OVSL_Timestamp value)
{
   initEmpty(OVSL_VALUE_INT64);
   m_value.int64 = value.raw;
}

OVSL_Value::OVSL_Value(const uuid &value)
{
   initEmpty(OVSL_VALUE_GUID);
   memcpy(m_value.guid, value.getValue(), sizeof(m_value.guid));
}

// A null pointer makes an empty string, not a null value.
OVSL_Value::OVSL_Value(const wchar_t *text)
{
   initEmpty(OVSL_VALUE_STRING);
   initText((text != nullptr) ? text : L"", (text != nullptr) ? wcslen(text) : 0);
   updateNumber();
}

// With null text the string consists of length zero characters: a length of 4 clears 5 slots,
// terminator included, and reports 4.
OVSL_Value::OVSL_Value(const wchar_t *text, size_t length)
{
   initEmpty(OVSL_VALUE_STRING);
   if (text != nullptr)
   {
      initText(text, length);
   }
   else
   {
      reserveText(length);
      wmemset(textBuffer(), 0, length + 1);
      m_length = static_cast<uint32_t>(length);
      m_stringValid = true;
   }
   updateNumber();
}

OVSL_Value::OVSL_Value(const char *utf8)
{
   initEmpty(OVSL_VALUE_STRING);
   if (utf8 == nullptr || *utf8 == 0)
   {
      setText(L"", 0);
      return;
   }
   // The -1 stands for text that ends at its terminator. This count sizes the buffer, while the
   // length kept is the one the conversion returns.
   size_t count = utf8_wchar_len(utf8, -1);
   reserveText(count);
   m_length = static_cast<uint32_t>(utf8_to_wchar(utf8, -1, textBuffer(), count + 1));
   m_stringValid = true;
   updateNumber();
}

// The value gets a new handle of its own, and the container counts that handle, not the value.
OVSL_Value::OVSL_Value(OVSL_Array *array)
{
   initEmpty(OVSL_VALUE_ARRAY);
   m_value.arrayHandle = new OVSL_HandleCountObject<OVSL_Array>(array);
   array->incHandleCount();
}

OVSL_Value::OVSL_Value(OVSL_HashMap *hashMap)
{
   initEmpty(OVSL_VALUE_HASHMAP);
   m_value.hashMapHandle = new OVSL_HandleCountObject<OVSL_HashMap>(hashMap);
   hashMap->incHandleCount();
}

OVSL_Value::OVSL_Value(OVSL_Iterator *iterator)
{
   initEmpty(OVSL_VALUE_ITERATOR);
   m_value.iterator = iterator;
   iterator->incRefCount();
}

// Takes the object over without counting it: releaseContent later passes it to
// OVSL_Object::destroy.
OVSL_Value::OVSL_Value(OVSL_Object *object)
{
   initEmpty(OVSL_VALUE_OBJECT);
   m_value.object = object;
}

// Copies by kind: objects are duplicated through copy(), containers share the source's handle,
// iterators gain a reference, and plain payloads are copied as bits. A null source gives a null
// value.
OVSL_Value::OVSL_Value(const OVSL_Value *src)
{
   initEmpty(OVSL_VALUE_NULL);
   if (src == nullptr)
      return;
   m_type = src->m_type;
   switch (m_type)
   {
   case OVSL_VALUE_OBJECT:
      m_value.object = src->m_value.object->copy();
      break;
   case OVSL_VALUE_ARRAY:
      m_value.arrayHandle = src->m_value.arrayHandle;
      // Sharing the handle means a write through either value is seen by both until onVariableSet
      // separates them.
      m_value.arrayHandle->count++;
      break;
   case OVSL_VALUE_HASHMAP:
      m_value.hashMapHandle = src->m_value.hashMapHandle;
      m_value.hashMapHandle->count++;
      break;
   case OVSL_VALUE_ITERATOR:
      m_value.iterator = src->m_value.iterator;
      m_value.iterator->incRefCount();
      break;
   default:
      m_value = src->m_value;
      break;
   }
   // Text that is not valid is not copied; the new value builds its own when asked.
   if (src->m_stringValid)
      setText(src->textBuffer(), src->m_length);
   if (src->m_name != nullptr)
      m_name = MemCopyStringA(src->m_name);
}

// The container loses a handle only when the last value leaves this handle. With a count of 2 the
// call just lowers it to 1; the next call frees the handle, and the container too if no other
// handle holds it.
template <typename T> static void ReleaseContainerHandle(OVSL_HandleCountObject<T> *handle)
{
   if (--handle->count > 0)
      return;
   if (handle->object->decHandleCount() == 0)
      delete handle->object;
   delete handle;
}

// Clears the payload but leaves m_type, so the caller must set a matching type straight
// afterwards; a second release under an old container type would follow a null handle.
void OVSL_Value::releaseContent()
{
   switch (m_type)
   {
   case OVSL_VALUE_OBJECT:
      OVSL_Object::destroy(m_value.object);
      break;
   case OVSL_VALUE_ARRAY:
      ReleaseContainerHandle(m_value.arrayHandle);
      break;
   case OVSL_VALUE_HASHMAP:
      ReleaseContainerHandle(m_value.hashMapHandle);
      break;
   case OVSL_VALUE_ITERATOR:
      if (m_value.iterator->decRefCount() == 0)
         delete m_value.iterator;
      break;
   default:
      break;
   }
   m_value.uint64 = 0;
}

// Resets the cell to null. Without freeTextToo the heap buffer stays for the cell's next text,
// though its content no longer counts as valid.
void OVSL_Value::dispose(bool freeTextToo)
{
   releaseContent();
   m_type = OVSL_VALUE_NULL;
   MemFreeAndNull(m_utf8Text);
   if (freeTextToo)
      freeText();
   m_stringValid = false;
}

void OVSL_Value::set(int32_t value)
{
   // Release comes before the type change, because it reads m_type to find what the payload owns.
   releaseContent();
   invalidateText();
   m_type = OVSL_VALUE_INT32;
   m_value.int32 = value;
}

void OVSL_Value::set(bool value)
{
   releaseContent();
   invalidateText();
   m_type = OVSL_VALUE_BOOLEAN;
   // Booleans live in the int32 member, which updateString tests to choose "true" or "false".
   m_value.int32 = value ? 1 : 0;
}

// The caller passes both forms of the number; type alone decides which one is stored.
void OVSL_Value::setNumberSlow(int type, int64_t integer, double real)
{
   releaseContent();
   invalidateText();
   m_type = static_cast<uint8_t>(type);
   if (type == OVSL_VALUE_REAL)
      m_value.real = real;
   else
      m_value.int64 = integer;
}

void OVSL_Value::setName(const char *name)
{
   MemFree(m_name);
   m_name = MemCopyStringA(name);
}

bool OVSL_Value::isObject(const wchar_t *className) const
{
   return m_type == OVSL_VALUE_OBJECT && m_value.object->getClass()->isInstanceOf(className);
}

// Call before changing a container in place. A shared container is duplicated and the handle
// pointed at the copy, so values on this handle follow along while other handles keep the
// original.
void OVSL_Value::copyOnWrite()
{
   if (m_type == OVSL_VALUE_ARRAY && m_value.arrayHandle->object->isShared())
   {
      OVSL_Array *copy = new OVSL_Array(*m_value.arrayHandle->object);
      m_value.arrayHandle->object->decHandleCount();
      m_value.arrayHandle->object = copy;
      copy->incHandleCount();
   }
   else if (m_type == OVSL_VALUE_HASHMAP && m_value.hashMapHandle->object->isShared())
   {
      OVSL_HashMap *copy = new OVSL_HashMap(*m_value.hashMapHandle->object);
      m_value.hashMapHandle->object->decHandleCount();
      m_value.hashMapHandle->object = copy;
      copy->incHandleCount();
   }
}

template <typename T> static void Retarget(OVSL_HandleCountObject<T> *handle, T *container)
{
   // Counting the new container before letting go of the old one keeps the object alive if both
   // are the same.
   container->incHandleCount();
   T *previous = handle->object;
   handle->object = container;
   if (previous->decHandleCount() == 0)
      delete previous;
}

// Reuses this cell for another value's container instead of building a new one. Both values must
// hold the same container kind, as only this one's type is tested. False means nothing was
// changed.
bool OVSL_Value::takeContainerSlow(const OVSL_Value *src)
{
   if (m_refCount != 1 || m_stringValid || src->m_stringValid || m_heapText != nullptr || m_utf8Text != nullptr || m_name != nullptr ||
       src->m_name != nullptr)
      return false;
   if (m_type == OVSL_VALUE_ARRAY)
   {
      // Other values on this handle would be switched to the new container as well, so it must be
      // held by this value alone.
      if (m_value.arrayHandle->count != 1)
         return false;
      Retarget(m_value.arrayHandle, src->m_value.arrayHandle->object);
   }
   else
   {
      if (m_value.hashMapHandle->count != 1)
         return false;
      Retarget(m_value.hashMapHandle, src->m_value.hashMapHandle->object);
   }
   return true;
}

bool OVSL_Value::isUntouchedEmptyArray() const
{
   // The type test comes first because arrayHandle may be read only for arrays.
   return m_type == OVSL_VALUE_ARRAY && m_refCount == 1 && m_value.arrayHandle->count == 1 && m_value.arrayHandle->object->isUntouchedEmpty() &&
          !hasKeptText() && m_name == nullptr;
}

// Splits a shared handle: with a count of 3, two values keep the old handle and this one moves to
// a new handle on the same container. No elements are copied here; copyOnWrite does that at the
// first write.
void OVSL_Value::onVariableSet()
{
   if (m_type == OVSL_VALUE_ARRAY && m_value.arrayHandle->count > 1)
   {
      OVSL_Array *array = m_value.arrayHandle->object;
      m_value.arrayHandle->count--;
      m_value.arrayHandle = new OVSL_HandleCountObject<OVSL_Array>(array);
      array->incHandleCount();
   }
   else if (m_type == OVSL_VALUE_HASHMAP && m_value.hashMapHandle->count > 1)
   {
      OVSL_HashMap *hashMap = m_value.hashMapHandle->object;
      m_value.hashMapHandle->count--;
      m_value.hashMapHandle = new OVSL_HandleCountObject<OVSL_HashMap>(hashMap);
      hashMap->incHandleCount();
   }
}
