// OVSL_Value: the dynamically typed, reference-counted cell behind every
// datum a script touches, with its type codes, string form, conversions and
// arithmetic.
//
// Layout: the reference count, the type code, the text-valid flag and an
// 8-byte payload (16 for a GUID) first, then the text part (length, heap
// size, heap buffer, UTF-8 cache), the argument name and a small inline
// buffer. The cell is kept small because arrays of numbers touch one cell
// per element: numbers and texts under 8 characters never touch the heap,
// longer texts take one heap buffer; the string form of a
// number is built only when asked for and dropped on every change of the
// number. A string whose whole text is a number is stored as that number with
// its text kept ("number recognition"), so it prints as written.
//
// Ownership: a value is owned through its reference count (1 on creation).
// Cells come from an OVSL_ValueManager and go back to it through
// OVSL_ValueManager::releaseValue. Container values point to a shared handle
// (OVSL_HandleCountObject) that points to the container: copying a value
// shares the handle, storing it in a variable gives it a handle of its own
// (onVariableSet), and a change through a value first clones a container
// that other handles see (copyOnWrite).
//
// Not thread-safe: a value belongs to the thread of its manager.
#pragma once

#include <ovtypes.h>
#include <ovuuid.h>
#include "ovsl-identifier.h"

typedef struct json_t json_t;

class ByteStream;
class ConstByteStream;
class StringBuffer;
class OVSL_Array;
class OVSL_HashMap;
class OVSL_Iterator;
class OVSL_Object;
class OVSL_ValueManager;

// Type codes; the order is part of the compiled-file format and of the range
// checks below (string-like >= STRING, numeric >= REAL, integer >= INT32).
#define OVSL_VALUE_NULL 0
#define OVSL_VALUE_OBJECT 1
#define OVSL_VALUE_ARRAY 2
#define OVSL_VALUE_ITERATOR 3
#define OVSL_VALUE_HASHMAP 4
#define OVSL_VALUE_GUID 5
#define OVSL_VALUE_STRING 6
#define OVSL_VALUE_BOOLEAN 7
#define OVSL_VALUE_REAL 8
#define OVSL_VALUE_INT32 9
#define OVSL_VALUE_INT64 10
#define OVSL_VALUE_UINT32 11
#define OVSL_VALUE_UINT64 12

#define OVSL_VALUE_TYPE_COUNT 13

// Nesting limit of arrays read from a stream, so a crafted file cannot run
// the reader out of stack.
#define OVSL_MAX_SERIALIZED_DEPTH 256

// Inline text room in characters, terminator included.
#define OVSL_INLINE_TEXT_SIZE 8

// The names scripts see for the type codes, in code order.
const char *OVSLValueTypeName(int type);

// A container shared by the values that hold this handle. The container
// counts the handles that refer to it; the handle counts the values.
template <typename T> struct OVSL_HandleCountObject
{
   T *object;
   int32_t count;

   explicit OVSL_HandleCountObject(T *container) : object(container), count(1) {}
};

// Raw 64-bit value of a point in time, stored as an int64.
struct OVSL_Timestamp
{
   int64_t raw;
};

class OVSL_Value
{
   friend class OVSL_ValueManager;

   // What every instruction touches comes first, in one cache line; the
   // text part follows.
   uint32_t m_refCount;
   uint8_t m_type;
   bool m_stringValid;
   union
   {
      int32_t int32;
      uint32_t uint32;
      int64_t int64;
      uint64_t uint64;
      double real;
      uint8_t guid[16];
      OVSL_Object *object;
      OVSL_HandleCountObject<OVSL_Array> *arrayHandle;
      OVSL_HandleCountObject<OVSL_HashMap> *hashMapHandle;
      OVSL_Iterator *iterator;
   } m_value;
   uint32_t m_length;
   uint32_t m_heapSize;
   wchar_t *m_heapText;
   char *m_utf8Text;
   char *m_name;
   wchar_t m_inlineText[OVSL_INLINE_TEXT_SIZE];

