// A prototype's instance discovery: the instances read from the source
// node's agent (a list or a table) or from a library script, passed through
// the filter script, then one business service per instance created, kept
// or removed. A read that fails changes no service; a read that succeeds
// with no instance removes them all. A prototype without a parent has no
// place for new services, so it creates none and says why.
#include "ovcore-business-service.h"
#include "business-service-internal.h"

#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-target.h"
#include "ovcore-objects-insert.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-script-objects-security.h"
#include "ovcore-script-objects-vm.h"

#include <ovlog.h>
#include <ovrcc.h>
#include <ovsl-vm.h>
#include <ovsl.h>
#include <ovsrvflags.h>
#include <ovstrlist.h>
#include <ovstrmap.h>
#include <ovtable.h>
#include <ovtime.h>
#include <ovtypes.h>

#include <memory>

namespace
{

// Turns what a prototype's source reports into a map from instance key to display name, and brings
// the prototype's services in line with it. instanceDiscoveryPoll drives the run: getInstances
// copies the settings, picks one of three readers and hands its map to filterInstances. Null on
// that path means failure and leaves the services alone, while an empty map is a valid answer.
// Services whose instance is in the map are kept, the others are deleted, and the keys left over
// go to createInstanceService. Both kinds of script pass through RestrictWrites before they run.
void RestrictWrites(OVSL_VM *vm)
{
   if (IsServerFlagSet(AF_RESTRICT_SCRIPT_WRITES))
      vm->setSecurityContext(new OVSL_ReadOnlySecurityContext());
}

// The node the agent methods ask, null when the source is no node.
std::shared_ptr<DataCollectionTarget> SourceNode(uint32_t sourceId)
{
   // The lookup is limited to nodes, which is what makes the unchecked cast valid; a null result
   // passes through it unchanged.
   return std::static_pointer_cast<DataCollectionTarget>(FindObjectById(sourceId, OBJECT_NODE));
}

EnumerationCallbackResult AddHashMapEntry(const wchar_t *key, OVSL_Value *value, void *context)
{
   const wchar_t *text = value->getValueAsCString();
   // A value with no text still keeps its key, with an empty name. Array elements without text are
   // skipped instead, as their text would be the key.
   static_cast<StringMap *>(context)->set(key, (text != nullptr) ? text : L"");
   return EnumerationCallbackResult::CONTINUE;
}

// The instances of a script's result: a hash map's keys and values, an
// array's texts, a single text; nothing for null and the other types.
std::unique_ptr<StringMap> InstancesFromValue(OVSL_Value *result)
{
   auto instances = std::make_unique<StringMap>();
   if (result->isHashMap())
   {
      result->getValueAsHashMap()->forEach(AddHashMapEntry, instances.get());
   }
   else if (result->isArray())
   {
      OVSL_Array *array = result->getValueAsArray();
      for (int i = 0; i < array->size(); i++)
      {
         OVSL_Value *element = array->getByPosition(i);
         const wchar_t *text = (element != nullptr) ? element->getValueAsCString() : nullptr;
         // The text is both key and name, so equal elements collapse into one instance: "a", "b",
         // "a" give two.
         if (text != nullptr)
            instances->set(text, text);
      }
   }
   else if (result->isString() || result->isBoolean() || result->isNumeric())
   {
      const wchar_t *text = result->getValueAsCString();
      instances->set(text, text);
   }
   else
   {
      // Null rather than an empty map: a script that returns null counts as a failed read and
      // changes nothing, whereas one that returns an empty array reports that there are no
      // instances, and the services go.
      return nullptr;
   }
   return instances;
}
} // namespace

std::unique_ptr<StringMap> BusinessServicePrototype::getInstancesFromAgentList(uint32_t sourceId, const String &data)
{
   std::shared_ptr<DataCollectionTarget> node = SourceNode(sourceId);
   if (node == nullptr)
      return nullptr;
   StringList *list = nullptr;
   // On success the list belongs to this method, which deletes it after the loop. A failure must
   // return null, since an empty map would make the poll delete the services of an agent that
   // merely did not answer.
   if (node->getListForClient(DCI_ORIGIN_AGENT, 0, data.cstr(), &list) != RCC_SUCCESS)
      return nullptr;
   auto instances = std::make_unique<StringMap>();
   for (int i = 0; i < list->size(); i++)
      instances->set(list->get(i), list->get(i));
   delete list;
   return instances;
}

