// "range" and "__new@Range": a Range object from an end, or from a start, an
// end and an optional step. A real bound or a step that is not a whole
// number makes the range real.
#include "class-range.h"
#include "native-netclasses.h"
#include <ovsl-errors.h>
#include <ovsl-netclasses.h>
#include <ovsl-vm.h>
#include <cmath>

// Tolerance of a real range's end, relative to its step.
static const double RELATIVE_EPSILON = 0.00001;

static OVSL_RangeData *IntegerRange(int64_t start, int64_t end, int64_t step)
{
   auto range = new OVSL_RangeData();
   range->isInteger = true;
   range->start = start;
   range->end = end;
   range->step = step;
   return range;
}

static OVSL_RangeData *RealRange(double start, double end, double step)
{
   auto range = new OVSL_RangeData();
   range->isInteger = false;
   range->realStart = start;
   range->realEnd = end;
   range->realStep = step;
   range->epsilon = std::fabs(step) * RELATIVE_EPSILON;
   return range;
}

static int EndOnlyRange(OVSL_Value *end, OVSL_RangeData **range)
{
   if (!end->isNumeric())
      return OVSL_ERR_BAD_ARITHMETIC_CONVERSION;
   *range = end->isInteger() ? IntegerRange(0, end->getValueAsInt64(), 1) : RealRange(0, end->getValueAsReal(), 1);
   return OVSL_ERR_SUCCESS;
}

static int BoundedRange(int argc, OVSL_Value **argv, OVSL_RangeData **range)
{
   if (!argv[0]->isNumeric() || !argv[1]->isNumeric())
      return OVSL_ERR_BAD_ARITHMETIC_CONVERSION;
   bool real = argv[0]->isReal() || argv[1]->isReal() || ((argc > 2) && !argv[2]->isInteger());
   if (!real)
   {
      int64_t step = (argc > 2) ? argv[2]->getValueAsInt64() : 1;
      *range = IntegerRange(argv[0]->getValueAsInt64(), argv[1]->getValueAsInt64(), step);
      return OVSL_ERR_SUCCESS;
   }
   if ((argc > 2) && !argv[2]->isNumeric())
      return OVSL_ERR_BAD_ARITHMETIC_CONVERSION;
   double step = (argc > 2) ? argv[2]->getValueAsReal() : 1.0;
   *range = RealRange(argv[0]->getValueAsReal(), argv[1]->getValueAsReal(), step);
   return OVSL_ERR_SUCCESS;
}

int F_range(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if ((argc < 1) || (argc > 3))
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   OVSL_RangeData *range = nullptr;
   int rcc = (argc == 1) ? EndOnlyRange(argv[0], &range) : BoundedRange(argc, argv, &range);
   if (rcc == OVSL_ERR_SUCCESS)
      *result = vm->createObjectValue(&g_ovslRangeClass, range);
   return rcc;
}
