// Metrics, tables and lists that library scripts produce for a target. A
// script reports a collection error by returning one of the
// DataCollection:: markers instead of a value.
#include "ovcore-kernel-configvars.h"
#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-target.h"
#include "ovcore-objects-script-call.h"
#include "ovcore-script-objects-vm.h"

#include <ovlog.h>
#include <ovsl-array.h>
#include <ovsl-hashmap.h>
#include <ovsl-table.h>
#include <ovsl-vm.h>
#include <ovstrmap.h>
#include <ovtext.h>

#include <vector>

// Metric, table and list requests all go through readScriptResult, which has
// runDataCollectionScript load and run the named script and then lets a callback turn the result
// into the form asked for. The result is read from the script's VM, which is destroyed when
// readScriptResult returns, so callbacks must copy or share what they keep. A request whose script
// could not be started is "not supported"; one whose script ran and failed is a collection error.
// Execution errors are also reported, at a limited rate.
static constexpr size_t SCRIPT_CALL_SIZE = 256;

// Times are kept per metric name, arguments included, so Load(1) and Load(2) are limited
// separately. With the default interval, an error 86400 seconds after the last report is still
// dropped and one after 86401 seconds goes out.
void DataCollectionTarget::reportScriptErrorLimited(const wchar_t *metricName, const wchar_t *scriptName, const wchar_t *errorText)
{
   time_t now = time(nullptr);
   {
      LockGuard guard(m_scriptErrorReportsLock);
      auto last = m_scriptErrorReports.find(metricName);
      if ((last != m_scriptErrorReports.end()) && (last->second + ConfigReadInt(L"DataCollection.ScriptErrorReportInterval", 86400) >= now))
         return;
      // Set only for reports that go out; updating it for dropped ones would keep a steadily
      // failing script silent for good.
      m_scriptErrorReports[metricName] = now;
   }
   ReportScriptError(L"DCI", this, 0, errorText, L"%ls", scriptName);
}

// The caller owns the returned VM. On null, vmCreated tells whether the script got as far as
// running: it stays false for a missing closing parenthesis, a script that cannot be loaded or
// arguments that cannot be parsed.
OVSL_VM *DataCollectionTarget::runDataCollectionScript(const wchar_t *name, DataCollectionTarget *targetObject,
                                                       const std::shared_ptr<DCObjectInfo> &descriptor, bool *vmCreated)
{
   *vmCreated = false;
   wchar_t scriptName[SCRIPT_CALL_SIZE];
   // The work is done on a copy, because the name is cut at its parenthesis below while the
   // messages still need it whole.
   wcslcpy(scriptName, name, SCRIPT_CALL_SIZE);
   TrimW(scriptName);

   wchar_t argumentList[SCRIPT_CALL_SIZE] = L"";
   wchar_t *arguments = wcschr(scriptName, L'(');
   if (arguments != nullptr)
   {
      // The trim above lets "Load(1) " pass. The text holds at least the opening parenthesis here,
      // so the index cannot fall below 0.
      if (scriptName[wcslen(scriptName) - 1] != L')')
         return nullptr;
      // Copied before the name is cut: "Load(1,2)" becomes "Load" and "(1,2)".
      wcslcpy(argumentList, arguments, SCRIPT_CALL_SIZE);
      *arguments = 0;
   }
   char entryPoint[SCRIPT_ENTRY_POINT_SIZE];
   const wchar_t *libraryName = ExtractScriptEntryPoint(scriptName, entryPoint);

   ScriptVMHandle handle = CreateServerScriptVM(libraryName, self(), descriptor);
   if (!handle.isValid())
   {
      ovlog_debug(6, L"DataCollectionTarget(%ls)::runDataCollectionScript(%ls): VM load error", this->name, name);
      return nullptr;
   }
   // From here on an early return destroys the VM; release() at the end hands it to the caller on
   // success.
   std::unique_ptr<OVSL_VM> vm(handle.vm);

   std::vector<OVSL_Value *> values;
   wchar_t *cursor = argumentList;
   // Parsing is given the VM to create the values in, so it has to wait until the VM exists. A
   // name without parentheses skips it and runs with no arguments.
   if ((argumentList[0] != 0) && !ParseValueList(vm.get(), &cursor, values, true))
   {
      ovlog_debug(6, L"DataCollectionTarget(%ls)->runDataCollectionScript(%ls): Argument parsing error", this->name, name);
      return nullptr;
   }
   *vmCreated = true;

   if (targetObject != nullptr)
      vm->setGlobalVariable("$targetObject", targetObject->createOVSLObject(vm.get()));

   bool success = vm->run(static_cast<int>(values.size()), values.data(), nullptr, nullptr, nullptr, (entryPoint[0] != 0) ? entryPoint : nullptr);
   if (!success)
   {
      // An aborted run is written to the debug log but not reported as a script error.
      if (vm->getErrorCode() == OVSL_ERR_EXECUTION_ABORTED)
      {
         ovlog_debug(6, L"DataCollectionTarget(%ls)::runDataCollectionScript(%ls): Script execution aborted", this->name, name);
      }
      else
      {
         ovlog_debug(6, L"DataCollectionTarget(%ls)::runDataCollectionScript(%ls): Script execution error: %ls", this->name, name,
                     vm->getErrorText());
         reportScriptErrorLimited(name, libraryName, vm->getErrorText());
      }
   }
   ovlog_debug(7, L"DataCollectionTarget(%ls)::runDataCollectionScript(%ls): %ls", this->name, name, success ? L"success" : L"failure");
   return success ? vm.release() : nullptr;
}

