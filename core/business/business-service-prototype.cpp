// A business service prototype as an object: its instance discovery
// settings, their rows and messages, and the changes it passes on to the
// services it made, one prototype's changes in the order they were made.
#include "ovcore-business-service.h"
#include "business-service-internal.h"

#include "ovcore-kernel-configvars.h"
#include "ovcore-objects-indexes.h"
#include "ovcore-script-objects-vm.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovdb.h>
#include <ovlog.h>
#include <ovsl.h>

#include <ctime>
#include <cwchar>

// Moves the instance discovery settings between client messages, memory and the database, on top
// of what the base service already handles. modifyFromMessageInternal stores the fields a message
// carries, while modifyFromMessageInternalStage2 queues a job that updates the linked services.
// Changes and deletions of single checks take the same route through processRelatedServices, so
// one key per prototype keeps them in order. The compiled filter is derived from the filter text
// and is rebuilt after a load and after a message that brings a new text.
BusinessServicePrototype::BusinessServicePrototype() : Pollable(this, POLL_TYPE_INSTANCE_DISCOVERY) {}

BusinessServicePrototype::BusinessServicePrototype(const wchar_t *name, int instanceDiscoveryMethod)
    : BaseBusinessService(name), Pollable(this, POLL_TYPE_INSTANCE_DISCOVERY), m_instanceDiscoveryMethod(instanceDiscoveryMethod)
{
}

BusinessServicePrototype::~BusinessServicePrototype() = default;

int BusinessServicePrototype::getInstanceDiscoveryMethod() const
{
   LockGuard guard(m_mutex);
   return m_instanceDiscoveryMethod;
}

// Reads the fields without taking a lock, so the caller has to hold the one that guards them.
void BusinessServicePrototype::fillMessageLocked(OVCPMessage *msg, uint32_t userId)
{
   BaseBusinessService::fillMessageLocked(msg, userId);
   msg->setField(VID_INSTD_METHOD, static_cast<int32_t>(m_instanceDiscoveryMethod));
   // Empty text is left out instead of being sent as an empty string, so a receiver has to read a
   // missing field as "not set". The filter below follows the same rule.
   if (!m_instanceDiscoveryData.isEmpty())
      msg->setField(VID_INSTD_DATA, m_instanceDiscoveryData.cstr());
   if (!m_instanceDiscoveryFilter.isEmpty())
      msg->setField(VID_INSTD_FILTER, m_instanceDiscoveryFilter.cstr());
   msg->setField(VID_NODE_ID, m_instanceSource);
}

uint32_t BusinessServicePrototype::modifyFromMessageInternal(const OVCPMessage &msg, ClientSession *session)
{
   // Each field is optional: a message with only VID_NODE_ID changes the source and leaves method,
   // data and filter as they were.
   if (msg.isFieldExist(VID_INSTD_METHOD))
      m_instanceDiscoveryMethod = msg.getFieldAsInt32(VID_INSTD_METHOD);
   if (msg.isFieldExist(VID_NODE_ID))
      m_instanceSource = msg.getFieldAsUInt32(VID_NODE_ID);
   if (msg.isFieldExist(VID_INSTD_DATA))
      m_instanceDiscoveryData = MessageFieldText(msg, VID_INSTD_DATA);
   if (msg.isFieldExist(VID_INSTD_FILTER))
   {
      m_instanceDiscoveryFilter = MessageFieldText(msg, VID_INSTD_FILTER);
      // Has to follow the assignment, because the compiler reads the member and not the message.
      // An empty text passes through here too and drops the old program.
      compileInstanceDiscoveryFilterScript();
   }
   return BaseBusinessService::modifyFromMessageInternal(msg, session);
}

uint32_t BusinessServicePrototype::modifyFromMessageInternalStage2(const OVCPMessage &msg, ClientSession *session)
{
   // The job reads the prototype when it runs, not when it is queued, so after two quick edits the
   // first job may already pass on the values of the second.
   processRelatedServices([](BusinessServicePrototype &prototype, BusinessService &service) { service.updateFromPrototype(prototype); });
   return BaseBusinessService::modifyFromMessageInternalStage2(msg, session);
}

