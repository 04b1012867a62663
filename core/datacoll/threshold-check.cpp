// A new value against one threshold: the function over the value and the
// item's cache, the threshold value (macros expanded), the comparison or
// the script, and the counting of matching and clearing samples.
#include "ovcore-datacoll-threshold.h"

#include "ovcore-datacoll-item.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-objects-macros.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-script-objects-security.h"
#include "ovcore-script-objects-vm.h"

#include <ovlog.h>
#include <ovsl-hashmap.h>
#include <ovsl-program.h>
#include <ovsl-vm.h>
#include <ovsrvflags.h>
#include <ovtext.h>

#include <cmath>
#include <cwchar>

static const wchar_t DEBUG_TAG_THRESHOLD_CHECK[] = L"dc.thresholds";

namespace
{
bool UsesSampleSpan(int function)
{
   return function == F_AVERAGE || function == F_MEAN_DEVIATION || function == F_SUM || function == F_ABS_DEVIATION;
}

bool IsPlaceholderAt(const std::vector<const ItemValue *> &prevValues, size_t index)
{
   return index >= prevValues.size() || prevValues[index]->isPlaceholder();
}

// The comparison type of a difference: unsigned differences may go below
// zero, and two texts differ or not.
int DiffComparisonType(int dataType)
{
   switch (dataType)
   {
   case DCI_DATA_TYPE_UINT32:
   case DCI_DATA_TYPE_UINT64:
   case DCI_DATA_TYPE_COUNTER64:
      return DCI_DATA_TYPE_INT64;
   case DCI_DATA_TYPE_STRING:
      return DCI_DATA_TYPE_INT32;
   default:
      return dataType;
   }
}

template <typename T> T AbsoluteDifference(T a, T b)
{
   return (a > b) ? static_cast<T>(a - b) : static_cast<T>(b - a);
}

// |x0 - S/N| in the arithmetic of the data type, S being the sum of the span.
void SetAbsoluteDeviation(ItemValue *result, int dataType, const ItemValue &newest, const ItemValue &sum, uint32_t count)
{
   switch (dataType)
   {
   case DCI_DATA_TYPE_INT32:
      result->set(AbsoluteDifference(newest.getInt32(), static_cast<int32_t>(sum.getInt32() / static_cast<int32_t>(count))));
      break;
   case DCI_DATA_TYPE_UINT32:
   case DCI_DATA_TYPE_COUNTER32:
      result->set(AbsoluteDifference(newest.getUInt32(), sum.getUInt32() / count));
      break;
   case DCI_DATA_TYPE_INT64:
      result->set(AbsoluteDifference(newest.getInt64(), sum.getInt64() / static_cast<int64_t>(count)));
      break;
   case DCI_DATA_TYPE_UINT64:
   case DCI_DATA_TYPE_COUNTER64:
      result->set(AbsoluteDifference(newest.getUInt64(), sum.getUInt64() / count));
      break;
   case DCI_DATA_TYPE_FLOAT:
      result->set(std::fabs(newest.getDouble() - sum.getDouble() / count));
      break;
   case DCI_DATA_TYPE_STRING:
      result->set(L"", false);
      break;
   default:
      break;
   }
}

template <typename T> bool CompareNumbers(T f, T t, int operation)
{
   switch (operation)
   {
   case OP_LE:
      return f < t;
   case OP_LE_EQ:
      return f <= t;
   case OP_EQ:
      if constexpr (std::is_floating_point<T>::value)
         return std::fabs(f - t) < 0.000001;
      else
         return f == t;
   case OP_GT_EQ:
      return f >= t;
   case OP_GT:
      return f > t;
   case OP_NE:
      return f != t;
   default:
      return false;
   }
}
} // namespace

bool ComparePattern(const wchar_t *text, const wchar_t *pattern, int operation)
{
   switch (operation)
   {
   case OP_LIKE:
      return MatchStringW(pattern, text, true);
   case OP_NOTLIKE:
      return !MatchStringW(pattern, text, true);
   case OP_ILIKE:
      return MatchStringW(pattern, text, false);
   case OP_INOTLIKE:
      return !MatchStringW(pattern, text, false);
   default:
      return false;
   }
}

