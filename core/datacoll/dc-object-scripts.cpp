// An item's two scripts: the transformation script, compiled when it is
// set, and the instance filter, which decides which instances that
// discovery found become items.
#include "ovcore-datacoll-item.h"

#include "ovcore-datacoll-info.h"
#include "ovcore-datacoll-owner.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-script-env-server.h"
#include "ovcore-script-objects-netobj.h"
#include "ovcore-script-objects-security.h"
#include "ovcore-script-objects-vm.h"
#include "blank-script.h"

#include <ovlog.h>
#include <ovsl-array.h>
#include <ovsl-compiler.h>
#include <ovsl-program.h>
#include <ovsl-vm.h>
#include <ovsrvflags.h>
#include <ovstrmap.h>

namespace
{
// Keeps each script as source text together with its compiled program and runs the instance filter
// over what discovery found. One VM serves all instances of a call: it gets its globals, runs with
// the instance's key and value, and its result is read into a verdict that can reject, rename or
// link the instance. The program is picked up under the item's lock, but the scripts run without
// it. Any failure discards the whole result and returns null, which differs from an empty map,
// where the filter rejected everything.
constexpr const wchar_t *SCRIPTS_TAG = L"dc.config";
constexpr const wchar_t *INSTANCE_FILTER_NAME = L"DCI::%ls::%d::InstanceFilter";
const OVSL_Identifier TARGET_OBJECT_GLOBAL("$targetObject");
const OVSL_Identifier SOURCE_NODE_GLOBAL("$sourceNode");

// What the filter made of one instance.
struct FilterVerdict
{
   // Accepted unless the script says otherwise; a script that returns no result keeps its
   // instance.
   bool accepted = true;
   String instance;
   String value;
   uint32_t relatedObject = 0;
};

// False for a missing value, one without a string form and an empty string, so in all three cases
// the verdict keeps what it had.
bool HasText(OVSL_Value *value)
{
   const wchar_t *text = (value != nullptr) ? value->getValueAsCString() : nullptr;
   return text != nullptr && *text != 0;
}

// The leading accept flag is optional: [true, "eth0", "Uplink"] and ["eth0", "Uplink"] both give
// the instance "eth0" the value "Uplink". After a false flag the remaining elements are not read.
void ReadArrayVerdict(OVSL_Array *array, FilterVerdict *verdict)
{
   if (array->size() == 0)
      return;
   int start = 0;
   OVSL_Value *first = array->getByPosition(0);
   if (first->isBoolean() || first->isNull())
   {
      verdict->accepted = first->isTrue();
      // With a flag in front the instance, value and object move one place to the right.
      start = 1;
   }
   if (!verdict->accepted)
      return;
   OVSL_Value *instance = array->getByPosition(start);
   if (HasText(instance))
      verdict->instance = instance->getValueAsCString();
   OVSL_Value *value = array->getByPosition(start + 1);
   if (HasText(value))
      verdict->value = value->getValueAsCString();
   // The class is checked before the object is unwrapped, so an element of another type is
   // ignored.
   OVSL_Value *object = array->getByPosition(start + 2);
   if (object != nullptr && object->isObject(L"NetObj"))
      verdict->relatedObject = OVSL_NetObjClass::objectOf(object->getValueAsObject())->getId();
}

// A result that is not an array is a plain yes or no and leaves the name and value unchanged.
void ReadVerdict(OVSL_Value *result, FilterVerdict *verdict)
{
   if (result == nullptr)
      return;
   if (result->isArray())
      ReadArrayVerdict(result->getValueAsArray(), verdict);
   else
      verdict->accepted = result->isTrue();
}
} // namespace

// Expects the caller to hold m_mutex where other threads can see the item; setTransformationScript
// is the variant that locks.
void DCObject::setTransformationScriptInternal(const wchar_t *source)
{
   m_lastScriptErrorReport = 0;
   // A blank script means no script. Source and program are cleared together, so an old program
   // cannot outlive its text.
   if (IsBlankScript(source))
   {
      m_transformationScriptSource = SharedString();
      m_compiledTransformationScript.reset();
      return;
   }
   m_transformationScriptSource = source;
   std::shared_ptr<DataCollectionOwner> owner = m_owner.lock();
   m_compiledTransformationScript.reset(
       CompileServerScript(source, L"DCI", owner.get(), m_id, L"DCI::%ls::%d::TransformationScript", getOwnerName().cstr(), m_id));
}

void DCObject::setTransformationScript(const wchar_t *source)
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   setTransformationScriptInternal(source);
}

void DCObject::setInstanceFilter(const wchar_t *source)
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   if (IsBlankScript(source))
   {
      m_instanceFilterSource = SharedString();
      m_compiledInstanceFilter.reset();
      return;
   }
   // Stored before compiling, so a text that fails to compile is kept and can be corrected.
   m_instanceFilterSource = source;
   OVSL_ServerEnv env;
   OVSL_CompilationDiagnostic diagnostic;
   m_compiledInstanceFilter.reset(OVSLCompile(source, &env, &diagnostic));
   std::shared_ptr<DataCollectionOwner> owner = m_owner.lock();
   // The report needs the owner's name, so none is made once the owner is gone.
   if (m_compiledInstanceFilter == nullptr && owner != nullptr)
      ReportScriptError(L"DCI", owner.get(), m_id, diagnostic.errorText.cstr(), INSTANCE_FILTER_NAME, owner->getName(), m_id);
}

