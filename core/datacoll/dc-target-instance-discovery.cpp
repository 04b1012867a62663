// The instance discovery poll of a target: when it is due, the poll itself,
// and the instance lists of the prototypes it runs through.
#include "ovcore-kernel-configvars.h"
#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-target.h"
#include "ovcore-objects-poller-info.h"
#include "ovcore-objects-changes.h"
#include "ovcore-objects-status.h"
#include "ovcore-objects-lookup.h"

#include <ovlog.h>
#include <ovsrv-web-service.h>
#include <ovsrvflags.h>
#include <ovstrlist.h>
#include <ovstrmap.h>
#include <ovtable.h>
#include <ovtext.h>

#include <memory>

// Decides whether a target is due for instance discovery and runs it. A poll collects the
// prototypes, reads a key to name map for each one, lets the prototype filter it and passes the
// result to updateInstances, which changes the items. The readers for lists, tables, scripts and
// web services at the end produce that map, and a null map means failure throughout. Prototypes
// carry a busy flag from collection until their own turn is over, so each way out of the loop has
// to clear the flags still set.
static const wchar_t INSTANCE_POLL_TAG[] = L"poll.instance";

bool DataCollectionTarget::lockForInstanceDiscoveryPoll()
{
   // Custom attributes are read before the object's mutex is taken, never
   // under it.
   uint32_t interval = getCustomAttributeAsUInt32(L"SysConfig:DataCollection.InstancePollingInterval", g_instancePollingInterval);
   LockGuard guard(m_mutex);
   // A pending request does not override these conditions. It also survives them, because the
   // pending flag is cleared only further down.
   if (m_isDeleted || m_isDeleteInitiated || (getStatus() == STATUS_UNMANAGED) || (m_flags & DCF_DISABLE_CONF_POLL) ||
       !(m_runtimeFlags & ODF_CONFIGURATION_POLL_PASSED))
      return false;
   PollState &state = instanceDiscoveryPollState();
   // A pending request skips the interval. Otherwise more than the interval must have passed: with
   // 600, a poll completed 600 seconds ago is not due and one completed 601 seconds ago is. The
   // difference is cast to unsigned, so a completion time ahead of the clock turns into a very
   // large number and makes the poll due.
   if (!m_instanceDiscoveryPending && (static_cast<uint32_t>(time(nullptr) - state.getLastCompleted()) <= interval))
      return false;
   m_instanceDiscoveryPending = false;
   return state.takePending();
}

void DataCollectionTarget::instanceDiscoveryPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId)
{
   PollState &state = instanceDiscoveryPollState();
   int64_t startTime;
   // A refused start returns without endPoll. Once beginPoll has succeeded there is no other
   // return, so endPoll is reached on the unmanaged and unreachable paths too.
   if (!beginPoll(state, poller, session, requestId, &startTime))
      return;
   bool ranToTheEnd = false;
   const wchar_t *className = getObjectClassNameW();
   if (getStatus() == STATUS_UNMANAGED)
   {
      sendPollerMsg(L"\x7Fw%ls %ls is unmanaged, instance discovery  poll aborted\r\n", className, name);
      ovlog_debug_tag(INSTANCE_POLL_TAG, 5, L"%ls %ls [%u] is unmanaged, instance discovery poll aborted", className, name, id);
   }
   else
   {
      // Set before the reachability test, so the closing log line is also written for an
      // unreachable target; only an unmanaged one goes without it.
      ranToTheEnd = true;
      sendPollerMsg(L"Starting instance discovery poll of %ls %ls\r\n", className, name);
      ovlog_debug_tag(INSTANCE_POLL_TAG, 4, L"Starting instance discovery poll of %ls \"%ls\" [%u]", className, name, id);
      if (getState() & DCSF_UNREACHABLE)
      {
         sendPollerMsg(L"\x7Fw%ls is marked as unreachable, instance discovery poll aborted\r\n", className);
         ovlog_debug_tag(INSTANCE_POLL_TAG, 4, L"%ls is marked as unreachable, instance discovery poll aborted", className);
      }
      else
      {
         poller->setStatus(L"instance discovery");
         doInstanceDiscovery(requestId);
         updateDataCollectionTimeIntervals();
         poller->setStatus(L"hook");
         // The hook comes after discovery, so the script finds the instance items already brought
         // in line.
         executeHookScript(L"InstancePoll");
      }
   }

   poller->setStatus(L"cleanup");
   endPoll(state, startTime);
   if (ranToTheEnd)
      ovlog_debug_tag(INSTANCE_POLL_TAG, 4, L"Finished instance discovery poll of %ls %ls (ID: %d)", getObjectClassNameW(), name, id);
}

