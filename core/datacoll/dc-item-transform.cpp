// Transformation of the raw values of single-value items: the delta against
// the previous raw value, then the item's script or a plain conversion to
// the transformed type. Counters that go back by more than their last delta
// were reset: the value is refused and becomes the new base.
#include "ovcore-datacoll-item.h"

#include "ovcore-kernel-configvars.h"
#include "ovcore-datacoll-owner.h"
#include "ovcore-script-env-server.h"
#include "ovcore-script-objects-security.h"
#include "ovcore-script-objects-vm.h"
#include "blank-script.h"

#include <ovlog.h>
#include <ovsl-compiler.h>
#include <ovsl-errors.h>
#include <ovsl-vm.h>
#include <ovsrvflags.h>
#include <ovtext.h>


static const wchar_t DEBUG_TAG_TRANSFORM[] = L"dc.transform";

void ConvertItemValueToType(ItemValue *value, int targetType, int sourceType)
{
   bool fromTextOrReal = (sourceType == DCI_DATA_TYPE_STRING) || (sourceType == DCI_DATA_TYPE_FLOAT);
   switch (targetType)
   {
      case DCI_DATA_TYPE_INT32:
         value->set(value->getInt32());
         break;
      case DCI_DATA_TYPE_UINT32:
      case DCI_DATA_TYPE_COUNTER32:
         value->set(value->getUInt32());
         break;
      case DCI_DATA_TYPE_INT64:
         if (fromTextOrReal)
            value->set(value->getInt64());
         break;
      case DCI_DATA_TYPE_UINT64:
      case DCI_DATA_TYPE_COUNTER64:
         value->set(value->getUInt64());
         break;
      case DCI_DATA_TYPE_FLOAT:
         if (sourceType == DCI_DATA_TYPE_STRING)
            value->set(value->getDouble());
         break;
      default:
         break;
   }
}

// Seconds (or minutes) since the previous raw value, never below one.
static int64_t AverageInterval(int method, int64_t elapsedMs)
{
   int64_t units = (method == DCM_AVERAGE_PER_MINUTE) ? elapsedMs / 60 : elapsedMs;
   return (units < 1000) ? 1 : units / 1000;
}

// The delta itself, or for averages its rate over the interval.
template <typename T> static void SetDelta(ItemValue *value, T delta, bool average, double interval)
{
   if (average)
      value->set(static_cast<double>(delta) / interval);
   else
      value->set(delta);
}

DataCollectionError DCItem::applyCounterRule(ItemValue *value, uint64_t delta, bool wentBack, uint64_t *result)
{
   bool is32 = (m_dataType == DCI_DATA_TYPE_COUNTER32);
   if (wentBack)
   {
      if (m_deltaCalculation != DCM_SIMPLE)
      {
         String ownerName = getOwnerName();
         if (is32)
            ovlog_debug_tag(DEBUG_TAG_TRANSFORM, 6,
                            L"32-bit counter reset or rollover detected; DCI=\"%ls\" [%u]; node=\"%ls\" [%u]; new value=%u old value=%u delta=%u "
                            L"prev delta=%u",
                            m_description.cstr(), m_id, ownerName.cstr(), m_ownerId, value->getUInt32(), m_prevRawValue.getUInt32(),
                            static_cast<uint32_t>(delta), static_cast<uint32_t>(m_prevDeltaValue));
         else
            ovlog_debug_tag(DEBUG_TAG_TRANSFORM, 6,
                            L"64-bit counter reset or rollover detected; DCI=\"%ls\" [%u]; node=\"%ls\" [%u]; new value=%llu old value=%llu "
                            L"delta=%llu prev delta=%llu",
                            m_description.cstr(), m_id, ownerName.cstr(), m_ownerId, static_cast<unsigned long long>(value->getUInt64()),
                            static_cast<unsigned long long>(m_prevRawValue.getUInt64()), static_cast<unsigned long long>(delta),
                            static_cast<unsigned long long>(m_prevDeltaValue));
      }
      if (delta > m_prevDeltaValue)
      {
         m_prevRawValue = *value;
         return DCE_COLLECTION_ERROR;
      }
   }
   m_prevDeltaValue = delta;
   *result = delta;
   return DCE_SUCCESS;
}

