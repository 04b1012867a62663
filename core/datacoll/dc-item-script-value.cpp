// What scripts read of a single-value item: its previous raw value, its
// last value, and functions over its newest cached values computed in the
// arithmetic of its data type.
#include "ovcore-datacoll-item.h"

#include <ovsl-vm.h>

#include <algorithm>
#include <vector>

SharedString DCItem::getLastValue() const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   return m_cache.empty() ? SharedString() : SharedString(m_cache.front()->getString());
}

OVSL_Value *DCItem::getRawValueForOVSL(OVSL_VM *vm) const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   return vm->createValue(m_prevRawValue.getString());
}

// A text that reads as a number becomes a script number of the type that
// holds the data type; 32-bit signed values and texts stay as they read.
static void ConvertToDataType(OVSL_Value *value, int dataType, int scriptType)
{
   if ((dataType != DCI_DATA_TYPE_INT32) && (dataType != DCI_DATA_TYPE_STRING) && value->isNumeric())
      value->convert(scriptType);
}

OVSL_Value *DCItem::getValueForOVSL(OVSL_VM *vm, int function, int sampleCount)
{
   if (!isCacheLoaded())
      reloadCache(false);

   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   int dataType = getTransformedDataType();
   int cacheSize = static_cast<int>(m_cache.size());
   int count = ((sampleCount < 0) || (sampleCount > cacheSize)) ? cacheSize : sampleCount;
   std::vector<const ItemValue *> span;
   for (int i = 0; i < count; i++)
      span.push_back(m_cache[i].get());
   bool cached = m_cacheLoaded && (cacheSize > 0);

   ItemValue result;
   bool convert = true;
   switch (function)
   {
   case SCRIPT_LAST:
      if (!m_cacheLoaded || (getReportedValue() == nullptr))
         return vm->createValue();
      result = *m_cache.front();
      break;
   case SCRIPT_AVERAGE:
      if (!cached)
         return vm->createValue();
      CalculateItemValueAverage(&result, dataType, span.data(), count);
      break;
   case SCRIPT_MEAN_DEVIATION:
      // No deviation without a sample to deviate.
      if (!cached || std::all_of(span.begin(), span.end(), [](const ItemValue *value) { return value->isPlaceholder(); }))
         return vm->createValue();
      CalculateItemValueMD(&result, dataType, span.data(), count);
      convert = false;
      break;
   case SCRIPT_DIFF:
      if (cacheSize < 2)
         return vm->createValue();
      CalculateItemValueDiff(&result, dataType, *m_cache[0], *m_cache[1]);
      convert = false;
      break;
   case SCRIPT_ERROR:
      return vm->createValue(static_cast<int64_t>(m_errorCount) >= sampleCount);
   case SCRIPT_SUM:
      if (!cached)
         return vm->createValue();
      CalculateItemValueTotal(&result, dataType, span.data(), count);
      break;
   default:
      return vm->createValue();
   }
   OVSL_Value *value = vm->createValue(result.getString());
   if (convert)
      ConvertToDataType(value, dataType, getOVSLDataType(dataType));
   return value;
}