// The prototypes to discover, each marked busy.
static SharedObjectArray<DCObject> CollectPrototypes(const DataCollectionOwner &owner)
{
   // The array holds shared references, which keep each prototype alive for the whole poll even if
   // it leaves the target's item list meanwhile.
   SharedObjectArray<DCObject> prototypes =
       owner.getDCObjectsByFilter(
           [](DCObject *item)
           {
              int method = item->getInstanceDiscoveryMethod();
              return (method != IDM_NONE) && (method != IDM_PUSH) && (method != IDM_OTLP) && (item->getStatus() != ITEM_STATUS_DISABLED);
           },
           0);
   // The whole batch is marked before the first prototype is worked on, so the last one stays busy
   // while those before it are read.
   for (int i = 0; i < prototypes.size(); i++)
      prototypes.get(i)->setBusyFlag();
   return prototypes;
}

// Serves the early returns of doInstanceDiscovery: prototypes before the given index have had
// their flags cleared by the loop already.
static void ClearBusyFlags(const SharedObjectArray<DCObject> &prototypes, int from)
{
   for (int i = from; i < prototypes.size(); i++)
      prototypes.get(i)->clearBusyFlag();
}

// Handles one prototype after another; a failure with one is told to the poller and the next one
// still gets its turn.
void DataCollectionTarget::doInstanceDiscovery(uint32_t requestId)
{
   sendPollerMsg(L"Running DCI instance discovery\r\n");
   SharedObjectArray<DCObject> prototypes = CollectPrototypes(*this);
   bool changed = false;
   for (int i = 0; i < prototypes.size(); i++)
   {
      DCObject *prototype = prototypes.get(i);
      SharedString prototypeName = prototype->getName();
      ovlog_debug_tag(INSTANCE_POLL_TAG, 5,
                      L"DataCollectionTarget::doInstanceDiscovery(%ls [%u]): Updating instances for instance discovery DCO %ls [%d]", name, id,
                      prototypeName.cstr(), prototype->getId());
      sendPollerMsg(L"   Updating instances for %ls [%d]\r\n", prototypeName.cstr(), prototype->getId());
      std::unique_ptr<StringMap> instances(getInstanceList(prototype));
      // Tested before the list itself is looked at, so a read that ends empty-handed during
      // shutdown is not reported as a failure.
      if (IsServerFlagSet(AF_SHUTDOWN))
      {
         ClearBusyFlags(prototypes, i);
         return;
      }
      // A null list must not be treated as an empty one. With null the existing items are left
      // alone, whereas an empty map would make updateInstances take every instance as vanished and
      // start grace periods or delete items.
      if (instances == nullptr)
      {
         ovlog_debug_tag(INSTANCE_POLL_TAG, 5, L"DataCollectionTarget::doInstanceDiscovery(%ls [%u]): failed to get instance list for DCO %ls [%u]",
                         name, id, prototypeName.cstr(), prototype->getId());
         sendPollerMsg(L"\x7F"
                       L"e      Failed to get instance list\r\n");
      }
      else
      {
         ovlog_debug_tag(INSTANCE_POLL_TAG, 5, L"DataCollectionTarget::doInstanceDiscovery(%ls [%u]): read %d values", name, id, instances->size());
         std::unique_ptr<StringObjectMap<InstanceDiscoveryData>> filtered(prototype->filterInstanceList(instances.get()));
         // A failed filter is kept apart from one that lets nothing through, for the same reason
         // as a failed list.
         if (filtered == nullptr)
         {
            sendPollerMsg(L"\x7F"
                          L"e      Error while filtering instance list\r\n");
         }
         else
         {
            if (IsServerFlagSet(AF_SHUTDOWN))
            {
               ClearBusyFlags(prototypes, i);
               return;
            }
            if (updateInstances(prototype, filtered.get(), requestId))
               changed = true;
         }
      }
      prototype->clearBusyFlag();
   }

   // Announced once after the last prototype, however many of them had changes.
   if (changed)
   {
      onDataCollectionChange();
      setModified(CHANGE_DATA_COLLECTION);
   }
}