ThresholdCheckResult Threshold::check(const ItemValue &value, const std::vector<const ItemValue *> &prevValues, ItemValue &fvalue,
                                      ItemValue &tvalue, const std::shared_ptr<NetObj> &target, const DCItem *dci)
{
   m_checkCount++;
   if (m_disabled)
   {
      if (!m_isReached)
         return ThresholdCheckResult::ALREADY_INACTIVE;
      m_isReached = false;
      saveState(false);
      return ThresholdCheckResult::DEACTIVATED;
   }

   bool spanComplete = true;
   if (UsesSampleSpan(m_function) && m_function != F_ABS_DEVIATION)
   {
      for (uint32_t i = 0; spanComplete && i + 1 < m_sampleCount; i++)
         spanComplete = !IsPlaceholderAt(prevValues, i);
   }
   else if (m_function == F_DIFF)
   {
      spanComplete = !IsPlaceholderAt(prevValues, 0);
   }
   if (!spanComplete)
      return m_isReached ? ThresholdCheckResult::ALREADY_ACTIVE : ThresholdCheckResult::ALREADY_INACTIVE;

   int compareType = m_dataType;
   bool calculated = calculateFunctionValue(value, prevValues, dci, fvalue, &compareType);
   if (m_function == F_ERROR)
      return conditionFails(fvalue);

   expandValue(target, dci, tvalue);
   bool match;
   if (!calculated)
      match = false;
   else if (m_function == F_SCRIPT)
      match = matchScript(value, fvalue, tvalue, target, dci);
   else if (m_function == F_ANOMALY)
      match = (fvalue.getUInt32() != 0);
   else
      match = compare(fvalue, tvalue, compareType);

   if (UsesSampleSpan(m_function))
      return match ? conditionHolds(fvalue) : conditionFails(fvalue);
   if (!match)
   {
      m_numMatches = 0;
      return conditionFails(fvalue);
   }
   m_numMatches++;
   return (static_cast<uint32_t>(m_numMatches) >= m_sampleCount) ? conditionHolds(fvalue) : conditionFails(fvalue);
}

// False when the function has no value: an unknown function, or a span
// of no samples, which must not divide by zero.
bool Threshold::calculateFunctionValue(const ItemValue &value, const std::vector<const ItemValue *> &prevValues, const DCItem *dci,
                                       ItemValue &fvalue, int *compareType) const
{
   if (UsesSampleSpan(m_function))
   {
      if (m_sampleCount == 0)
         return false;
      static const ItemValue placeholder = ItemValue::placeholder();
      std::vector<const ItemValue *> span{&value};
      for (uint32_t i = 0; i + 1 < m_sampleCount; i++)
         span.push_back(IsPlaceholderAt(prevValues, i) ? &placeholder : prevValues[i]);
      int count = static_cast<int>(span.size());
      if (m_function == F_AVERAGE)
         CalculateItemValueAverage(&fvalue, m_dataType, span.data(), count);
      else if (m_function == F_MEAN_DEVIATION)
         CalculateItemValueMD(&fvalue, m_dataType, span.data(), count);
      else if (m_function == F_SUM)
         CalculateItemValueTotal(&fvalue, m_dataType, span.data(), count);
      else
      {
         ItemValue sum;
         CalculateItemValueTotal(&sum, m_dataType, span.data(), count);
         SetAbsoluteDeviation(&fvalue, m_dataType, value, sum, m_sampleCount);
      }
      return true;
   }
   switch (m_function)
   {
   case F_LAST:
   case F_SCRIPT:
      fvalue = value;
      return true;
   case F_DIFF:
      CalculateItemValueDiff(&fvalue, m_dataType, value, *prevValues[0]);
      *compareType = DiffComparisonType(m_dataType);
      return true;
   case F_ERROR:
      fvalue.set(static_cast<uint32_t>(0));
      return true;
   case F_ANOMALY:
      fvalue.set(static_cast<uint32_t>(dci->isAnomalyDetected() ? 1 : 0));
      return true;
   default:
      return false;
   }
}

void Threshold::expandValue(const std::shared_ptr<NetObj> &target, const DCItem *dci, ItemValue &tvalue) const
{
   if (!m_expandMacros)
   {
      tvalue = m_value;
      return;
   }
   StringBuffer expanded = ExpandText(m_value.getString(), target, nullptr, nullptr, dci->createDescriptor(), nullptr, nullptr,
                                      dci->getInstanceName(), nullptr, nullptr);
   tvalue = ItemValue(expanded.cstr(), m_value.getTimestamp(), true);
}

bool Threshold::compare(const ItemValue &fvalue, const ItemValue &tvalue, int compareType) const
{
   if (m_operation >= OP_LIKE)
      return (m_dataType == DCI_DATA_TYPE_STRING) && ComparePattern(fvalue.getString(), tvalue.getString(), m_operation);
   switch (compareType)
   {
   case DCI_DATA_TYPE_INT32:
      return CompareNumbers(fvalue.getInt32(), tvalue.getInt32(), m_operation);
   case DCI_DATA_TYPE_UINT32:
   case DCI_DATA_TYPE_COUNTER32:
      return CompareNumbers(fvalue.getUInt32(), tvalue.getUInt32(), m_operation);
   case DCI_DATA_TYPE_INT64:
      return CompareNumbers(fvalue.getInt64(), tvalue.getInt64(), m_operation);
   case DCI_DATA_TYPE_UINT64:
   case DCI_DATA_TYPE_COUNTER64:
      return CompareNumbers(fvalue.getUInt64(), tvalue.getUInt64(), m_operation);
   case DCI_DATA_TYPE_FLOAT:
      return CompareNumbers(fvalue.getDouble(), tvalue.getDouble(), m_operation);
   case DCI_DATA_TYPE_STRING:
      if (m_operation == OP_EQ)
         return wcscmp(fvalue.getString(), tvalue.getString()) == 0;
      if (m_operation == OP_NE)
         return wcscmp(fvalue.getString(), tvalue.getString()) != 0;
      return false;
   default:
      return false;
   }
}