void BusinessServicePrototype::onCheckModify(const std::shared_ptr<BusinessServiceCheck> &check)
{
   // The check is captured as a shared pointer, which keeps it alive until the job has reached the
   // last service.
   processRelatedServices([check](BusinessServicePrototype &, BusinessService &service) { service.updateCheckFromPrototype(check); });
}

void BusinessServicePrototype::onCheckDelete(uint32_t checkId)
{
   // The id is enough here: each service finds its own copy by the prototype check id, so the
   // deleted check need not outlive this call.
   processRelatedServices([checkId](BusinessServicePrototype &, BusinessService &service) { service.deleteCheckFromPrototype(checkId); });
}

// Runs the given update for each linked service in one job, normally on the main pool and after
// this method has returned. The callback must therefore own, or share ownership of, whatever it
// captures.
void BusinessServicePrototype::processRelatedServices(std::function<void(BusinessServicePrototype &, BusinessService &)> update)
{
   wchar_t key[32];
   // Jobs with the same key run one after another. Prototype 57 gets "BSUPDATE_57"; the longest
   // key, with a ten-digit id, is 19 characters and fits the buffer.
   swprintf(key, 32, L"BSUPDATE_%u", getId());
   auto prototype = std::static_pointer_cast<BusinessServicePrototype>(self());
   // The list is taken at queueing time, so a service linked later is not visited by this job. The
   // shared pointers keep the prototype and the services alive until it ends.
   std::vector<std::shared_ptr<BusinessService>> services = getServices();
   RunOnMainPool(key,
                 [prototype, services, update]
                 {
                    for (const auto &service : services)
                       update(*prototype, *service);
                 });
}

std::vector<std::shared_ptr<BusinessService>> BusinessServicePrototype::getServices() const
{
   uint32_t prototypeId = getId();
   std::unique_ptr<SharedObjectArray<NetObj>> objects = g_idxBusinessServicesById.getObjects(
       [prototypeId](NetObj *object)
       {
          // The class test must stay first: it guards the static_cast, which is valid for
          // OBJECT_BUSINESSSERVICE objects but not for others the index may hold.
          return (object->getObjectClass() == OBJECT_BUSINESSSERVICE) && (static_cast<BusinessService *>(object)->getPrototypeId() == prototypeId);
       });
   std::vector<std::shared_ptr<BusinessService>> services;
   for (const auto &object : *objects)
      services.push_back(std::static_pointer_cast<BusinessService>(object));
   return services;
}

void BusinessServicePrototype::compileInstanceDiscoveryFilterScript()
{
   // Dropped before anything else, so that an empty or broken new text leaves no program instead
   // of the one compiled from the old text.
   m_filterProgram.reset();
   if (m_instanceDiscoveryFilter.isEmpty())
      return;
   std::shared_ptr<OVSL_Program> program(CompileServerScript(m_instanceDiscoveryFilter.cstr(), L"Business service", this, 0,
                                                             L"%ls::%ls::InstanceDiscovery", getObjectClassNameW(), name));
   if (program == nullptr)
   {
      ovlog_debug_tag(BIZSVC_TAG, 3, L"Compilation error in instance discovery filter script for business service prototype %ls [%u]", name, id);
   }
   else if (program->isEmpty())
   {
      // A program with nothing in it is treated like an absent filter: m_filterProgram stays null.
      ovlog_debug_tag(BIZSVC_TAG, 5, L"Instance discovery filter script for business service prototype %ls [%u] is empty", name, id);
   }
   else
   {
      ovlog_debug_tag(BIZSVC_TAG, 5, L"Successfully compiled instance discovery filter script for business service prototype %ls [%u]", name, id);
      m_filterProgram = program;
   }
}