// Offers no source of instances; doInstanceDiscovery takes the null as a failed read and leaves
// the existing items untouched.
StringMap *DataCollectionTarget::getInstanceList(DCObject *prototype)
{
   return nullptr;
}

// Builds one entry per row from the row's instance string and the named column. The caller owns
// the returned map.
StringMap *DataCollectionTarget::instancesFromTable(const Table &table, const wchar_t *columnName)
{
   auto instances = new StringMap();
   // An empty column name is not looked up and gives -1, the same as what is tested below for
   // having no usable column.
   int column = (columnName[0] != 0) ? table.getColumnIndex(columnName) : -1;
   for (int row = 0; row < table.getNumRows(); row++)
   {
      wchar_t key[1024];
      table.buildInstanceString(row, key, 1024);
      const wchar_t *value = (column != -1) ? table.getAsString(row, column) : nullptr;
      // The key doubles as the name when the column is absent or its cell is empty: a row with key
      // "eth0" and name "Uplink" gives eth0 = Uplink, with an empty cell it gives eth0 = eth0.
      instances->set(key, ((value != nullptr) && (*value != 0)) ? value : key);
   }
   return instances;
}

StringMap *DataCollectionTarget::instancesFromList(const StringList &list)
{
   auto instances = new StringMap();
   for (int i = 0; i < list.size(); i++)
   {
      const wchar_t *element = list.get(i);
      if (element != nullptr)
         instances->set(element, element);
   }
   return instances;
}

// The node the prototype reads its instances through; null, having told
// why, when it names one that is gone or that does not trust this target.
static std::shared_ptr<DataCollectionTarget> TrustingSourceNode(const DataCollectionTarget &target, DCObject *prototype,
                                                                uint32_t sourceNodeId)
{
   // The cast is unchecked and relies on the lookup being limited to nodes; a null result stays
   // null through it.
   auto sourceNode = std::static_pointer_cast<DataCollectionTarget>(FindObjectById(sourceNodeId, OBJECT_NODE));
   SharedString prototypeName = prototype->getName();
   if (sourceNode == nullptr)
   {
      ovlog_debug_tag(INSTANCE_POLL_TAG, 6, L"DataCollectionTarget::getInstanceListFromSourceNodeOrSelf(%ls [%u]): source node [%u] not found",
                      prototypeName.cstr(), prototype->getId(), sourceNodeId);
      return nullptr;
   }
   // A node lends its agent only to the objects it trusts, as it does for
   // the values of their items.
   if (!target.isTrustedBySourceNode(*sourceNode))
   {
      ovlog_debug_tag(INSTANCE_POLL_TAG, 6,
                      L"DataCollectionTarget::getInstanceListFromSourceNodeOrSelf(%ls [%u]): %ls [%u] is not trusted by source node %ls [%u]",
                      prototypeName.cstr(), prototype->getId(), target.getName(), target.getId(), sourceNode->getName(), sourceNode->getId());
      return nullptr;
   }
   return sourceNode;
}

bool DataCollectionTarget::isTrustedBySourceNode(const NetObj &sourceNode) const
{
   return sourceNode.isTrustedObject(id);
}

