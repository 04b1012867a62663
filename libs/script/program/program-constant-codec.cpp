// Constant values of compiled files. Scalars use the value layer's own
// serialised form; containers, and numbers that must keep their written
// text, are handled here because the file has to restore them exactly.
#include "program-constant-codec.h"
#include "program-format.h"
#include <ovsl-array.h>
#include <ovsl-hashmap.h>
#include <algorithm>

using namespace ovsl_format;

namespace
{
// The text a number gets when it is printed, as opposed to the text it was
// written with (number recognition keeps "007" as the int32 7 that prints 007).
bool HasPlainText(OVSL_Value *value)
{
   OVSL_Value *plain;
   // The number is rebuilt from its bare value in the same type, so the two can differ only in the
   // text they carry.
   switch (value->getDataType())
   {
   case OVSL_VALUE_REAL:
      plain = new OVSL_Value(value->realValue());
      break;
   case OVSL_VALUE_INT32:
      plain = new OVSL_Value(value->int32Value());
      break;
   case OVSL_VALUE_INT64:
      plain = new OVSL_Value(value->int64Value());
      break;
   case OVSL_VALUE_UINT32:
      plain = new OVSL_Value(value->uint32Value());
      break;
   case OVSL_VALUE_UINT64:
      plain = new OVSL_Value(value->uint64Value());
      break;
   default:
      return true;
   }
   bool same = wcscmp(plain->getValueAsCString(), value->getValueAsCString()) == 0;
   delete plain;
   return same;
}

void WriteArray(ByteStream &out, OVSL_Value *value)
{
   const OVSL_Array *array = value->getValueAsArray();
   // The count has to fit a 16-bit field, and the loop uses the same capped number so that count
   // and elements agree: of 70000 elements, the first 65535 are written.
   size_t count = std::min(static_cast<size_t>(array->size()), MAX_CONTAINER_ELEMENTS);
   out.writeByte(OVSL_VALUE_ARRAY);
   out.writeB(static_cast<uint16_t>(count));
   for (size_t i = 0; i < count; i++)
      OVSLWriteConstant(out, array->getByPosition(static_cast<int>(i)));
}

// Travels through the context pointer of forEach, as the callback captures nothing. The field left
// starts as the count written in front of the entries and then tells how many may still follow.
struct EntryWriter
{
   ByteStream *out;
   size_t left;
};

void WriteHashMap(ByteStream &out, OVSL_Value *value)
{
   const OVSL_HashMap *map = value->getValueAsHashMap();
   EntryWriter writer = {&out, std::min(static_cast<size_t>(map->size()), MAX_CONTAINER_ELEMENTS)};
   out.writeByte(OVSL_VALUE_HASHMAP);
   out.writeB(static_cast<uint16_t>(writer.left));
   map->forEach(
       [](const wchar_t *key, OVSL_Value *element, void *context)
       {
          auto writer = static_cast<EntryWriter *>(context);
          // Ends the enumeration once the announced number of entries is out; a further key would
          // be read back as the start of the next constant.
          if (writer->left == 0)
             return EnumerationCallbackResult::STOP;
          writer->out->writeString(key);
          OVSLWriteConstant(*writer->out, element);
          writer->left--;
          return EnumerationCallbackResult::CONTINUE;
       },
       &writer);
}

// Declared ahead because the readers are mutually recursive: ReadValue calls ReadArray and
// ReadHashMap, which call it for their elements.
OVSL_Value *ReadValue(ConstByteStream &in, OVSL_ValueManager *vm, uint8_t version, int depth);

OVSL_Value *ReadArray(ConstByteStream &in, OVSL_ValueManager *vm, uint8_t version, int depth)
{
   if (in.remaining() < 2)
      return nullptr;
   uint16_t count = in.readUInt16B();
   // An element takes at least its type byte, so a count above the bytes left cannot be met and is
   // refused before anything is allocated.
   if (count > in.remaining())
      return nullptr;
   auto array = new OVSL_Array(vm);
   // The value wraps the array from here on, so releasing result is the only cleanup a failed
   // element needs.
   OVSL_Value *result = vm->createValue(array);
   for (int i = 0; i < count; i++)
   {
      OVSL_Value *element = ReadValue(in, vm, version, depth + 1);
      if (element == nullptr)
      {
         vm->releaseValue(result);
         return nullptr;
      }
      array->set(i, element);
   }
   return result;
}

// Version 3 stores only the entry count of a hash map; it reads back empty.
OVSL_Value *ReadHashMap(ConstByteStream &in, OVSL_ValueManager *vm, uint8_t version, int depth)
{
   if (in.remaining() < 2)
      return nullptr;
   uint16_t count = in.readUInt16B();
   auto map = new OVSL_HashMap(vm);
   OVSL_Value *result = vm->createValue(map);
   if (version < VERSION_4)
      return result;
   if (count > in.remaining())
   {
      vm->releaseValue(result);
      return nullptr;
   }
   for (int i = 0; i < count; i++)
   {
      wchar_t *key = in.readString();
      OVSL_Value *element = (key != nullptr) ? ReadValue(in, vm, version, depth + 1) : nullptr;
      if (element == nullptr)
      {
         MemFree(key);
         vm->releaseValue(result);
         return nullptr;
      }
      map->set(key, element);
      MemFree(key);
   }
   return result;
}

OVSL_Value *ReadValue(ConstByteStream &in, OVSL_ValueManager *vm, uint8_t version, int depth)
{
   // The depth is 0 for the constant itself and grows by one with each container around a value,
   // which bounds the recursion on deeply nested input.
   if (in.eos() || (depth > OVSL_MAX_SERIALIZED_DEPTH))
      return nullptr;
   // Only peeks at the type: OVSL_Value::load needs this byte still in the stream, whereas the
   // container branches consume it before their count.
   uint8_t type = in.buffer()[in.pos()];
   switch (type)
   {
   case OVSL_VALUE_ARRAY:
      in.readByte();
      return ReadArray(in, vm, version, depth);
   case OVSL_VALUE_HASHMAP:
      in.readByte();
      return ReadHashMap(in, vm, version, depth);
   case OVSL_VALUE_OBJECT:
   case OVSL_VALUE_ITERATOR:
      return nullptr;
   default:
      return (type < OVSL_VALUE_TYPE_COUNT) ? OVSL_Value::load(vm, in) : nullptr;
   }
}
} // namespace