DataCollectionError DCItem::calculateDelta(ItemValue *value, int64_t elapsedMs, int *postDeltaType)
{
   *postDeltaType = m_dataType;
   if (m_deltaCalculation == DCM_ORIGINAL_VALUE)
      return DCE_SUCCESS;

   const ItemValue &prev = m_prevRawValue;
   bool average = (m_deltaCalculation == DCM_AVERAGE_PER_SECOND) || (m_deltaCalculation == DCM_AVERAGE_PER_MINUTE);
   double interval = average ? static_cast<double>(AverageInterval(m_deltaCalculation, elapsedMs)) : 1;
   if (average)
      *postDeltaType = DCI_DATA_TYPE_FLOAT;

   switch (m_dataType)
   {
      case DCI_DATA_TYPE_INT32:
         SetDelta(value, static_cast<int32_t>(static_cast<uint32_t>(value->getInt32()) - static_cast<uint32_t>(prev.getInt32())), average,
                  interval);
         break;
      case DCI_DATA_TYPE_UINT32:
         SetDelta(value, static_cast<uint32_t>(value->getUInt32() - prev.getUInt32()), average, interval);
         break;
      case DCI_DATA_TYPE_INT64:
         SetDelta(value, static_cast<int64_t>(static_cast<uint64_t>(value->getInt64()) - static_cast<uint64_t>(prev.getInt64())), average,
                  interval);
         break;
      case DCI_DATA_TYPE_UINT64:
         SetDelta(value, value->getUInt64() - prev.getUInt64(), average, interval);
         break;
      case DCI_DATA_TYPE_FLOAT:
         SetDelta(value, value->getDouble() - prev.getDouble(), average, interval);
         break;
      case DCI_DATA_TYPE_STRING:
         value->set(static_cast<int32_t>(wcscmp(value->getString(), prev.getString()) == 0 ? 0 : 1));
         break;
      case DCI_DATA_TYPE_COUNTER32:
      case DCI_DATA_TYPE_COUNTER64:
      {
         bool is32 = (m_dataType == DCI_DATA_TYPE_COUNTER32);
         uint64_t current = is32 ? value->getUInt32() : value->getUInt64();
         uint64_t previous = is32 ? prev.getUInt32() : prev.getUInt64();
         uint64_t delta = current - previous;
         DataCollectionError rc = applyCounterRule(value, is32 ? static_cast<uint32_t>(delta) : delta, current < previous, &delta);
         if (rc != DCE_SUCCESS)
            return rc;
         if (is32)
            SetDelta(value, static_cast<uint32_t>(delta), average, interval);
         else
            SetDelta(value, delta, average, interval);
         break;
      }
      default:
         break;
   }
   return DCE_SUCCESS;
}

bool DCItem::transformsValues() const
{
   if (m_origin == DCI_ORIGIN_COMPUTED)
      return false;
   int targetType = (m_transformedDataType != DCI_DATA_TYPE_NULL) ? m_transformedDataType : m_dataType;
   return (m_compiledTransformationScript != nullptr) || (m_deltaCalculation != DCM_ORIGINAL_VALUE) || (targetType != m_dataType) ||
          !IsBlankScript(m_transformationScriptSource.cstr());
}

DataCollectionError DCItem::transform(ItemValue *value, int64_t elapsedMs)
{
   if (m_origin == DCI_ORIGIN_COMPUTED)
      return DCE_SUCCESS;
   if ((m_compiledTransformationScript == nullptr) && !IsBlankScript(m_transformationScriptSource.cstr()))
      return DCE_COLLECTION_ERROR;

   int postDeltaType;
   DataCollectionError rc = calculateDelta(value, elapsedMs, &postDeltaType);
   if (rc != DCE_SUCCESS)
      return rc;

   if (m_compiledTransformationScript != nullptr)
      return runTransformationScript(value);
   int targetType = (m_transformedDataType != DCI_DATA_TYPE_NULL) ? m_transformedDataType : m_dataType;
   if (targetType != postDeltaType)
      ConvertItemValueToType(value, targetType, postDeltaType);
   return DCE_SUCCESS;
}

DataCollectionError DCItem::runTransformationScript(ItemValue *value)
{
   std::shared_ptr<DataCollectionOwner> owner = m_owner.lock();
   std::shared_ptr<OVSL_Program> program = m_compiledTransformationScript;
   ScriptVMHandle handle = CreateServerScriptVM(program.get(), owner, createDescriptorInternal());
   if (handle.reason == SCRIPT_IS_EMPTY)
   {
      if ((m_transformedDataType != DCI_DATA_TYPE_NULL) && (m_transformedDataType != m_dataType))
         ConvertItemValueToType(value, m_transformedDataType, m_dataType);
      return DCE_SUCCESS;
   }
   if (!handle.isValid())
   {
      reportTransformationError(L"Script load failed", String::format(L"Failed to load transformation script for object %ls [%u] DCI %ls [%u]",
                                                                      getOwnerName().cstr(), m_ownerId, m_name.cstr(), m_id));
      return DCE_COLLECTION_ERROR;
   }

   std::unique_ptr<OVSL_VM> vm(handle.vm);
   OVSL_Value *parameter = vm->createValue(value->getString());
   if ((m_dataType != DCI_DATA_TYPE_STRING) && parameter->isNumeric())
      parameter->convert(getOVSLDataType(m_dataType));
   if (!runTransformationVM(vm.get(), parameter))
      return DCE_COLLECTION_ERROR;

   OVSL_Value *result = vm->getResult();
   if (result->isGuid())
   {
      DataCollectionError marker = MapScriptErrorGuid(result->getValueAsGuid());
      if (marker != DCE_SUCCESS)
         return marker;
   }
   if (!result->isNull())
      setFromScriptResult(value, *result);
   return DCE_SUCCESS;
}