   wchar_t *textBuffer() { return (m_heapText != nullptr) ? m_heapText : m_inlineText; }
   const wchar_t *textBuffer() const { return (m_heapText != nullptr) ? m_heapText : m_inlineText; }
   void initEmpty(uint8_t type)
   {
      m_length = 0;
      m_heapSize = 0;
      m_inlineText[0] = 0;
      m_heapText = nullptr;
      m_utf8Text = nullptr;
      m_name = nullptr;
      m_refCount = 1;
      m_type = type;
      m_stringValid = false;
      m_value.uint64 = 0;
   }
   // A text form kept beside the payload, tested as one word.
   [[gnu::always_inline]] bool hasKeptText() const
   {
      return (static_cast<uintptr_t>(m_stringValid) | reinterpret_cast<uintptr_t>(m_heapText) | reinterpret_cast<uintptr_t>(m_utf8Text)) != 0;
   }
   void setText(const wchar_t *text, size_t length);
   // The text of a value just made empty, which has nothing to free.
   void initText(const wchar_t *text, size_t length);
   void reserveText(size_t length);
   void invalidateText();
   void freeText();
   void releaseContent();
   void updateString();
   void updateNumber();
   void buildContainerText(StringBuffer *text) const;
   void setNumberSlow(int type, int64_t integer, double real);
   bool takeContainerSlow(const OVSL_Value *src);
   void forgetKeyHash() { setKeyHashCache(0); }
   // The stored form of any type but an array.
   void serializeScalar(ByteStream &stream) const;

 public:
   // Numbers are built inline: the machine makes one for most instructions.
   OVSL_Value() { initEmpty(OVSL_VALUE_NULL); }
   explicit OVSL_Value(bool value)
   {
      initEmpty(OVSL_VALUE_BOOLEAN);
      m_value.int32 = value ? 1 : 0;
   }
   explicit OVSL_Value(int32_t value)
   {
      initEmpty(OVSL_VALUE_INT32);
      m_value.int32 = value;
   }
   explicit OVSL_Value(uint32_t value)
   {
      initEmpty(OVSL_VALUE_UINT32);
      m_value.uint32 = value;
   }
   explicit OVSL_Value(int64_t value)
   {
      initEmpty(OVSL_VALUE_INT64);
      m_value.int64 = value;
   }
   explicit OVSL_Value(uint64_t value)
   {
      initEmpty(OVSL_VALUE_UINT64);
      m_value.uint64 = value;
   }
   explicit OVSL_Value(double value)
   {
      initEmpty(OVSL_VALUE_REAL);
      m_value.real = value;
   }
   explicit OVSL_Value(OVSL_Timestamp value);
   explicit OVSL_Value(const uuid &value);
   // Null text gives the empty string.
   explicit OVSL_Value(const wchar_t *text);
   // Exactly length characters; null text gives length zero characters.
   OVSL_Value(const wchar_t *text, size_t length);
   // UTF-8 text; null gives the empty string.
   explicit OVSL_Value(const char *utf8);
   // New handle (count 1) on the container; the container gains one handle.
   explicit OVSL_Value(OVSL_Array *array);
   explicit OVSL_Value(OVSL_HashMap *hashMap);
   // The iterator gains one reference.
   explicit OVSL_Value(OVSL_Iterator *iterator);
   // Takes the object over.
   explicit OVSL_Value(OVSL_Object *object);
   // Copy; a null source gives null. Containers and iterators are shared,
   // an object value gets its own object on the same data.
   explicit OVSL_Value(const OVSL_Value *src);
   OVSL_Value(const OVSL_Value &) = delete;
   OVSL_Value &operator=(const OVSL_Value &) = delete;
   ~OVSL_Value()
   {
      if (m_type >= OVSL_VALUE_OBJECT && m_type <= OVSL_VALUE_HASHMAP)
         releaseContent();
      if (m_heapText != nullptr || m_utf8Text != nullptr)
         freeText();
      if (m_name != nullptr)
         MemFree(m_name);
   }