static StringObjectMap<InstanceDiscoveryData> *AcceptAll(const StringMap &instances)
{
   // The map owns its entries and the caller owns the map. 0 means no related object.
   auto result = new StringObjectMap<InstanceDiscoveryData>(Ownership::True);
   for (auto instance : instances)
      result->set(instance.key, new InstanceDiscoveryData(instance.value, 0));
   return result;
}

// Returns a new map that the caller must delete and does not alter the input. Null means that the
// filter could not be applied in full, so it must not be read as "no instances left".
StringObjectMap<InstanceDiscoveryData> *DCObject::filterInstanceList(StringMap *instances)
{
   // Locked by hand because the lock has to end in the middle of the method; each way out before
   // that point unlocks for itself.
   m_mutex.lock();
   if (m_compiledInstanceFilter == nullptr)
   {
      m_mutex.unlock();
      return AcceptAll(*instances);
   }

   // This copy keeps the program alive if setInstanceFilter replaces it while the loop runs
   // unlocked.
   std::shared_ptr<OVSL_Program> filter = m_compiledInstanceFilter;
   std::shared_ptr<DataCollectionOwner> owner = m_owner.lock();
   String ownerName = getOwnerName();
   std::unique_ptr<OVSL_VM> vm(new OVSL_VM(new OVSL_ServerEnv()));
   if (g_flags & AF_RESTRICT_SCRIPT_WRITES)
      vm->setSecurityContext(new OVSL_ReadOnlySecurityContext());
   if (!vm->load(filter.get()))
   {
      ReportScriptError(L"DCI", owner.get(), m_id, vm->getErrorText(), INSTANCE_FILTER_NAME, ownerName.cstr(), m_id);
      m_mutex.unlock();
      ovlog_debug_tag(SCRIPTS_TAG, 5,
                      L"DCObject::filterInstanceList(%ls [%u]): all instances removed because filtering script cannot be loaded",
                      m_name.cstr(), m_id);
      if (owner != nullptr)
         owner->sendPollerMsg(L"\x7F"
                              L"e      Cannot load instance filtering script\r\n");
      return nullptr;
   }
   // The scripts may run long, and holding the lock would make isReadyForPolling give up on the
   // item meanwhile. From here on name and source node are fetched through getters.
   m_mutex.unlock();

   std::unique_ptr<StringObjectMap<InstanceDiscoveryData>> result(new StringObjectMap<InstanceDiscoveryData>(Ownership::True));
   for (auto instance : *instances)
   {
      // An incomplete map is of no use to the caller, so a shutdown gives null like an error does.
      if (g_flags & AF_SHUTDOWN)
         return nullptr;
      // Repeated for each instance, as the same VM is used for all the runs.
      SetupServerScriptVM(vm.get(), owner, createDescriptor());
      if (owner != nullptr)
         vm->setGlobalVariable(TARGET_OBJECT_GLOBAL, owner->createOVSLObject(vm.get()));
      std::shared_ptr<NetObj> sourceNode = FindObjectById(getSourceNode(), OBJECT_NODE);
      if (sourceNode != nullptr)
         vm->setGlobalVariable(SOURCE_NODE_GLOBAL, sourceNode->createOVSLObject(vm.get()));

      OVSL_Value *argv[2] = {vm->createValue(instance.key), vm->createValue(instance.value)};
      // One failing run ends the whole filtering. Going on without that instance would make it
      // look rejected.
      if (!vm->run(2, argv))
      {
         ReportScriptError(L"DCI", owner.get(), m_id, vm->getErrorText(), INSTANCE_FILTER_NAME, ownerName.cstr(), m_id);
         SharedString name = getName();
         ovlog_debug_tag(SCRIPTS_TAG, 5,
                         L"DCObject::filterInstanceList(%ls [%u]): filtering script runtime error while processing instance \"%ls\" (%ls)",
                         name.cstr(), m_id, instance.key, vm->getErrorText());
         if (owner != nullptr)
            owner->sendPollerMsg(L"\x7F"
                                 L"e      Filtering script runtime error while processing instance \"%ls\" (%ls)\r\n",
                                 instance.key, vm->getErrorText());
         return nullptr;
      }

      // Preset with the original key and value, so a script that returns just true changes
      // nothing.
      FilterVerdict verdict;
      verdict.instance = instance.key;
      verdict.value = instance.value;
      ReadVerdict(vm->getResult(), &verdict);
      SharedString name = getName();
      if (!verdict.accepted)
      {
         ovlog_debug_tag(SCRIPTS_TAG, 5, L"DCObject::filterInstanceList(%ls [%u]): instance \"%ls\" removed by filtering script",
                         name.cstr(), m_id, instance.key);
         continue;
      }
      if (!verdict.instance.equals(instance.key))
         ovlog_debug_tag(SCRIPTS_TAG, 5, L"DCObject::filterInstanceList(%ls [%u]): instance \"%ls\" replaced by \"%ls\"", name.cstr(), m_id,
                         instance.key, verdict.instance.cstr());
      if (!verdict.value.equals(instance.value))
         ovlog_debug_tag(SCRIPTS_TAG, 5, L"DCObject::filterInstanceList(%ls [%u]): instance \"%ls\" name set to \"%ls\"", name.cstr(), m_id,
                         instance.key, verdict.value.cstr());
      // Stored under the name the filter gave, so two instances renamed alike end up sharing one
      // entry.
      result->set(verdict.instance, new InstanceDiscoveryData(verdict.value, verdict.relatedObject));
   }
   // Gives up ownership to the caller; on the earlier null returns the unique_ptr frees the
   // partial map.
   return result.release();
}