std::unique_ptr<StringMap> BusinessServicePrototype::getInstancesFromAgentTable(uint32_t sourceId, const String &data)
{
   std::shared_ptr<DataCollectionTarget> node = SourceNode(sourceId);
   if (node == nullptr)
      return nullptr;
   std::shared_ptr<Table> table;
   if (node->getTableForClient(DCI_ORIGIN_AGENT, 0, data.cstr(), &table) != RCC_SUCCESS)
      return nullptr;
   auto instances = std::make_unique<StringMap>();
   for (int row = 0; row < table->getNumRows(); row++)
   {
      wchar_t instance[1024];
      // The string built for the row serves as key and name, so rows that yield the same string
      // become one instance.
      table->buildInstanceString(row, instance, 1024);
      instances->set(instance, instance);
   }
   return instances;
}

std::unique_ptr<StringMap> BusinessServicePrototype::getInstancesFromScript(const String &data)
{
   // The script runs for the prototype itself, unlike the filter script, which runs for the source
   // object.
   ScriptVMHandle handle = CreateServerScriptVM(data.cstr(), self(), nullptr);
   if (!handle.isValid())
   {
      ovlog_debug_tag(BIZSVC_TAG, 5, L"Cannot create OVSL VM for instance discovery script for business service prototype %ls [%u]", name, id);
      return nullptr;
   }
   // Takes the VM over from the handle, so the early returns below free it too.
   std::unique_ptr<OVSL_VM> vm(handle.vm);
   RestrictWrites(vm.get());
   if (!vm->run())
   {
      ReportScriptError(L"Business service", this, 0, vm->getErrorText(), L"%ls::%ls::InstanceDiscovery", getObjectClassNameW(), name);
      ovlog_debug_tag(BIZSVC_TAG, 5, L"Failed to execute instance discovery script for business service prototype %ls [%u] (%ls)", name, id,
                      vm->getErrorText());
      return nullptr;
   }
   // The result is turned into plain texts while the VM still exists; no script value leaves this
   // method.
   return InstancesFromValue(vm->getResult());
}