void DCItem::setFromScriptResult(ItemValue *value, const OVSL_Value &result) const
{
   switch ((m_transformedDataType != DCI_DATA_TYPE_NULL) ? m_transformedDataType : m_dataType)
   {
      case DCI_DATA_TYPE_INT32:
         value->set(result.getValueAsInt32());
         break;
      case DCI_DATA_TYPE_UINT32:
      case DCI_DATA_TYPE_COUNTER32:
         value->set(result.getValueAsUInt32());
         break;
      case DCI_DATA_TYPE_INT64:
         value->set(result.getValueAsInt64());
         break;
      case DCI_DATA_TYPE_UINT64:
      case DCI_DATA_TYPE_COUNTER64:
         value->set(result.getValueAsUInt64());
         break;
      case DCI_DATA_TYPE_STRING:
      {
         const wchar_t *text = const_cast<OVSL_Value &>(result).getValueAsCString();
         value->set((text != nullptr) ? text : L"", false);
         break;
      }
      case DCI_DATA_TYPE_FLOAT:
         value->set(result.getValueAsReal());
         break;
      default:
         break;
   }
}

bool DCObject::runTransformationVM(OVSL_VM *vm, OVSL_Value *parameter)
{
   if (g_flags & AF_RESTRICT_SCRIPT_WRITES)
      vm->setSecurityContext(new OVSL_ReadOnlySecurityContext());
   m_mutex.unlock();
   bool success = vm->run(1, &parameter);
   m_mutex.lock();
   if (success)
      return true;
   if (vm->getErrorCode() == OVSL_ERR_EXECUTION_ABORTED)
   {
      ovlog_debug_tag(DEBUG_TAG_TRANSFORM, 6, L"Transformation script for DCI \"%ls\" [%d] on node %ls [%d] aborted", m_description.cstr(), m_id,
                      getOwnerName().cstr(), m_ownerId);
   }
   else
   {
      reportTransformationError(vm->getErrorText(),
                                String::format(L"Failed to execute transformation script for object %ls [%u] DCI %ls [%u] (%ls)",
                                               getOwnerName().cstr(), m_ownerId, m_name.cstr(), m_id, vm->getErrorText()));
   }
   return false;
}

void DCObject::reportTransformationError(const wchar_t *errorText, const String &logText)
{
   time_t now = time(nullptr);
   if (now <= m_lastScriptErrorReport + ConfigReadInt(L"DataCollection.ScriptErrorReportInterval", 86400))
      return;
   std::shared_ptr<DataCollectionOwner> owner = m_owner.lock();
   String ownerName = getOwnerName();
   ReportScriptError(L"DCI", owner.get(), m_id, errorText, L"DCI::%ls::%d::TransformationScript", ownerName.cstr(), m_id);
   ovlog_debug_tag(DEBUG_TAG_TRANSFORM, 6, L"%ls", logText.cstr());
   m_lastScriptErrorReport = now;
}

bool DCItem::testTransformation(const std::shared_ptr<NetObj> &object, const std::shared_ptr<DCObjectInfo> &dci, const wchar_t *script,
                                const wchar_t *value, wchar_t *buffer, size_t size, OVSL_SecurityContext *securityContext)
{
   std::unique_ptr<OVSL_SecurityContext> context(securityContext);
   OVSL_CompilationDiagnostic diag;
   OVSL_VM *created = OVSLCompileAndCreateVM(script, new OVSL_ServerEnv(false), &diag);
   if (created == nullptr)
   {
      wcslcpy(buffer, diag.errorText.cstr(), size);
      return false;
   }
   std::unique_ptr<OVSL_VM> vm(created);
   vm->setSecurityContext(context.release());
   OVSL_Value *parameter = vm->createValue(value);
   SetupServerScriptVM(vm.get(), object, dci);

   bool success = vm->run(1, &parameter);
   const wchar_t *text;
   if (!success)
      text = vm->getErrorText();
   else if (vm->getResult()->isNull())
      text = L"(null)";
   else if (vm->getResult()->isObject())
      text = L"(object)";
   else if (vm->getResult()->isArray())
      text = L"(array)";
   else
      text = vm->getResult()->getValueAsCString();
   wcslcpy(buffer, (text != nullptr) ? text : L"(null)", size);
   return success;
}
