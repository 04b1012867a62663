// Value-list functions of Math: minimum, maximum, sum and the statistics.
// Each argument is a number or an array of numbers (one level only, so the
// caller's nesting never changes what counts as a value).
#include "native-math.h"
#include <cmath>
#include <ovsl-array.h>
#include <ovsl-errors.h>
#include <ovsl-value.h>
#include <ovsl-vm.h>
#include <vector>

// Borrowed pointers to the values in argument order, array elements in
// index order; error 4 on anything that is not a number.
static int CollectValues(int argc, OVSL_Value **argv, std::vector<OVSL_Value *> *values)
{
   for (int i = 0; i < argc; i++)
   {
      if (argv[i]->isNumeric())
      {
         values->push_back(argv[i]);
         continue;
      }
      OVSL_Array *array = argv[i]->getValueAsArray();
      if (array == nullptr)
         return OVSL_ERR_BAD_ARITHMETIC_CONVERSION;
      for (int position = 0; position < array->size(); position++)
      {
         OVSL_Value *element = array->getByPosition(position);
         if (!element->isNumeric())
            return OVSL_ERR_BAD_ARITHMETIC_CONVERSION;
         values->push_back(element);
      }
   }
   return OVSL_ERR_SUCCESS;
}

static int CollectNumbers(int argc, OVSL_Value **argv, std::vector<double> *numbers)
{
   std::vector<OVSL_Value *> values;
   int rc = CollectValues(argc, argv, &values);
   for (OVSL_Value *value : values)
      numbers->push_back(value->getValueAsReal());
   return rc;
}

static double SumOf(const std::vector<double> &numbers)
{
   double sum = 0;
   for (double number : numbers)
      sum += number;
   return sum;
}

// The earliest of equal values wins, so the result's type is predictable.
static int SelectExtreme(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm, bool wantLargest)
{
   if (argc == 0)
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   std::vector<OVSL_Value *> values;
   int rc = CollectValues(argc, argv, &values);
   if (rc != OVSL_ERR_SUCCESS)
      return rc;
   OVSL_Value *best = nullptr;
   for (OVSL_Value *value : values)
   {
      if (best == nullptr)
      {
         best = value;
         continue;
      }
      double candidate = value->getValueAsReal();
      double current = best->getValueAsReal();
      if (wantLargest ? (candidate > current) : (candidate < current))
         best = value;
   }
   if (best != nullptr)
      *result = vm->createValue(static_cast<const OVSL_Value *>(best));
   return OVSL_ERR_SUCCESS;
}

int M_Min(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   return SelectExtreme(argc, argv, result, vm, false);
}

int M_Max(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   return SelectExtreme(argc, argv, result, vm, true);
}

int M_Sum(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   std::vector<double> numbers;
   int rc = CollectNumbers(argc, argv, &numbers);
   if (rc != OVSL_ERR_SUCCESS)
      return rc;
   *result = vm->createValue(SumOf(numbers));
   return OVSL_ERR_SUCCESS;
}

int M_Average(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (argc == 0)
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   std::vector<double> numbers;
   int rc = CollectNumbers(argc, argv, &numbers);
   if (rc != OVSL_ERR_SUCCESS)
      return rc;
   *result = vm->createValue(numbers.empty() ? NAN : SumOf(numbers) / static_cast<double>(numbers.size()));
   return OVSL_ERR_SUCCESS;
}

// Both spreads answer the int32 0 for no values, as scripts have always
// tested for it.
static int Spread(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm, bool squared)
{
   std::vector<double> numbers;
   int rc = CollectNumbers(argc, argv, &numbers);
   if (rc != OVSL_ERR_SUCCESS)
      return rc;
   if (numbers.empty())
   {
      *result = vm->createValue(static_cast<int32_t>(0));
      return OVSL_ERR_SUCCESS;
   }
   double count = static_cast<double>(numbers.size());
   double mean = SumOf(numbers) / count;
   double total = 0;
   for (double number : numbers)
      total += squared ? (number - mean) * (number - mean) : std::fabs(number - mean);
   *result = vm->createValue(squared ? std::sqrt(total / count) : total / count);
   return OVSL_ERR_SUCCESS;
}

int M_MeanAbsoluteDeviation(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   return Spread(argc, argv, result, vm, false);
}

int M_StandardDeviation(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   return Spread(argc, argv, result, vm, true);
}
