// ByteStream methods for texts in a code page: zero-terminated (C),
// length-prefixed (P) and raw. The optional code page is named by its 8-bit
// text; without it the stream's default, UTF-8, applies.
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

// The code page argument at index, or null (the default) when there is none.
// A null value is refused unless the method takes it as the default.
int CodepageArgument(int argc, OVSL_Value **argv, int index, bool nullIsDefault, const char **codepage)
{
   *codepage = nullptr;
   if (argc <= index)
      return OVSL_ERR_SUCCESS;
   if (argv[index]->isNull() && nullIsDefault)
      return OVSL_ERR_SUCCESS;
   if (!argv[index]->isString())
      return OVSL_ERR_NOT_STRING;
   *codepage = argv[index]->getValueAsMBString();
   return OVSL_ERR_SUCCESS;
}

int ReadText(OVSL_Object *object, const char *codepage, ssize_t length, bool prefixed, bool terminated, OVSL_Value **result,
             OVSL_VM *vm)
{
   wchar_t *text = StreamOf(object)->readStringWCore(codepage, length, prefixed, terminated);
   *result = (text != nullptr) ? vm->createValue(text) : vm->createValue();
   MemFree(text);
   return OVSL_ERR_SUCCESS;
}

template <bool prefixed, bool terminated>
int ReadDelimitedText(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (argc > 1)
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   const char *codepage;
   int rc = CodepageArgument(argc, argv, 0, false, &codepage);
   return (rc == OVSL_ERR_SUCCESS) ? ReadText(object, codepage, -1, prefixed, terminated, result, vm) : rc;
}

int ReadRawText(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if ((argc < 1) || (argc > 2))
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   if (!argv[0]->isInteger())
      return OVSL_ERR_NOT_INTEGER;
   const char *codepage;
   int rc = CodepageArgument(argc, argv, 1, false, &codepage);
   return (rc == OVSL_ERR_SUCCESS) ? ReadText(object, codepage, argv[0]->getValueAsInt32(), false, false, result, vm) : rc;
}

template <bool prefixed, bool terminated, bool nullIsDefault>
int WriteText(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if ((argc < 1) || (argc > 2))
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   if (!argv[0]->isString())
      return OVSL_ERR_NOT_STRING;
   const char *codepage;
   int rc = CodepageArgument(argc, argv, 1, nullIsDefault, &codepage);
   if (rc != OVSL_ERR_SUCCESS)
      return rc;
   uint32_t length;
   const wchar_t *text = argv[0]->getValueAsString(&length);
   size_t written = StreamOf(object)->writeString(text, codepage, length, prefixed, terminated);
   *result = vm->createValue(static_cast<int64_t>(written));
   return OVSL_ERR_SUCCESS;
}

const OVSL_NamedMethod TEXT_METHODS[] = {
   {"readCString", ReadDelimitedText<false, true>, -1},
   {"readPString", ReadDelimitedText<true, false>, -1},
   {"readString", ReadRawText, -1},
   {"writeCString", WriteText<false, true, false>, -1},
   {"writePString", WriteText<true, false, false>, -1},
   {"writeString", WriteText<false, false, true>, -1},
};
} // namespace

void AddByteStreamTextMethods(OVSL_MethodTable *methods)
{
   AddNamedMethods(methods, TEXT_METHODS, sizeof(TEXT_METHODS) / sizeof(TEXT_METHODS[0]));
}