// Each entry through the filter script in a VM of its own: true keeps it,
// false drops it, an array gives it a new key (and name). A filter that
// cannot load or run drops the whole result.
std::unique_ptr<StringMap> BusinessServicePrototype::filterInstances(std::unique_ptr<StringMap> instances, uint32_t sourceId)
{
   std::shared_ptr<OVSL_Program> program;
   {
      // Only the pointer is copied under the lock. The shared ownership keeps the program alive if
      // the filter is replaced meanwhile, and the scripts then run without holding the mutex.
      LockGuard guard(m_mutex);
      program = m_filterProgram;
   }
   // Without a filter every instance passes, under the name its reader gave it.
   if (program == nullptr)
      return instances;

   // Not limited to nodes, as SourceNode is: here the source is just the object the filter script
   // runs for.
   std::shared_ptr<NetObj> source = FindObjectById(sourceId);
   auto filtered = std::make_unique<StringMap>();
   for (const auto &entry : *instances)
   {
      ScriptVMHandle handle = CreateServerScriptVM(program.get(), source, nullptr);
      if (!handle.isValid())
      {
         ReportScriptError(L"Business service", this, 0, L"Script load error", L"%ls::%ls::InstanceDiscoveryFilter", getObjectClassNameW(), name);
         ovlog_debug_tag(BIZSVC_TAG, 5, L"Failed to load instance discovery filter script for business service prototype %ls [%u]", name, id);
         return nullptr;
      }
      std::unique_ptr<OVSL_VM> vm(handle.vm);
      RestrictWrites(vm.get());
      // The script sees the key as $1 and the name as $2. They differ only when a discovery script
      // returned a hash map; the other readers set both to the same text.
      vm->setGlobalVariable("$1", vm->createValue(entry.key));
      vm->setGlobalVariable("$2", vm->createValue(entry.value));
      vm->setGlobalVariable("$prototype", createOVSLObject(vm.get()));
      if (!vm->run())
      {
         ReportScriptError(L"Business service", this, 0, vm->getErrorText(), L"%ls::%ls::InstanceDiscoveryFilter", getObjectClassNameW(), name);
         ovlog_debug_tag(BIZSVC_TAG, 5, L"Failed to execute instance discovery filter script for business service prototype %ls [%u] (%ls)",
                         name, id, vm->getErrorText());
         // Returning the entries filtered so far would look like a complete list, and the poll
         // would delete the services of those not yet reached.
         return nullptr;
      }
      OVSL_Value *result = vm->getResult();
      if (result->isArray())
      {
         OVSL_Array *array = result->getValueAsArray();
         // An array ("eth0", "Uplink") stores key eth0 with name Uplink, and ("eth0") uses eth0
         // for both. An empty array, or a first element without text, drops the entry without a
         // log line.
         OVSL_Value *first = (array->size() > 0) ? array->getByPosition(0) : nullptr;
         const wchar_t *key = (first != nullptr) ? first->getValueAsCString() : nullptr;
         if (key == nullptr)
            continue;
         OVSL_Value *second = (array->size() > 1) ? array->getByPosition(1) : nullptr;
         const wchar_t *displayName = (second != nullptr) ? second->getValueAsCString() : nullptr;
         filtered->set(key, (displayName != nullptr) ? displayName : key);
      }
      else if (result->isTrue())
      {
         filtered->set(entry.key, entry.value);
      }
      else
      {
         // Reached by any result that is neither an array nor true, null included.
         ovlog_debug_tag(BIZSVC_TAG, 6, L"BusinessServicePrototype::getInstances(%ls [%u]): instance \"%ls\" blocked by filtering script", name,
                         id, entry.key);
      }
   }
   return filtered;
}

std::unique_ptr<StringMap> BusinessServicePrototype::getInstances()
{
   int method;
   uint32_t sourceId;
   String data;
   {
      // The three settings are copied together, so they belong to one configuration even if a
      // client changes them now. The lock ends with the block, before the slow agent requests and
      // scripts start.
      LockGuard guard(m_mutex);
      method = m_instanceDiscoveryMethod;
      sourceId = m_instanceSource;
      data = m_instanceDiscoveryData;
   }
   // Applies to every method, since the text is the list name, the table name or the script name,
   // depending on the method.
   if (data.isEmpty())
   {
      ovlog_debug_tag(BIZSVC_TAG, 5, L"Invalid instance discovery data in business service prototype %ls [%u]", name, id);
      return nullptr;
   }
   std::unique_ptr<StringMap> instances;
   switch (method)
   {
   case IDM_AGENT_LIST:
      instances = getInstancesFromAgentList(sourceId, data);
      break;
   case IDM_AGENT_TABLE:
      instances = getInstancesFromAgentTable(sourceId, data);
      break;
   case IDM_SCRIPT:
      instances = getInstancesFromScript(data);
      break;
   default:
      ovlog_debug_tag(BIZSVC_TAG, 5, L"Unsupported instance discovery method %d in business service prototype %ls [%u]", method, name, id);
      return nullptr;
   }
   // A failed read skips the filter and stays null, so the poll can tell it from an empty result.
   return (instances != nullptr) ? filterInstances(std::move(instances), sourceId) : nullptr;
}

