// A business service as an object: how it is made (by a user or by a
// prototype's instance discovery), stored, loaded, changed and deleted, and
// what it reports of its checks in its status.
#include "ovcore-business-service.h"
#include "ovcore-business-service-tickets.h"
#include "business-service-internal.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovdb.h>
#include <ovstring.h>

#include <ctime>

// Carries a business service through its life as an object: construction, client messages,
// database rows, deletion and status. Saving, loading and deleting run the base class step first,
// stop if it fails, and then handle the tables this class adds. After a load the service state is
// derived from the checks through getMostCriticalCheckStatus, which also feeds
// getAdditionalMostCriticalStatus. The last two methods look through the tree for child and parent
// services.
BusinessService::BusinessService() : Pollable(this, POLL_TYPE_STATUS | POLL_TYPE_CONFIGURATION) {}

BusinessService::BusinessService(const wchar_t *name) : BaseBusinessService(name), Pollable(this, POLL_TYPE_STATUS | POLL_TYPE_CONFIGURATION)
{
}

// A null instance is kept as an empty string, which saveToDatabase writes as NULL and
// fillMessageLocked leaves out.
BusinessService::BusinessService(const wchar_t *name, uint32_t prototypeId, const wchar_t *instance)
    : BaseBusinessService(name), Pollable(this, POLL_TYPE_STATUS | POLL_TYPE_CONFIGURATION), m_prototypeId(prototypeId),
      m_instance((instance != nullptr) ? instance : L"")
{
}

// The delegated constructor first records the prototype's identifier and the instance; the body
// then copies the thresholds and auto-bind settings as they are at this moment.
BusinessService::BusinessService(const BusinessServicePrototype &prototype, const wchar_t *name, const wchar_t *instance)
    : BusinessService(name, prototype.getId(), instance)
{
   m_objectStatusThreshold = prototype.getObjectStatusThreshold();
   m_dciStatusThreshold = prototype.getDciStatusThreshold();
   setAutoBindFlags(prototype.getAutoBindFlags());
   for (int i = 0; i < AUTOBIND_FILTER_COUNT; i++)
   {
      std::unique_ptr<String> filter = prototype.getAutoBindFilterSource(i);
      // A slot without a filter is passed on as null, which keeps "no filter" apart from a filter
      // with empty text.
      setAutoBindFilter(i, (filter != nullptr) ? filter->cstr() : nullptr);
   }
}

BusinessService::~BusinessService() = default;

int BusinessService::getAdditionalMostCriticalStatus(StringBuffer *explanation)
{
   int status = getMostCriticalCheckStatus();
   // The explanation is optional, and an unknown status adds no text to it but is still returned.
   if ((explanation != nullptr) && (status != STATUS_UNKNOWN))
      explanation->appendFormattedString(L"Most critical business service check status: %d", status);
   return status;
}

void BusinessService::fillMessageLocked(OVCPMessage *msg, uint32_t userId)
{
   BaseBusinessService::fillMessageLocked(msg, userId);
   msg->setField(VID_SERVICE_STATUS, m_serviceState.load());
   if (!m_instance.isEmpty())
      msg->setField(VID_INSTANCE, m_instance.cstr());
   msg->setField(VID_PROTOTYPE_ID, m_prototypeId);
}

uint32_t BusinessService::modifyFromMessageInternal(const OVCPMessage &msg, ClientSession *session)
{
   // Compared before the base class handles the message, so the test sees the threshold in force
   // until now. A message that repeats the current value touches no check.
   if (msg.isFieldExist(VID_OBJECT_STATUS_THRESHOLD) && (msg.getFieldAsUInt32(VID_OBJECT_STATUS_THRESHOLD) != m_objectStatusThreshold))
      updateThresholds(msg.getFieldAsUInt32(VID_OBJECT_STATUS_THRESHOLD), BusinessServiceCheckType::OBJECT);
   if (msg.isFieldExist(VID_DCI_STATUS_THRESHOLD) && (msg.getFieldAsUInt32(VID_DCI_STATUS_THRESHOLD) != m_dciStatusThreshold))
      updateThresholds(msg.getFieldAsUInt32(VID_DCI_STATUS_THRESHOLD), BusinessServiceCheckType::DCI);
   return BaseBusinessService::modifyFromMessageInternal(msg, session);
}

void BusinessService::updateThresholds(uint32_t value, BusinessServiceCheckType type)
{
   LockGuard guard(m_checkMutex);
   for (const auto &check : m_checks)
   {
      // Only checks that name this service as their prototype service follow its threshold; the
      // others keep their own, even when the type matches.
      if ((check->getPrototypeServiceId() == getId()) && (check->getType() == type))
         check->setStatusThreshold(static_cast<int32_t>(value));
   }
}

