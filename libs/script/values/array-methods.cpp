// The script methods and attributes of arrays.
#include "ovsl-array.h"
#include "ovsl-errors.h"
#include "ovsl-value-manager.h"
#include <ovstring.h>

typedef int (*ArrayMethodHandler)(OVSL_Array *array, OVSL_Value **argv, OVSL_Value **result);

struct ArrayMethod
{
   const char *name;
   uint8_t length;
   int argc;
   ArrayMethodHandler handler;
};

#define METHOD(name, argc, handler)                                                                                                        \
   {                                                                                                                                       \
      name, sizeof(name) - 1, argc, handler                                                                                                \
   }

static OVSL_Value *CopyOf(OVSL_Array *array, const OVSL_Value *value)
{
   return array->getValueManager()->createValue(value);
}

static OVSL_Value *IndexValue(OVSL_Array *array, int32_t index)
{
   return array->getValueManager()->createValue(index);
}

// An index past the largest int32 cannot be made: such a shift or append
// is refused with the array unchanged.
static int Append(OVSL_Array *array, OVSL_Value **argv, OVSL_Value **result)
{
   if (!array->appendCopy(argv[0]))
      return OVSL_ERR_INDEX_OUT_OF_RANGE;
   *result = IndexValue(array, array->getMaxIndex());
   return OVSL_ERR_SUCCESS;
}

// A private copy of the source first when it is the array itself, so the
// loop sees the elements as they were before it began.
static OVSL_Array *StableSource(OVSL_Array *array, OVSL_Value *argument)
{
   OVSL_Array *source = argument->getValueAsArray();
   return (source == array) ? new OVSL_Array(*source) : source;
}

static void ReleaseStableSource(OVSL_Array *source, OVSL_Value *argument)
{
   if (source != argument->getValueAsArray())
      delete source;
}

static int AppendAll(OVSL_Array *array, OVSL_Value **argv, OVSL_Value **result)
{
   if (!argv[0]->isArray())
      return OVSL_ERR_NOT_ARRAY;
   if (!array->canAppend(argv[0]->getValueAsArray()->size()))
      return OVSL_ERR_INDEX_OUT_OF_RANGE;
   OVSL_Array *source = StableSource(array, argv[0]);
   for (int i = 0; i < source->size(); i++)
      array->append(CopyOf(array, source->getByPosition(i)));
   ReleaseStableSource(source, argv[0]);
   *result = IndexValue(array, (array->size() > 0) ? array->getMaxIndex() : 0);
   return OVSL_ERR_SUCCESS;
}

static int IndexOf(OVSL_Array *array, OVSL_Value **argv, OVSL_Value **result)
{
   int position = array->positionOf(argv[0]);
   *result = (position >= 0) ? IndexValue(array, array->getIndexByPosition(position)) : array->getValueManager()->createValue();
   return OVSL_ERR_SUCCESS;
}

// An index argument of any integer type; one outside the int32 range names
// no element, and cut to 32 bits it would name another.
static int IndexArgument(const OVSL_Value *argument, int32_t *index)
{
   if (!argument->isInteger())
      return OVSL_ERR_NOT_INTEGER;
   bool fits = (argument->getDataType() == OVSL_VALUE_UINT64)
                   ? argument->getValueAsUInt64() <= INT32_MAX
                   : (argument->getValueAsInt64() >= INT32_MIN && argument->getValueAsInt64() <= INT32_MAX);
   if (!fits)
      return OVSL_ERR_INDEX_OUT_OF_RANGE;
   *index = argument->getValueAsInt32();
   return OVSL_ERR_SUCCESS;
}

static int Insert(OVSL_Array *array, OVSL_Value **argv, OVSL_Value **result)
{
   int32_t index;
   int rc = IndexArgument(argv[0], &index);
   if (rc != OVSL_ERR_SUCCESS)
      return rc;
   if (!array->insert(index, CopyOf(array, argv[1])))
      return OVSL_ERR_INDEX_OUT_OF_RANGE;
   *result = array->getValueManager()->createValue();
   return OVSL_ERR_SUCCESS;
}