// Reads the map by the prototype's discovery method. Agent lists, agent tables and web services
// need a source node and give null without one; scripts and internal tables fall back to this
// target.
StringMap *DataCollectionTarget::getInstanceListFromSourceNodeOrSelf(DCObject *prototype)
{
   std::shared_ptr<DataCollectionTarget> sourceNode;
   uint32_t sourceNodeId = getEffectiveSourceNode(prototype);
   if (sourceNodeId != 0)
   {
      // A source node that is named but unusable ends the read. Falling back to this target would
      // return instances from the wrong place.
      sourceNode = TrustingSourceNode(*this, prototype, sourceNodeId);
      if (sourceNode == nullptr)
         return nullptr;
   }

   SharedString definition = prototype->getInstanceDiscoveryData();
   wchar_t tableName[256], columnName[256];
   switch (prototype->getInstanceDiscoveryMethod())
   {
      case IDM_AGENT_LIST:
      {
         StringList *list = nullptr;
         if ((sourceNode == nullptr) || (sourceNode->getListFromAgent(definition.cstr(), &list) != DCE_SUCCESS))
            return nullptr;
         // The list received from the agent call belongs to this block and is freed once its
         // elements are in the map.
         std::unique_ptr<StringList> owned(list);
         return instancesFromList(*list);
      }
      case IDM_AGENT_TABLE:
      {
         std::shared_ptr<Table> table;
         parseInstanceDiscoveryTableName(definition.cstr(), tableName, columnName);
         if ((sourceNode == nullptr) || (sourceNode->getTableFromAgent(tableName, &table) != DCE_SUCCESS))
            return nullptr;
         return instancesFromTable(*table, columnName);
      }
      case IDM_SCRIPT:
      {
         StringMap *instances = nullptr;
         DataCollectionTarget *runner = (sourceNode != nullptr) ? sourceNode.get() : this;
         // The script runs on the source node if there is one, yet this target is passed along in
         // both cases. The map starts as null, so a script that delivers none leaves null to be
         // returned as a failure.
         runner->getStringMapFromScript(definition.cstr(), &instances, this);
         return instances;
      }
      case IDM_WEB_SERVICE:
      {
         StringList list;
         if ((sourceNode == nullptr) ||
             (sourceNode->queryWebService(definition.cstr(), static_cast<int>(WebServiceRequestType::LIST), nullptr, 0, &list) != DCE_SUCCESS))
            return nullptr;
         return instancesFromList(list);
      }
      case IDM_INTERNAL_TABLE:
      {
         std::shared_ptr<Table> table;
         parseInstanceDiscoveryTableName(definition.cstr(), tableName, columnName);
         DataCollectionTarget *reader = (sourceNode != nullptr) ? sourceNode.get() : this;
         if (reader->getInternalTable(tableName, &table) != DCE_SUCCESS)
            return nullptr;
         return instancesFromTable(*table, columnName);
      }
      default:
         return nullptr;
   }
}

// Splits a definition at its last colon after the last closing parenthesis, so colons inside
// arguments stay with the table: "Disk.Info(C:):LABEL" gives table "Disk.Info(C:)" and column
// "LABEL". Both output buffers must hold 256 characters.
void DataCollectionTarget::parseInstanceDiscoveryTableName(const wchar_t *definition, wchar_t *tableName, wchar_t *columnName)
{
   const wchar_t *lastParenthesis = wcsrchr(definition, L')');
   const wchar_t *separator = wcsrchr((lastParenthesis != nullptr) ? lastParenthesis : definition, L':');
   // Without a separator the whole definition is the table name, and the empty column name makes
   // instancesFromTable use the keys as names.
   if (separator == nullptr)
   {
      wcslcpy(tableName, definition, 256);
      columnName[0] = 0;
      return;
   }
   size_t tableLength = std::min(static_cast<size_t>(separator - definition), static_cast<size_t>(255));
   // Capped at 255 characters to leave room for the terminator, which wmemcpy does not write.
   wmemcpy(tableName, definition, tableLength);
   tableName[tableLength] = 0;
   wcslcpy(columnName, separator + 1, 256);
}
