// Calculations over collected values, in the arithmetic of the data type:
// 32-bit types wrap around at 32 bits, 64-bit types at 64 bits, and
// integer division truncates.
#include "ovcore-datacoll-value.h"

#include "ovcore-datacoll-item.h"

#include <cmath>
#include <cwchar>

namespace
{
// Computes differences and aggregates of collected values and stores them through the result's set
// overloads, which leave its timestamp as it was. Each aggregate hands CalculateByType a generic
// lambda; the switch there calls it with a zero of the chosen type, the lambda passes that type to
// a template, and ValueAs reads the matching numeric form. Aggregates skip placeholders.
// CalculateItemValueDiff does not, and has its own switch because its result type can differ from
// the input type.
template <typename T> T ValueAs(const ItemValue &value);
template <> int32_t ValueAs<int32_t>(const ItemValue &value)
{
   return value.getInt32();
}
template <> uint32_t ValueAs<uint32_t>(const ItemValue &value)
{
   return value.getUInt32();
}
template <> int64_t ValueAs<int64_t>(const ItemValue &value)
{
   return value.getInt64();
}
template <> uint64_t ValueAs<uint64_t>(const ItemValue &value)
{
   return value.getUInt64();
}
template <> double ValueAs<double>(const ItemValue &value)
{
   return value.getDouble();
}

// Wrap-around sums: unsigned arithmetic, then back to the type.
template <typename T> T WrappingAdd(T a, T b)
{
   // make_unsigned has no form for double, so this branch must be chosen at compile time. For
   // int32_t, 2147483647 + 1 gives -2147483648, where adding the signed values directly would be
   // undefined.
   if constexpr (std::is_floating_point<T>::value)
      return a + b;
   else
      return static_cast<T>(static_cast<typename std::make_unsigned<T>::type>(a) + static_cast<typename std::make_unsigned<T>::type>(b));
}

template <typename T> struct Sum
{
   T total = 0;
   int present = 0;
};

template <typename T> Sum<T> SumPresent(const ItemValue *const *values, int count)
{
   Sum<T> sum;
   for (int i = 0; i < count; i++)
   {
      if (values[i]->isPlaceholder())
         continue;
      sum.total = WrappingAdd(sum.total, ValueAs<T>(*values[i]));
      sum.present++;
   }
   return sum;
}

template <typename T> T Average(const ItemValue *const *values, int count)
{
   Sum<T> sum = SumPresent<T>(values, count);
   // Without any present value the result is 0, which also keeps an integer division by zero out.
   // In int32_t, 1 and 2 give 3 / 2 = 1.
   return (sum.present > 0) ? static_cast<T>(sum.total / static_cast<T>(sum.present)) : 0;
}

template <typename T> T Extreme(const ItemValue *const *values, int count, bool maximum)
{
   bool found = false;
   T extreme = 0;
   for (int i = 0; i < count; i++)
   {
      if (values[i]->isPlaceholder())
         continue;
      T v = ValueAs<T>(*values[i]);
      // The first value is taken whatever it is; compared with the initial 0, the maximum of -5
      // and -3 would come out as 0.
      if (!found || (maximum ? (v > extreme) : (v < extreme)))
         extreme = v;
      found = true;
   }
   return extreme;
}

template <typename T> T MeanDeviation(const ItemValue *const *values, int count)
{
   Sum<T> sum = SumPresent<T>(values, count);
   // With no present value the real form reports NaN, while the integer types, which cannot hold
   // one, give 0.
   if (sum.present == 0)
      return std::is_floating_point<T>::value ? static_cast<T>(NAN) : 0;
   T mean = sum.total / static_cast<T>(sum.present);
   T deviation = 0;
   for (int i = 0; i < count; i++)
   {
      if (values[i]->isPlaceholder())
         continue;
      T v = ValueAs<T>(*values[i]);
      // Taking the smaller from the larger keeps the distance from going negative, which unsigned
      // types could not hold. Values 1, 2 and 6 have mean 3 and distances 2, 1 and 3, so the
      // result is 6 / 3 = 2.
      deviation = WrappingAdd<T>(deviation, (v > mean) ? static_cast<T>(v - mean) : static_cast<T>(mean - v));
   }
   return deviation / static_cast<T>(sum.present);
}

// Runs the calculation in the type of the data type and sets the result
// through that type's setter; strings give an empty result, the null type
// and unknown codes leave it alone.
template <typename Calculation> void CalculateByType(ItemValue *result, int dataType, Calculation calculate)
{
   switch (dataType)
   {
   case DCI_DATA_TYPE_INT32:
      // The argument serves only as a type tag, and the type the calculation returns picks the set
      // overload.
      result->set(calculate(int32_t()));
      break;
   case DCI_DATA_TYPE_UINT32:
   case DCI_DATA_TYPE_COUNTER32:
      result->set(calculate(uint32_t()));
      break;
   case DCI_DATA_TYPE_INT64:
      result->set(calculate(int64_t()));
      break;
   case DCI_DATA_TYPE_UINT64:
   case DCI_DATA_TYPE_COUNTER64:
      result->set(calculate(uint64_t()));
      break;
   case DCI_DATA_TYPE_FLOAT:
      result->set(calculate(double()));
      break;
   case DCI_DATA_TYPE_STRING:
      result->set(L"", false);
      break;
   default:
      break;
   }
}
} // namespace