bool OVSLSameConstant(OVSL_Value *a, OVSL_Value *b)
{
   if (!a->equals(b))
      return false;
   // Equality alone could merge constants that print differently; comparing the text as well keeps
   // each spelling in an entry of its own.
   return !a->isString() || (wcscmp(a->getValueAsCString(), b->getValueAsCString()) == 0);
}

void OVSLWriteConstant(ByteStream &out, OVSL_Value *value)
{
   switch (value->getDataType())
   {
   case OVSL_VALUE_ARRAY:
      WriteArray(out, value);
      return;
   case OVSL_VALUE_HASHMAP:
      WriteHashMap(out, value);
      return;
   case OVSL_VALUE_OBJECT:
   case OVSL_VALUE_ITERATOR:
      // Live objects cannot outlive the process that made them.
      out.writeByte(OVSL_VALUE_NULL);
      return;
   default:
      break;
   }
   // Plain serialisation would lose the written text, so such a number goes out as a string: the
   // int32 7 written as "007" becomes the string type byte followed by the text 007.
   if (value->isNumeric() && !HasPlainText(value))
   {
      out.writeByte(OVSL_VALUE_STRING);
      out.writeString(value->getValueAsMBString());
      return;
   }
   value->serialize(out);
}

OVSL_Value *OVSLReadConstant(ConstByteStream &in, OVSL_ValueManager *vm, uint8_t version)
{
   return ReadValue(in, vm, version, 0);
}