void BusinessServicePrototype::createInstanceService(const wchar_t *key, const wchar_t *displayName)
{
   // The array is handed over to the caller, hence the unique_ptr. The parents are checked before
   // the service is made, so no service is stored without a place in the tree.
   std::unique_ptr<SharedObjectArray<NetObj>> parents(getParents(-1));
   if (parents->isEmpty())
   {
      ovlog_debug_tag(BIZSVC_TAG, 4, L"Business service for instance \"%ls\" not created by prototype \"%ls\" [%u]: the prototype has no parent",
                      key, name, id);
      sendPollerMsg(L"\x7Fw   Business service \"%ls\" not created: prototype has no parent\r\n", displayName);
      return;
   }
   auto service = std::make_shared<BusinessService>(*this, displayName, key);
   // Inserted before it is linked, so a failure here leaves nothing to undo in the parent.
   if (!NetObjInsert(service, true, false))
   {
      sendPollerMsg(L"\x7Fw   Business service \"%ls\" not created: it cannot be stored\r\n", displayName);
      return;
   }
   service->updateFromPrototype(*this);
   // A prototype with several parents gets its services under the first one only.
   std::shared_ptr<NetObj> parent = parents->getShared(0);
   NetObj::linkObjects(parent, service);
   // Has to follow the link, so that the parent's status takes the new child into account.
   parent->calculateCompoundStatus(false);
   service->publish();
   ovlog_debug_tag(BIZSVC_TAG, 4, L"Business service \"%ls\" [%u] created by instance discovery from prototype \"%ls\" [%u]",
                   service->getName(), service->getId(), name, id);
   sendPollerMsg(L"   Business service \"%ls\" created\r\n", service->getName());
}

void BusinessServicePrototype::instanceDiscoveryPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId)
{
   int64_t startTime;
   // A refused poll returns without EndObjectPoll. Once begun, every path must run down to the
   // EndObjectPoll call at the bottom, so an early return must not be added in between.
   if (!BeginObjectPoll(*this, *this, instanceDiscoveryPollState(), poller, session, requestId, &startTime))
      return;
   sendPollerMsg(L"Started instance discovery poll of business service prototype %ls\r\n", name);
   ovlog_debug_tag(BIZSVC_TAG, 5, L"Started instance discovery poll of business service prototype %ls [%u]", name, id);

   std::unique_ptr<StringMap> instances = getInstances();
   if (instances == nullptr)
   {
      ovlog_debug_tag(BIZSVC_TAG, 4, L"BusinessServicePrototype::instanceDiscoveryPoll(%ls [%u]): cannot read instances", name, id);
      sendPollerMsg(L"   Cannot read list of instances\r\n");
   }
   else
   {
      // A vector of its own, whose shared pointers keep each service alive while deleteObject runs
      // on it inside the loop.
      std::vector<std::shared_ptr<BusinessService>> services = getServices();
      ovlog_debug_tag(BIZSVC_TAG, 5, L"BusinessServicePrototype::instanceDiscoveryPoll(%ls [%u]): %d instances read, %d existing services", name,
                      id, instances->size(), static_cast<int>(services.size()));
      for (const auto &service : services)
      {
         const String &instance = service->getInstance();
         // With services for A and B and instances B and C, B is kept and its entry taken out, A
         // is deleted, and C is left to be created. A second service for B would no longer find
         // the entry and is deleted, as is a service without an instance.
         if (!instance.isEmpty() && instances->contains(instance.cstr()))
         {
            // The entry goes together with its display name, so a name changed at the source does
            // not reach the existing service here.
            instances->remove(instance.cstr());
            continue;
         }
         ovlog_debug_tag(BIZSVC_TAG, 4, L"Business service \"%ls\" [%u] removed by instance discovery from prototype \"%ls\" [%u]",
                         service->getName(), service->getId(), name, id);
         sendPollerMsg(L"   Business service \"%ls\" removed\r\n", service->getName());
         service->deleteObject();
      }
      // Only keys that no existing service claimed are left at this point.
      for (const auto &entry : *instances)
         createInstanceService(entry.key, entry.value);
   }

   sendPollerMsg(L"Finished instance discovery poll of business service prototype %ls\r\n", name);
   ovlog_debug_tag(BIZSVC_TAG, 5, L"Finished instance discovery poll of business service prototype %ls [%u]", name, id);
   EndObjectPoll(*this, *this, instanceDiscoveryPollState(), startTime);
}