static int InsertAll(OVSL_Array *array, OVSL_Value **argv, OVSL_Value **result)
{
   int32_t index;
   int rc = IndexArgument(argv[0], &index);
   if (rc == OVSL_ERR_NOT_INTEGER)
      return rc;
   if (!argv[1]->isArray())
      return OVSL_ERR_NOT_ARRAY;
   if (rc != OVSL_ERR_SUCCESS || !array->canInsert(index, argv[1]->getValueAsArray()->size()))
      return OVSL_ERR_INDEX_OUT_OF_RANGE;
   OVSL_Array *source = StableSource(array, argv[1]);
   for (int i = 0; i < source->size(); i++)
      array->insert(index + i, CopyOf(array, source->getByPosition(i)));
   ReleaseStableSource(source, argv[1]);
   *result = IndexValue(array, (array->size() > 0) ? array->getMaxIndex() : 0);
   return OVSL_ERR_SUCCESS;
}

static int Join(OVSL_Array *array, OVSL_Value **argv, OVSL_Value **result)
{
   if (!argv[0]->isString())
      return OVSL_ERR_NOT_STRING;
   StringBuffer text;
   array->toString(&text, argv[0]->getValueAsCString(), false);
   *result = array->getValueManager()->createValue(text.cstr(), text.length());
   return OVSL_ERR_SUCCESS;
}

static int Pop(OVSL_Array *array, OVSL_Value **argv, OVSL_Value **result)
{
   if (array->size() == 0)
   {
      *result = array->getValueManager()->createValue();
      return OVSL_ERR_SUCCESS;
   }
   // A number leaves its slot in a cell of the caller's, made once.
   *result = OVSLTakeSlotValue(array->getValueManager(), *array->getSlotByPosition(array->size() - 1));
   array->removeLast();
   return OVSL_ERR_SUCCESS;
}

static int Remove(OVSL_Array *array, OVSL_Value **argv, OVSL_Value **result)
{
   int32_t index;
   int rc = IndexArgument(argv[0], &index);
   if (rc != OVSL_ERR_SUCCESS)
      return rc;
   array->remove(index);
   *result = array->getValueManager()->createValue();
   return OVSL_ERR_SUCCESS;
}

// Names of equal length are told apart by one comparison each.
static const ArrayMethod s_methods[] = {
    METHOD("append", 1, Append), METHOD("appendAll", 1, AppendAll), METHOD("indexOf", 1, IndexOf),
    METHOD("insert", 2, Insert), METHOD("insertAll", 2, InsertAll), METHOD("join", 1, Join),
    METHOD("pop", 0, Pop),       METHOD("push", 1, Append),         METHOD("remove", 1, Remove),
};

int OVSL_Array::callMethod(const OVSL_Identifier &name, int argc, OVSL_Value **argv, OVSL_Value **result)
{
   for (const ArrayMethod &method : s_methods)
   {
      if (name.length != method.length || memcmp(name.value, method.name, method.length) != 0)
         continue;
      if (argc != method.argc)
         return OVSL_ERR_INVALID_ARGUMENT_COUNT;
      return method.handler(this, argv, result);
   }
   return OVSL_ERR_NO_SUCH_METHOD;
}

OVSL_Value *OVSLGetArrayAttribute(const OVSL_Array *array, const OVSL_Identifier &name, OVSL_ValueManager *vm)
{
   if (name.equals("size"))
      return vm->createValue(static_cast<int32_t>(array->size()));
   if (name.equals("maxIndex"))
      return (array->size() > 0) ? vm->createValue(static_cast<int32_t>(array->getMaxIndex())) : vm->createValue();
   if (name.equals("minIndex"))
      return (array->size() > 0) ? vm->createValue(static_cast<int32_t>(array->getMinIndex())) : vm->createValue();
   return nullptr;
}
