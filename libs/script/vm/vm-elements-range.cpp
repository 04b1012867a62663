// Slices of arrays and strings.
#include "ovsl-vm.h"
#include "ovsl-array.h"

// Takes a container and two bounds off the data stack and pushes a new array or string made from
// the range between them. A null bound leaves the range open on that side, which ReadBound reports
// apart from the value. getSlice does the popping, releasing and error reporting, while the two
// slice helpers only build the result.
static bool ReadBound(const OVSL_Value *bound, bool *given, int32_t *value)
{
   if (bound->isNull())
   {
      *given = false;
      return true;
   }
   if (!bound->isInteger())
      return false;
   *given = true;
   *value = bound->getValueAsInt32();
   return true;
}

// The end is exclusive, so after the largest int32 index it lies beyond the
// int32 range.
static OVSL_Value *ArraySlice(OVSL_VM *vm, const OVSL_Array *array, bool hasStart, int32_t start, bool hasEnd, int64_t end)
{
   // With both bounds open, an empty array gives start 0 and end 0, so the loop does not run.
   bool empty = (array->size() == 0);
   if (!hasStart)
      start = empty ? 0 : array->getMinIndex();
   if (!hasEnd)
      end = empty ? 0 : static_cast<int64_t>(array->getMaxIndex()) + 1;
   OVSL_Array *slice = new OVSL_Array(vm);
   int32_t target = 0;
   // The slice is numbered from 0 whatever the source indexes were: bounds 3 and 6 fill targets 0,
   // 1 and 2. An index without an element becomes a null value, so the elements after it keep
   // their distance.
   for (int64_t index = start; index < end; index++, target++)
   {
      OVSL_Value *element = array->get(static_cast<int32_t>(index));
      slice->set(target, (element != nullptr) ? vm->createValue(static_cast<const OVSL_Value *>(element)) : vm->createValue());
   }
   return vm->createValue(slice);
}

static OVSL_Value *StringSlice(OVSL_VM *vm, OVSL_Value *value, bool hasStart, int32_t start, bool hasEnd, int32_t end)
{
   uint32_t length;
   const wchar_t *text = value->getValueAsString(&length);
   if (!hasStart)
      start = 0;
   if (!hasEnd)
      end = static_cast<int32_t>(length);
   // Unusable bounds give an empty string, not an error. The test also keeps the casts and the
   // subtraction below from going negative.
   if (start < 0 || end < 0 || static_cast<uint32_t>(start) >= length || end < start)
      return vm->createValue(L"");
   // An end past the text is cut back: "hello" with start 1 and end 99 gives stop 5, so four
   // characters are taken.
   uint32_t stop = std::min(static_cast<uint32_t>(end), length);
   return vm->createValue(text + start, static_cast<size_t>(stop - static_cast<uint32_t>(start)));
}

bool OVSL_VM::getSlice()
{
   if (!hasValues(3))
      return false;
   OVSL_Value *endValue = m_dataStack.pop();
   OVSL_Value *startValue = m_dataStack.pop();
   OVSL_Value *container = m_dataStack.pop();
   bool hasStart, hasEnd;
   int32_t start = 0, end = 0;
   OVSL_Value *result = nullptr;
   int rc = OVSL_ERR_SUCCESS;
   if (!ReadBound(startValue, &hasStart, &start) || !ReadBound(endValue, &hasEnd, &end))
      rc = OVSL_ERR_NOT_INTEGER;
   else if (container->isArray())
      result = ArraySlice(this, container->getValueAsArray(), hasStart, start, hasEnd, end);
   else if (container->isString())
      result = StringSlice(this, container, hasStart, start, hasEnd, end);
   else
      rc = OVSL_ERR_NOT_CONTAINER;
   // The operands have left the stack, so they are released here on the failing paths too, and
   // only after the slice has read them.
   releaseValue(endValue);
   releaseValue(startValue);
   releaseValue(container);
   if (rc != OVSL_ERR_SUCCESS)
   {
      error(rc);
      return false;
   }
   m_dataStack.push(result);
   return true;
}