DataCollectionError DataCollectionTarget::readScriptResult(const wchar_t *name, DataCollectionTarget *targetObject,
                                                           const std::shared_ptr<DCObjectInfo> &descriptor,
                                                           const std::function<DataCollectionError(OVSL_Value *)> &read)
{
   bool vmCreated;
   std::unique_ptr<OVSL_VM> vm(runDataCollectionScript(name, targetObject, descriptor, &vmCreated));
   if (vm == nullptr)
      return vmCreated ? DCE_COLLECTION_ERROR : DCE_NOT_SUPPORTED;
   return read(vm->getResult());
}

// The marker's code, or SUCCESS for any other GUID.
static DataCollectionError MarkerOf(const OVSL_Value &result)
{
   return result.isGuid() ? MapScriptErrorGuid(result.getValueAsGuid()) : DCE_SUCCESS;
}

static bool IsTableObject(const OVSL_Value &result)
{
   return result.isObject() && (result.getValueAsObject()->getClass() == &g_ovslTableClass);
}

DataCollectionError DataCollectionTarget::getMetricFromScript(const wchar_t *name, wchar_t *buffer, size_t size,
                                                              DataCollectionTarget *targetObject,
                                                              const std::shared_ptr<DCObjectInfo> &descriptor)
{
   DataCollectionError rc = readScriptResult(name, targetObject, descriptor,
                                             [buffer, size](OVSL_Value *result)
                                             {
                                                // Null is an error, while an empty string is a valid
                                                // value. A GUID that is no marker is returned as
                                                // text.
                                                if (result->isNull())
                                                   return DCE_COLLECTION_ERROR;
                                                DataCollectionError marker = MarkerOf(*result);
                                                if (marker == DCE_SUCCESS)
                                                {
                                                   const wchar_t *text = result->getValueAsCString();
                                                   wcslcpy(buffer, (text != nullptr) ? text : L"", size);
                                                }
                                                return marker;
                                             });
   ovlog_debug(7, L"DataCollectionTarget(%ls)::getMetricFromScript(%ls): rc=%d", this->name, name, rc);
   return rc;
}

DataCollectionError DataCollectionTarget::getTableFromScript(const wchar_t *name, std::shared_ptr<Table> *result,
                                                             DataCollectionTarget *targetObject,
                                                             const std::shared_ptr<DCObjectInfo> &descriptor)
{
   DataCollectionError rc = readScriptResult(name, targetObject, descriptor,
                                             [result](OVSL_Value *value)
                                             {
                                                // This test must come before the cast below, because
                                                // getData gives an untyped pointer. A plain value
                                                // that is no marker is an error here, whereas
                                                // getMetricFromScript accepts it.
                                                if (!IsTableObject(*value))
                                                {
                                                   DataCollectionError marker = MarkerOf(*value);
                                                   return (marker != DCE_SUCCESS) ? marker : DCE_COLLECTION_ERROR;
                                                }
                                                // A "Table" object's native data is the shared table it reads.
                                                *result = *static_cast<std::shared_ptr<Table> *>(value->getValueAsObject()->getData());
                                                return DCE_SUCCESS;
                                             });
   ovlog_debug(7, L"DataCollectionTarget(%ls)->getScriptTable(%ls): rc=%d", this->name, name, rc);
   return rc;
}

// Scalar elements (text, boolean, number) each become a key with itself as
// value; other elements are skipped.
static void AddScalarElements(const OVSL_Array &array, StringMap *map)
{
   for (int i = 0; i < array.size(); i++)
   {
      OVSL_Value *element = array.get(i);
      if ((element == nullptr) || !element->isString())
         continue;
      // Keys are unique, so a value that occurs twice in the array gives one entry.
      const wchar_t *text = element->getValueAsCString();
      map->set(text, text);
   }
}

// Null for a result that gives no map.
static StringMap *StringMapFromScriptResult(OVSL_Value *result)
{
   // getStringMapFromScript has already handled the markers, so a GUID seen here is some other
   // one; it ends as a collection error.
   if (result->isNull() || result->isGuid())
      return nullptr;
   auto map = new StringMap();
   if (result->isArray())
   {
      AddScalarElements(*result->getValueAsArray(), map);
   }
   else if (result->isHashMap())
   {
      result->getValueAsHashMap()->toStringMap(map);
   }
   else if (!result->isObject() && !result->isIterator())
   {
      // A single value such as "eth0" becomes a map of one entry, with eth0 as both key and value.
      const wchar_t *text = result->getValueAsCString();
      map->set(text, text);
   }
   // An object or iterator matches no branch above and leaves the map empty, which counts as
   // success, as an empty array does.
   return map;
}

// On success the caller owns the new map; otherwise *result stays null.
DataCollectionError DataCollectionTarget::getStringMapFromScript(const wchar_t *name, StringMap **result, DataCollectionTarget *targetObject)
{
   *result = nullptr;
   DataCollectionError rc = readScriptResult(name, targetObject, nullptr,
                                             [result](OVSL_Value *value)
                                             {
                                                DataCollectionError marker = MarkerOf(*value);
                                                if (marker != DCE_SUCCESS)
                                                   return marker;
                                                *result = StringMapFromScriptResult(value);
                                                return (*result != nullptr) ? DCE_SUCCESS : DCE_COLLECTION_ERROR;
                                             });
   ovlog_debug(7, L"DataCollectionTarget(%ls)->getListFromScript(%ls): rc=%d", this->name, name, rc);
   return rc;
}
