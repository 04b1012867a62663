// The script class ByteStream: its attributes, positioning, the stream's
// lifetime and the constructor function.
#include "class-bytestream.h"
#include "ovsl-errors.h"
#include "ovsl-vm.h"
#include <ovbytestream.h>

// Room a new stream starts with, so that typical records never regrow it.
static const size_t INITIAL_CAPACITY = 8192;

OVSL_ByteStreamClass g_ovslByteStreamClass;

static int Seek(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if ((argc < 1) || (argc > 2))
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   if (!argv[0]->isInteger() || ((argc > 1) && !argv[1]->isInteger()))
      return OVSL_ERR_NOT_INTEGER;
   int origin = (argc > 1) ? argv[1]->getValueAsInt32() : 0;
   auto stream = static_cast<ByteStream *>(object->getData());
   size_t position = stream->seek(argv[0]->getValueAsInt32(), origin);
   *result = vm->createValue(static_cast<int64_t>(position));
   return OVSL_ERR_SUCCESS;
}

OVSL_ByteStreamClass::OVSL_ByteStreamClass()
{
   setName(L"ByteStream");
   m_methods.emplace(OVSL_Identifier("seek"), OVSL_ExtMethod{Seek, -1});
   AddByteStreamNumberMethods(&m_methods);
   AddByteStreamTextMethods(&m_methods);
}

OVSL_Value *OVSL_ByteStreamClass::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   OVSL_Value *value = OVSL_Class::getAttr(object, name);
   if (value != nullptr)
      return value;
   if (name.value[0] == '?')
   {
      for (const char *attribute : {"eos", "pos", "size"})
         registerAttribute(attribute);
      return nullptr;
   }
   auto stream = static_cast<ByteStream *>(object->getData());
   OVSL_VM *vm = object->vm();
   if ((stream == nullptr) || (vm == nullptr))
      return nullptr;
   if (!strcmp(name.value, "size"))
      return vm->createValue(static_cast<int64_t>(stream->size()));
   if (!strcmp(name.value, "pos"))
      return vm->createValue(static_cast<int64_t>(stream->pos()));
   if (!strcmp(name.value, "eos"))
      return vm->createValue(stream->eos());
   return nullptr;
}

void OVSL_ByteStreamClass::onObjectDelete(OVSL_Object *object)
{
   delete static_cast<ByteStream *>(object->getData());
}

int F_new_ByteStream(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   *result = vm->createObjectValue(&g_ovslByteStreamClass, new ByteStream(INITIAL_CAPACITY));
   return OVSL_ERR_SUCCESS;
}