bool BusinessService::saveToDatabase(db_handle_t *hdb)
{
   if (!BaseBusinessService::saveToDatabase(hdb))
      return false;
   // Tested after the base class has saved, so a change elsewhere in the object is still stored
   // when these four columns need no update.
   if (!isModified(CHANGE_BIZSVC_PROPERTIES))
      return true;
   // The order must match the bind positions 1 to 4 below, and the null pointer ends the list. The
   // object's identifier is not bound here but left to mergeClassRow.
   static const wchar_t *const columns[] = {L"prototype_id", L"instance", L"object_status_threshold", L"dci_status_threshold", nullptr};
   return NetObj::mergeClassRow(hdb, L"business_services", columns,
                        [this](db_statement_t *stmt)
                        {
                           DBBind(stmt, 1, DB_SQLTYPE_INTEGER, m_prototypeId);
                           // DB_BIND_STATIC binds the string without a copy, so m_instance must
                           // stay unchanged until the statement has run.
                           DBBind(stmt, 2, DB_SQLTYPE_VARCHAR, m_instance.isEmpty() ? nullptr : m_instance.cstr(), DB_BIND_STATIC, 1023);
                           DBBind(stmt, 3, DB_SQLTYPE_INTEGER, m_objectStatusThreshold);
                           DBBind(stmt, 4, DB_SQLTYPE_INTEGER, m_dciStatusThreshold);
                        });
}

bool BusinessService::deleteFromDatabase(db_handle_t *hdb)
{
   // The first delete that fails stops the rest. Removing tickets by service_id also takes the
   // copies this service holds of other services' tickets, but not the copies its parents hold of
   // its own.
   return BaseBusinessService::deleteFromDatabase(hdb) && ExecuteQueryOnObject(hdb, getId(), L"DELETE FROM business_services WHERE id=?") &&
          ExecuteQueryOnObject(hdb, getId(), L"DELETE FROM business_service_tickets WHERE service_id=?") &&
          ExecuteQueryOnObject(hdb, getId(), L"DELETE FROM business_service_downtime WHERE service_id=?");
}

bool BusinessService::loadFromDatabase(db_handle_t *hdb, uint32_t id, db_statement_t **preparedStatements)
{
   if (!BaseBusinessService::loadFromDatabase(hdb, id, preparedStatements))
      return false;
   bool loaded = SelectObjectRows(hdb, id, L"SELECT prototype_id,instance,object_status_threshold,dci_status_threshold FROM business_services WHERE id=?",
                                  [this](db_result_t *result)
                                  {
                                     // A missing row is no failure: the members keep their
                                     // constructed values and the load goes on. Only a failed
                                     // select makes it return false.
                                     if (DBGetNumRows(result) == 0)
                                        return;
                                     m_prototypeId = DBGetFieldUInt32(result, 0, 0);
                                     m_instance = DBGetFieldAsString(result, 0, 1);
                                     m_objectStatusThreshold = DBGetFieldUInt32(result, 0, 2);
                                     m_dciStatusThreshold = DBGetFieldUInt32(result, 0, 3);
                                  });
   if (!loaded || !Pollable::loadFromDatabase(hdb, id))
      return false;
   // The state is not among the columns read above; it is worked out from the checks, so this has
   // to come after the base class load.
   m_serviceState.store(getMostCriticalCheckStatus());
   return true;
}

// The copies of this service's tickets in its parents are closed now; its
// own rows go with deleteFromDatabase.
void BusinessService::prepareForDeletion()
{
   QueueServiceTicketCopiesClose(getId(), time(nullptr));
   BaseBusinessService::prepareForDeletion();
}

int32_t BusinessService::getMostCriticalCheckStatus() const
{
   // Starting at 0 makes a service without checks report 0; with check states 0, 3 and 1 the
   // result is 3.
   int32_t worst = 0;
   for (const auto &check : getChecks())
      worst = std::max(worst, check->getState());
   return worst;
}

int32_t BusinessService::getMostCriticalChildServiceState() const
{
   std::unique_ptr<SharedObjectArray<NetObj>> children(getChildren(OBJECT_BUSINESSSERVICE));
   int32_t worst = 0;
   for (const auto &child : *children)
   {
      // The cast relies on getChildren having been limited to business services. FAILED is treated
      // as the highest state, so the search can stop there.
      worst = std::max(worst, static_cast<int32_t>(static_cast<const BusinessService &>(*child).getServiceState()));
      if (worst == static_cast<int32_t>(BusinessServiceState::FAILED))
         break;
   }
   return worst;
}

std::shared_ptr<BusinessService> BusinessService::getParentService() const
{
   std::unique_ptr<SharedObjectArray<NetObj>> parents(getParents(OBJECT_BUSINESSSERVICE));
   // With several parent services only the first is returned; null means that no parent is a
   // business service, even if the object has other parents.
   return parents->isEmpty() ? nullptr : std::static_pointer_cast<BusinessService>(parents->getShared(0));
}