// The script gets the value and the threshold value as texts; a hash map
// result may also report the values the event shows.
bool Threshold::matchScript(const ItemValue &value, ItemValue &fvalue, ItemValue &tvalue, const std::shared_ptr<NetObj> &target,
                            const DCItem *dci)
{
   if (m_script == nullptr || m_script->isEmpty())
   {
      ovlog_debug_tag(DEBUG_TAG_THRESHOLD_CHECK, 7, L"Script not compiled for threshold [%u] of DCI \"%ls\" [%u] of data collection target %ls [%u]",
                      m_id, dci->getName().cstr(), dci->getId(), (target != nullptr) ? target->getName() : L"", m_targetId);
      return false;
   }
   ScriptVMHandle handle = CreateServerScriptVM(m_script.get(), target, dci->createDescriptor());
   if (!handle.isValid())
   {
      reportScriptFailure(L"Failed to load threshold script for node %ls [%u] DCI \"%ls\" [%u] threshold [%u]", nullptr, target, dci);
      return false;
   }
   std::unique_ptr<OVSL_VM> vm(handle.vm);
   if (g_flags & AF_RESTRICT_SCRIPT_WRITES)
      vm->setSecurityContext(new OVSL_ReadOnlySecurityContext());
   OVSL_Value *parameters[2] = {vm->createValue(value.getString()), vm->createValue(tvalue.getString())};
   if (!vm->run(2, parameters))
   {
      reportScriptFailure(L"Failed to execute threshold script for node %ls [%u] DCI \"%ls\" [%u] threshold [%u] (%ls)",
                          (vm->getErrorText() != nullptr) ? vm->getErrorText() : L"", target, dci);
      return false;
   }
   OVSL_Value *result = vm->getResult();
   if (!result->isHashMap())
      return result->isTrue();
   OVSL_HashMap *map = result->getValueAsHashMap();
   OVSL_Value *currentValue = map->get(L"currentValue");
   if (currentValue != nullptr)
      fvalue = ItemValue(currentValue->getValueAsCString(), fvalue.getTimestamp(), false);
   OVSL_Value *thresholdValue = map->get(L"thresholdValue");
   if (thresholdValue != nullptr)
      tvalue = ItemValue(thresholdValue->getValueAsCString(), tvalue.getTimestamp(), false);
   OVSL_Value *match = map->get(L"match");
   return (match != nullptr) && match->isTrue();
}

// Rate limited by "DataCollection.ScriptErrorReportInterval"; errorText is
// null for a script that did not load.
void Threshold::reportScriptFailure(const wchar_t *logFormat, const wchar_t *errorText, const std::shared_ptr<NetObj> &target,
                                    const DCItem *dci)
{
   time_t now = time(nullptr);
   if (m_lastScriptErrorReport + ConfigReadInt(L"DataCollection.ScriptErrorReportInterval", 86400) >= now)
      return;
   const wchar_t *targetName = (target != nullptr) ? target->getName() : L"";
   ovlog_debug_tag(DEBUG_TAG_THRESHOLD_CHECK, 5, logFormat, targetName, m_targetId, dci->getName().cstr(), dci->getId(), m_id, errorText);
   reportScriptError((errorText != nullptr) ? errorText : L"Script load failed", target.get());
   m_lastScriptErrorReport = now;
}

ThresholdCheckResult Threshold::conditionHolds(const ItemValue &fvalue)
{
   m_numClearMatches = 0;
   if (m_isReached)
      return isValueChanged(fvalue) ? ThresholdCheckResult::VALUE_CHANGED : ThresholdCheckResult::ALREADY_ACTIVE;
   m_isReached = true;
   saveState(true);
   return ThresholdCheckResult::ACTIVATED;
}

ThresholdCheckResult Threshold::conditionFails(const ItemValue &fvalue)
{
   if (!m_isReached)
      return ThresholdCheckResult::ALREADY_INACTIVE;
   ThresholdCheckResult result = rearmUnlessHeld();
   if (result == ThresholdCheckResult::ALREADY_ACTIVE && isValueChanged(fvalue))
      return ThresholdCheckResult::VALUE_CHANGED;
   return result;
}

bool Threshold::isValueChanged(const ItemValue &fvalue) const
{
   return m_regenerateOnValueChange && wcscmp(fvalue.getString(), m_lastCheckedValue.getString()) != 0;
}
