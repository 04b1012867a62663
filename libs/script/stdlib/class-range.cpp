// The script class "Range": an arithmetic sequence of integers or reals that
// "foreach" walks element by element.
#include "class-range.h"
#include <ovsl-netclasses.h>
#include <ovsl-vm.h>

OVSL_RangeClass g_ovslRangeClass;

OVSL_RangeClass::OVSL_RangeClass()
{
   setName(L"Range");
   setIterable();
}

static OVSL_Value *BoundValue(const OVSL_RangeData &range, int64_t integer, double real, OVSL_VM *vm)
{
   return range.isInteger ? vm->createValue(integer) : vm->createValue(real);
}

static const OVSL_AttributeReader<OVSL_RangeData> s_attributes[] = {
    {"end", [](const OVSL_RangeData &r, OVSL_VM *vm) { return BoundValue(r, r.end, r.realEnd, vm); }},
    {"start", [](const OVSL_RangeData &r, OVSL_VM *vm) { return BoundValue(r, r.start, r.realStart, vm); }},
    {"step", [](const OVSL_RangeData &r, OVSL_VM *vm) { return BoundValue(r, r.step, r.realStep, vm); }},
};

OVSL_Value *OVSL_RangeClass::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   return getTableAttribute(object, name, s_attributes);
}

void OVSL_RangeClass::onObjectDelete(OVSL_Object *object)
{
   delete static_cast<OVSL_RangeData *>(object->getData());
}

// Integers print in decimal, reals in the string buffer's default real form.
template <typename T> static void AppendBounds(StringBuffer *buffer, T start, T end, T step)
{
   buffer->append(L"[").append(start).append(L" .. ").append(end);
   buffer->append(L", ").append(step).append(L"]");
}

void OVSL_RangeClass::toString(StringBuffer *buffer, OVSL_Object *object)
{
   auto range = static_cast<const OVSL_RangeData *>(object->getData());
   if (range == nullptr)
      return;
   if (range->isInteger)
      AppendBounds(buffer, range->start, range->end, range->step);
   else
      AppendBounds(buffer, range->realStart, range->realEnd, range->realStep);
}

static OVSL_Value *NextInteger(const OVSL_RangeData &range, OVSL_Value *current, OVSL_VM *vm)
{
   int64_t element = range.start;
   if ((current != nullptr) && __builtin_add_overflow(current->getValueAsInt64(), range.step, &element))
      return nullptr;
   bool inside = ((range.step > 0) && (element < range.end)) || ((range.step < 0) && (element > range.end));
   return inside ? vm->createValue(element) : nullptr;
}

static OVSL_Value *NextReal(const OVSL_RangeData &range, OVSL_Value *current, OVSL_VM *vm)
{
   double element = (current != nullptr) ? current->getValueAsReal() + range.realStep : range.realStart;
   bool inside = ((range.realStep > 0) && (element < range.realEnd - range.epsilon)) ||
                 ((range.realStep < 0) && (element > range.realEnd + range.epsilon));
   return inside ? vm->createValue(element) : nullptr;
}

OVSL_Value *OVSL_RangeClass::getNext(OVSL_Object *object, OVSL_Value *current)
{
   auto range = static_cast<const OVSL_RangeData *>(object->getData());
   if (range == nullptr || object->vm() == nullptr)
      return nullptr;
   return range->isInteger ? NextInteger(*range, current, object->vm()) : NextReal(*range, current, object->vm());
}