bool BusinessServicePrototype::saveToDatabase(db_handle_t *hdb)
{
   if (!BaseBusinessService::saveToDatabase(hdb))
      return false;
   // The base part is saved before this test, so a change that does not set
   // CHANGE_BIZSVC_PROPERTIES skips only this row. Both thresholds live in the row as well and
   // depend on the same flag.
   if (!isModified(CHANGE_BIZSVC_PROPERTIES))
      return true;
   // The bind numbers below follow this order, starting at 1, so a new column needs its bind at
   // the matching position. The null pointer ends the list.
   static const wchar_t *const columns[] = {L"instance_method",         L"instance_data",        L"instance_source", L"instance_filter",
                                            L"object_status_threshold", L"dci_status_threshold", nullptr};
   return NetObj::mergeClassRow(hdb, L"business_service_prototypes", columns,
                        [this](db_statement_t *stmt)
                        {
                           DBBind(stmt, 1, DB_SQLTYPE_INTEGER, static_cast<int32_t>(m_instanceDiscoveryMethod));
                           // Empty text is stored as NULL. Static binding passes the member's own
                           // buffer, which must stay unchanged until the statement has run.
                           DBBind(stmt, 2, DB_SQLTYPE_VARCHAR, m_instanceDiscoveryData.isEmpty() ? nullptr : m_instanceDiscoveryData.cstr(),
                                  DB_BIND_STATIC, 1023);
                           DBBind(stmt, 3, DB_SQLTYPE_INTEGER, m_instanceSource);
                           DBBind(stmt, 4, DB_SQLTYPE_TEXT, m_instanceDiscoveryFilter.isEmpty() ? nullptr : m_instanceDiscoveryFilter.cstr(),
                                  DB_BIND_STATIC);
                           DBBind(stmt, 5, DB_SQLTYPE_INTEGER, m_objectStatusThreshold);
                           DBBind(stmt, 6, DB_SQLTYPE_INTEGER, m_dciStatusThreshold);
                        });
}

bool BusinessServicePrototype::deleteFromDatabase(db_handle_t *hdb)
{
   // The prototype's own row is deleted only if the base part succeeded.
   return BaseBusinessService::deleteFromDatabase(hdb) &&
          ExecuteQueryOnObject(hdb, getId(), L"DELETE FROM business_service_prototypes WHERE id=?");
}

bool BusinessServicePrototype::loadFromDatabase(db_handle_t *hdb, uint32_t id, db_statement_t **preparedStatements)
{
   if (!BaseBusinessService::loadFromDatabase(hdb, id, preparedStatements) || !Pollable::loadFromDatabase(hdb, id))
      return false;
   bool loaded = SelectObjectRows(hdb, id,
                                  L"SELECT instance_method,instance_data,instance_source,instance_filter,object_status_threshold,"
                                  L"dci_status_threshold FROM business_service_prototypes WHERE id=?",
                                  [this](db_result_t *result)
                                  {
                                     // A missing row leaves the members as they were; the callback
                                     // itself signals no failure.
                                     if (DBGetNumRows(result) == 0)
                                        return;
                                     m_instanceDiscoveryMethod = DBGetFieldInt32(result, 0, 0);
                                     m_instanceDiscoveryData = DBGetFieldAsString(result, 0, 1);
                                     m_instanceSource = DBGetFieldUInt32(result, 0, 2);
                                     m_instanceDiscoveryFilter = DBGetFieldAsString(result, 0, 3);
                                     m_objectStatusThreshold = DBGetFieldUInt32(result, 0, 4);
                                     m_dciStatusThreshold = DBGetFieldUInt32(result, 0, 5);
                                  });
   if (!loaded)
      return false;
   // Only the source text is stored, so the program is built again on each load. A script that
   // does not compile is logged and does not fail the load.
   compileInstanceDiscoveryFilterScript();
   return true;
}

bool BusinessServicePrototype::lockForInstanceDiscoveryPoll()
{
   // A custom attribute on the object overrides the server-wide interval.
   uint32_t interval = getCustomAttributeAsUInt32(L"SysConfig:DataCollection.InstancePollingInterval", g_instancePollingInterval);
   LockGuard guard(m_mutex);
   PollState &state = instanceDiscoveryPollState();
   // The poll is due only once more than the interval has passed: with 600 seconds set, an elapsed
   // time of 600 still returns false and 601 goes on. Even then takePending has the last word.
   if (interval >= static_cast<uint32_t>(time(nullptr) - state.getLastCompleted()))
      return false;
   return state.takePending();
}