void CalculateItemValueDiff(ItemValue *result, int dataType, const ItemValue &a, const ItemValue &b)
{
   switch (dataType)
   {
   case DCI_DATA_TYPE_INT32:
      result->set(static_cast<int32_t>(static_cast<uint32_t>(a.getInt32()) - static_cast<uint32_t>(b.getInt32())));
      break;
   case DCI_DATA_TYPE_UINT32:
   case DCI_DATA_TYPE_COUNTER32:
      // Widened before subtracting, so a falling counter gives a negative difference: 5 - 7 is -2,
      // not 4294967294.
      result->set(static_cast<int64_t>(a.getUInt32()) - static_cast<int64_t>(b.getUInt32()));
      break;
   case DCI_DATA_TYPE_INT64:
      result->set(static_cast<int64_t>(static_cast<uint64_t>(a.getInt64()) - static_cast<uint64_t>(b.getInt64())));
      break;
   case DCI_DATA_TYPE_UINT64:
   case DCI_DATA_TYPE_COUNTER64:
      result->set(static_cast<int64_t>(a.getUInt64() - b.getUInt64()));
      break;
   case DCI_DATA_TYPE_STRING:
      // Texts differ (1) or are the same (0); their order is not reported.
      result->set(static_cast<int32_t>(wcscmp(a.getString(), b.getString()) == 0 ? 0 : 1));
      break;
   case DCI_DATA_TYPE_FLOAT:
      result->set(a.getDouble() - b.getDouble());
      break;
   // Unlike the set calls, this also copies the timestamp of a.
   default:
      *result = a;
      break;
   }
}

void CalculateItemValueAverage(ItemValue *result, int dataType, const ItemValue *const *values, int count)
{
   CalculateByType(result, dataType, [values, count](auto type) { return Average<decltype(type)>(values, count); });
}

void CalculateItemValueTotal(ItemValue *result, int dataType, const ItemValue *const *values, int count)
{
   CalculateByType(result, dataType, [values, count](auto type) { return SumPresent<decltype(type)>(values, count).total; });
}

void CalculateItemValueMin(ItemValue *result, int dataType, const ItemValue *const *values, int count)
{
   CalculateByType(result, dataType, [values, count](auto type) { return Extreme<decltype(type)>(values, count, false); });
}

void CalculateItemValueMax(ItemValue *result, int dataType, const ItemValue *const *values, int count)
{
   CalculateByType(result, dataType, [values, count](auto type) { return Extreme<decltype(type)>(values, count, true); });
}

void CalculateItemValueMD(ItemValue *result, int dataType, const ItemValue *const *values, int count)
{
   CalculateByType(result, dataType, [values, count](auto type) { return MeanDeviation<decltype(type)>(values, count); });
}