   int getDataType() const { return m_type; }
   const char *getTypeName() const { return OVSLValueTypeName(m_type); }
   bool isNull() const { return m_type == OVSL_VALUE_NULL; }
   bool isObject() const { return m_type == OVSL_VALUE_OBJECT; }
   bool isObject(const wchar_t *className) const;
   bool isArray() const { return m_type == OVSL_VALUE_ARRAY; }
   bool isIterator() const { return m_type == OVSL_VALUE_ITERATOR; }
   bool isHashMap() const { return m_type == OVSL_VALUE_HASHMAP; }
   bool isGuid() const { return m_type == OVSL_VALUE_GUID; }
   bool isString() const { return m_type >= OVSL_VALUE_STRING; }
   bool isStringType() const { return m_type == OVSL_VALUE_STRING; }
   bool isBoolean() const { return m_type == OVSL_VALUE_BOOLEAN; }
   bool isNumeric() const { return m_type >= OVSL_VALUE_REAL; }
   bool isReal() const { return m_type == OVSL_VALUE_REAL; }
   bool isInteger() const { return m_type >= OVSL_VALUE_INT32; }
   bool isTrue() const;
   // Null, a boolean or a number with neither a text kept beside it nor a
   // name: all there is to it is its type and payload.
   [[gnu::always_inline]] bool isPayloadOnly() const
   {
      return (m_type == OVSL_VALUE_NULL || m_type >= OVSL_VALUE_BOOLEAN) && !m_stringValid && m_heapText == nullptr && m_utf8Text == nullptr &&
             m_name == nullptr;
   }
   bool isFalse() const { return !isTrue(); }
   // An array value nothing tells from a new empty one: no other holder,
   // handle or container shared, no name, no text kept, no element ever
   // placed off the first index.
   bool isUntouchedEmptyArray() const;
   bool equals(const OVSL_Value *other) const;

   // The string form, terminated; null gives the empty string. The pointer
   // stays valid until the value changes.
   const wchar_t *getValueAsCString();
   const wchar_t *getValueAsString(uint32_t *length);
   // UTF-8 form, cached until the text changes.
   const char *getValueAsMBString();
   double getValueAsReal() const;
   int32_t getValueAsInt32() const;
   uint32_t getValueAsUInt32() const;
   int64_t getValueAsInt64() const;
   uint64_t getValueAsUInt64() const;
   // The null uuid for other types.
   uuid getValueAsGuid() const;
   // Null pointers for other types.
   OVSL_Array *getValueAsArray() const { return (m_type == OVSL_VALUE_ARRAY) ? m_value.arrayHandle->object : nullptr; }
   OVSL_HashMap *getValueAsHashMap() const { return (m_type == OVSL_VALUE_HASHMAP) ? m_value.hashMapHandle->object : nullptr; }
   // The handle of a hash map value without reading it (null for other
   // values): what a loop asks the memory for ahead of reading the map.
   const void *hashMapHandle() const { return (m_type == OVSL_VALUE_HASHMAP) ? m_value.hashMapHandle : nullptr; }
   OVSL_Iterator *getValueAsIterator() const { return (m_type == OVSL_VALUE_ITERATOR) ? m_value.iterator : nullptr; }
   OVSL_Object *getValueAsObject() const { return (m_type == OVSL_VALUE_OBJECT) ? m_value.object : nullptr; }
   // Raw payload of numeric values of the matching type.
   int32_t int32Value() const { return m_value.int32; }
   uint32_t uint32Value() const { return m_value.uint32; }
   int64_t int64Value() const { return m_value.int64; }
   uint64_t uint64Value() const { return m_value.uint64; }
   double realValue() const { return m_value.real; }
   // The decimal text of an integer value's number (its kept text aside)
   // into a buffer of OVSL_INTEGER_TEXT_SIZE characters; returns the length.
   size_t formatInteger(wchar_t *buffer) const;

