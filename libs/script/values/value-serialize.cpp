// The stored form of constant values in compiled programs: a type byte and
// a big-endian payload.
#include "ovsl-array.h"
#include "ovsl-hashmap.h"
#include "ovsl-value-manager.h"
#include <ovbytestream.h>
#include <utility>
#include <vector>

// Element counts are stored in 16 bits.
static const int MAX_STORED_ELEMENTS = 0xFFFF;

// Writes values to a byte stream and reads them back. Arrays are a type byte, a 16-bit count and
// their elements in order, so the array [7, true] with an int32 takes 3 + 5 + 5 = 13 bytes.
// serialize walks nested arrays with its own stack and hands everything else to serializeScalar;
// load recurses through LoadValue and LoadArray, with a depth limit. Both sides must agree on the
// payload size of each type, because the stream holds no lengths to skip by.
static void WriteArrayHeader(ByteStream &stream, const OVSL_Array *array)
{
   stream.writeByte(OVSL_VALUE_ARRAY);
   stream.writeB(static_cast<uint16_t>(std::min(array->size(), MAX_STORED_ELEMENTS)));
}

// Nested arrays are written from a stack of places, not by recursion:
// nesting of any depth costs heap, not thread stack.
void OVSL_Value::serialize(ByteStream &stream) const
{
   if (m_type != OVSL_VALUE_ARRAY)
   {
      serializeScalar(stream);
      return;
   }
   std::vector<std::pair<const OVSL_Array *, int>> stack{{m_value.arrayHandle->object, 0}};
   WriteArrayHeader(stream, stack.back().first);
   while (!stack.empty())
   {
      auto &[array, position] = stack.back();
      // The limit must be the one WriteArrayHeader stored: with 70000 elements both say 65535, and
      // a different number here would put the reader out of step.
      if (position == std::min(array->size(), MAX_STORED_ELEMENTS))
      {
         stack.pop_back();
         continue;
      }
      // The position moves on before a nested array is pushed. The push may reallocate the stack,
      // after which the references array and position are no longer valid.
      const OVSL_Value *element = array->getByPosition(position++);
      if (element->isArray())
      {
         WriteArrayHeader(stream, element->getValueAsArray());
         stack.emplace_back(element->getValueAsArray(), 0);
      }
      else
      {
         element->serializeScalar(stream);
      }
   }
}

void OVSL_Value::serializeScalar(ByteStream &stream) const
{
   stream.writeByte(m_type);
   switch (m_type)
   {
   case OVSL_VALUE_HASHMAP:
      stream.writeB(static_cast<uint16_t>(std::min(m_value.hashMapHandle->object->size(), MAX_STORED_ELEMENTS)));
      break;
   case OVSL_VALUE_GUID:
      stream.write(m_value.guid, sizeof(m_value.guid));
      break;
   case OVSL_VALUE_STRING:
      stream.writeString(textBuffer(), m_length);
      break;
   case OVSL_VALUE_BOOLEAN:
   case OVSL_VALUE_INT32:
   case OVSL_VALUE_UINT32:
      // All three types share one 32-bit payload, so a negative int32 is stored as its bit pattern
      // and readInt32B restores the sign.
      stream.writeB(m_value.uint32);
      break;
   case OVSL_VALUE_REAL:
      stream.writeB(m_value.real);
      break;
   case OVSL_VALUE_INT64:
   case OVSL_VALUE_UINT64:
      stream.writeB(m_value.uint64);
      break;
   // The remaining types are a type byte alone, and LoadScalar gives a null value for them.
   default:
      break;
   }
}

static OVSL_Value *LoadValue(OVSL_ValueManager *vm, ConstByteStream &stream, int depth);

static OVSL_Value *LoadArray(OVSL_ValueManager *vm, ConstByteStream &stream, int depth)
{
   // Loading recurses, so this bound keeps a deeply nested stream from using up the thread stack.
   // The outermost array has depth 0.
   if (depth >= OVSL_MAX_SERIALIZED_DEPTH || stream.remaining() < 2)
      return nullptr;
   int count = stream.readUInt16B();
   // The array gets its value before it is filled, so one releaseValue on failure gives back the
   // array with the elements already set.
   OVSL_Value *value = vm->createValue(new OVSL_Array(vm));
   OVSL_Array *array = value->getValueAsArray();
   for (int i = 0; i < count; i++)
   {
      // A stream that ends before the stored count is reached fails the whole array, and each
      // enclosing array fails in turn.
      OVSL_Value *element = stream.eos() ? nullptr : LoadValue(vm, stream, depth + 1);
      if (element == nullptr)
      {
         vm->releaseValue(value);
         return nullptr;
      }
      array->set(i, element);
   }
   return value;
}

static OVSL_Value *LoadScalar(OVSL_ValueManager *vm, ConstByteStream &stream, int type)
{
   switch (type)
   {
   case OVSL_VALUE_NULL:
   case OVSL_VALUE_OBJECT:
   case OVSL_VALUE_ITERATOR:
      return vm->createValue();
   case OVSL_VALUE_HASHMAP:
      if (stream.remaining() < 2)
         return nullptr;
      stream.readUInt16B(); // entries are not stored: a map reads back empty
      return vm->createValue(new OVSL_HashMap(vm));
   case OVSL_VALUE_GUID:
   {
      uint8_t bytes[16];
      if (stream.read(bytes, sizeof(bytes)) != sizeof(bytes))
         return nullptr;
      return vm->createValue(uuid(bytes));
   }
   case OVSL_VALUE_STRING:
   {
      wchar_t *text = stream.readString();
      if (text == nullptr)
         return nullptr;
      OVSL_Value *value = vm->createValue(static_cast<const wchar_t *>(text));
      MemFree(text);
      return value;
   }
   default:
      break;
   }
   // An unknown type byte is sized as 8 here and then rejected by the switch below; either way the
   // result is nullptr.
   size_t size = (type == OVSL_VALUE_BOOLEAN || type == OVSL_VALUE_INT32 || type == OVSL_VALUE_UINT32) ? 4 : 8;
   if (stream.remaining() < size)
      return nullptr;
   switch (type)
   {
   case OVSL_VALUE_BOOLEAN:
      return vm->createValue(stream.readUInt32B() != 0);
   case OVSL_VALUE_INT32:
      return vm->createValue(stream.readInt32B());
   case OVSL_VALUE_UINT32:
      return vm->createValue(stream.readUInt32B());
   case OVSL_VALUE_REAL:
      return vm->createValue(stream.readDoubleB());
   case OVSL_VALUE_INT64:
      return vm->createValue(stream.readInt64B());
   case OVSL_VALUE_UINT64:
      return vm->createValue(stream.readUInt64B());
   default:
      return nullptr;
   }
}

static OVSL_Value *LoadValue(OVSL_ValueManager *vm, ConstByteStream &stream, int depth)
{
   int type = stream.readByte();
   return (type == OVSL_VALUE_ARRAY) ? LoadArray(vm, stream, depth) : LoadScalar(vm, stream, type);
}

OVSL_Value *OVSL_Value::load(OVSL_ValueManager *vm, ConstByteStream &stream)
{
   // An empty stream gives a null value, while one that breaks off or holds an unknown type gives
   // nullptr, so callers have to tell the two apart.
   if (stream.eos())
      return vm->createValue();
   return LoadValue(vm, stream, 0);
}
