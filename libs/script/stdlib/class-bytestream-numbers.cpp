// ByteStream methods for numbers: bytes, integers of 16, 32 and 64 bits and
// IEEE 754 numbers in either byte order. Reads past the end take the bytes
// that are left and pad them with zero bytes; writes grow the stream.
#include "class-bytestream.h"
#include "ovsl-errors.h"
#include "ovsl-vm.h"
#include <ovbytestream.h>

namespace
{
ByteStream *StreamOf(OVSL_Object *object)
{
   return static_cast<ByteStream *>(object->getData());
}

// R is the script type of the result, T what the stream yields.
template <typename R, typename T, T (ConstByteStream::*read)()>
int ReadNumber(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   *result = vm->createValue(static_cast<R>((StreamOf(object)->*read)()));
   return OVSL_ERR_SUCCESS;
}

// Signed and unsigned arguments alike give their bits: writeInt64 of an
// int32 sign-extends it, of a uint32 zero-extends it.
template <typename T, void (ByteStream::*write)(T)>
int WriteInteger(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isInteger())
      return OVSL_ERR_NOT_INTEGER;
   (StreamOf(object)->*write)(static_cast<T>(argv[0]->getValueAsInt64()));
   return OVSL_ERR_SUCCESS;
}

int WriteByte(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isInteger())
      return OVSL_ERR_NOT_INTEGER;
   StreamOf(object)->writeByte(static_cast<uint8_t>(argv[0]->getValueAsInt64()));
   return OVSL_ERR_SUCCESS;
}

// Only reals: an integer here is more likely a mistake than a wish for its
// floating-point bits.
template <typename T, void (ByteStream::*write)(T)>
int WriteReal(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isReal())
      return OVSL_ERR_BAD_ARITHMETIC_CONVERSION;
   (StreamOf(object)->*write)(static_cast<T>(argv[0]->getValueAsReal()));
   return OVSL_ERR_SUCCESS;
}

typedef ConstByteStream CBS;
typedef ByteStream BS;

const OVSL_NamedMethod NUMBER_METHODS[] = {
   {"readByte", ReadNumber<int32_t, uint8_t, &CBS::readByte>, 0},
   {"readInt16B", ReadNumber<int32_t, int16_t, &CBS::readInt16B>, 0},
   {"readInt32B", ReadNumber<int32_t, int32_t, &CBS::readInt32B>, 0},
   {"readInt64B", ReadNumber<int64_t, int64_t, &CBS::readInt64B>, 0},
   {"readUInt16B", ReadNumber<int32_t, uint16_t, &CBS::readUInt16B>, 0},
   {"readUInt32B", ReadNumber<uint32_t, uint32_t, &CBS::readUInt32B>, 0},
   {"readUInt64B", ReadNumber<uint64_t, uint64_t, &CBS::readUInt64B>, 0},
   {"readFloatB", ReadNumber<double, double, &CBS::readDoubleB>, 0},
   {"readFloat32B", ReadNumber<double, float, &CBS::readFloatB>, 0},
   {"readFloat64B", ReadNumber<double, double, &CBS::readDoubleB>, 0},
   {"readInt16L", ReadNumber<int32_t, int16_t, &CBS::readInt16L>, 0},
   {"readInt32L", ReadNumber<int32_t, int32_t, &CBS::readInt32L>, 0},
   {"readInt64L", ReadNumber<int64_t, int64_t, &CBS::readInt64L>, 0},
   {"readUInt16L", ReadNumber<int32_t, uint16_t, &CBS::readUInt16L>, 0},
   {"readUInt32L", ReadNumber<uint32_t, uint32_t, &CBS::readUInt32L>, 0},
   {"readUInt64L", ReadNumber<uint64_t, uint64_t, &CBS::readUInt64L>, 0},
   {"readFloatL", ReadNumber<double, double, &CBS::readDoubleL>, 0},
   {"readFloat32L", ReadNumber<double, float, &CBS::readFloatL>, 0},
   {"readFloat64L", ReadNumber<double, double, &CBS::readDoubleL>, 0},
   {"writeByte", WriteByte, 1},
   {"writeInt16B", WriteInteger<uint16_t, &BS::writeB>, 1},
   {"writeInt32B", WriteInteger<uint32_t, &BS::writeB>, 1},
   {"writeInt64B", WriteInteger<uint64_t, &BS::writeB>, 1},
   {"writeFloatB", WriteReal<double, &BS::writeB>, 1},
   {"writeFloat32B", WriteReal<float, &BS::writeB>, 1},
   {"writeFloat64B", WriteReal<double, &BS::writeB>, 1},
   {"writeInt16L", WriteInteger<uint16_t, &BS::writeL>, 1},
   {"writeInt32L", WriteInteger<uint32_t, &BS::writeL>, 1},
   {"writeInt64L", WriteInteger<uint64_t, &BS::writeL>, 1},
   {"writeFloatL", WriteReal<double, &BS::writeL>, 1},
   {"writeFloat32L", WriteReal<float, &BS::writeL>, 1},
   {"writeFloat64L", WriteReal<double, &BS::writeL>, 1},
};
} // namespace

void AddByteStreamNumberMethods(OVSL_MethodTable *methods)
{
   AddNamedMethods(methods, NUMBER_METHODS, sizeof(NUMBER_METHODS) / sizeof(NUMBER_METHODS[0]));
}