   void set(int32_t value);
   void set(bool value);
   // Numbers in place, for results the machine computes into a value it
   // holds alone: inline at the few places in the instruction loop that
   // store a result each step.
   [[gnu::always_inline]] void setInt64(int64_t value)
   {
      if (m_type > OVSL_VALUE_STRING || m_type == OVSL_VALUE_NULL)
      {
         if (hasKeptText())
            invalidateText();
         m_type = OVSL_VALUE_INT64;
         m_value.int64 = value;
         return;
      }
      setNumberSlow(OVSL_VALUE_INT64, value, 0);
   }
   [[gnu::always_inline]] void setReal(double value)
   {
      if (m_type > OVSL_VALUE_STRING || m_type == OVSL_VALUE_NULL)
      {
         if (hasKeptText())
            invalidateText();
         m_type = OVSL_VALUE_REAL;
         m_value.real = value;
         return;
      }
      setNumberSlow(OVSL_VALUE_REAL, 0, value);
   }

   // In place; false (value unchanged) when the type cannot take the value.
   bool convert(int type);
   // Appends to the string form; the result is a string and runs number
   // recognition again.
   void concatenate(const wchar_t *text, uint32_t length);

   // Numeric values only; 32-bit integers are widened to int64 where the
   // result would need it.
   void increment();
   void decrement();
   void negate();
   void bitNot();
   // Both operands have the same numeric type (the caller promotes them).
   // Integer div and rem need a non-zero divisor.
   void add(const OVSL_Value *other);
   void sub(const OVSL_Value *other);
   void mul(const OVSL_Value *other);
   void div(const OVSL_Value *other);
   void rem(const OVSL_Value *other);
   void bitAnd(const OVSL_Value *other);
   void bitOr(const OVSL_Value *other);
   void bitXor(const OVSL_Value *other);
   void lshift(int shift);
   void rshift(int shift);

   void copyOnWrite();
   void onVariableSet();
   // A container value a variable holds alone takes the container of src as
   // storing a copy of src would leave the variable: with a handle of its
   // own. False, with nothing changed, when a new cell is needed for that:
   // another holder, another type, a handle shared, a text or a name.
   bool takeContainerOf(const OVSL_Value *src)
   {
      return m_type == src->m_type && (m_type == OVSL_VALUE_ARRAY || m_type == OVSL_VALUE_HASHMAP) && takeContainerSlow(src);
   }
   // Releases the payload (and the text when asked) before the value is
   // overwritten; leaves a null value.
   void dispose(bool freeText = true);

   // What a hash map computes from a string's text to look it up (0: not
   // yet), kept in the payload string values do not use until the text
   // changes: a constant key is hashed once.
   uint64_t getKeyHashCache() const { return (m_type == OVSL_VALUE_STRING) ? m_value.uint64 : 0; }
   // The text of a string value, which always has it at hand.
   const wchar_t *getStringText() const { return textBuffer(); }
   void setKeyHashCache(uint64_t cache)
   {
      if (m_type == OVSL_VALUE_STRING)
         m_value.uint64 = cache;
   }

   uint32_t getRefCount() const { return m_refCount; }
   void incRefCount() { m_refCount++; }
   // Returns the count left; the caller hands the cell back at zero.
   uint32_t decRefCount() { return --m_refCount; }
   bool isShared() const { return m_refCount > 1; }

   const char *getName() const { return m_name; }
   // Copies the UTF-8 name; null clears it.
   void setName(const char *name);

   // Heap text room in characters, terminator included; 0 while inline.
   uint32_t getHeapBufferSize() const { return m_heapSize; }

   // A new JSON node (caller owns it). Containers nested at depth 0 or below
   // come out empty; objects give what their class makes at this depth.
   json_t *toJson(int depth);
   // False when toJson at this depth would leave out elements: an array or
   // hash map at depth 0 or below that is not empty. Objects are left to
   // their class, which cuts what it makes as it sees fit.
   bool fitsJsonDepth(int depth) const;

   void serialize(ByteStream &stream) const;
   // A new value from the manager's pool: a null value at the end of the
   // stream (nothing consumed); a null pointer for a value the stream breaks
   // off in, an unknown type code or arrays nested deeper than
   // OVSL_MAX_SERIALIZED_DEPTH.
   static OVSL_Value *load(OVSL_ValueManager *vm, ConstByteStream &stream);
};

#include "ovsl-value-manager.h"
