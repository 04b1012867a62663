// What business services and prototypes share: the check list with its
// client and JSON operations, the thresholds of automatic checks, the
// automatic binding filters and their rows.
#include "ovcore-business-service.h"
#include "business-service-internal.h"

#include "ovcore-objects-lookup.h"

#include <jansson.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovdb.h>
#include <ovrcc.h>
#include <ovstring.h>

#include <algorithm>

namespace
{
BusinessServiceCheckObservers s_checkObservers;
} // namespace

void SetBusinessServiceCheckObservers(BusinessServiceCheckObservers observers)
{
   s_checkObservers = std::move(observers);
}

BaseBusinessService::BaseBusinessService() : AutoBindTarget(this) {}

BaseBusinessService::BaseBusinessService(const wchar_t *name) : AbstractContainer(name), AutoBindTarget(this) {}

BaseBusinessService::~BaseBusinessService() = default;

void BaseBusinessService::notifyCheckUpdate(const NetObj &owner, const BusinessServiceCheck &check)
{
   if (s_checkObservers.onUpdate)
      s_checkObservers.onUpdate(owner, check);
}

std::vector<std::shared_ptr<BusinessServiceCheck>> BaseBusinessService::getChecks() const
{
   LockGuard guard(m_checkMutex);
   return m_checks;
}

std::shared_ptr<BusinessServiceCheck> BaseBusinessService::getCheck(uint32_t checkId) const
{
   LockGuard guard(m_checkMutex);
   return findCheckLocked(checkId);
}

std::shared_ptr<BusinessServiceCheck> BaseBusinessService::findCheckLocked(uint32_t checkId) const
{
   auto it = std::find_if(m_checks.begin(), m_checks.end(), [checkId](const auto &check) { return check->getId() == checkId; });
   return (it != m_checks.end()) ? *it : nullptr;
}

void BaseBusinessService::appendCheck(const std::shared_ptr<BusinessServiceCheck> &check)
{
   LockGuard guard(m_checkMutex);
   m_checks.push_back(check);
   setModified(MODIFY_BIZSVC_CHECKS, false);
}

// A new check is made, and its id taken, before the check list is locked:
// the id may wait for the database's write turn, whose holder, saving this
// service, waits for the list.
uint32_t BaseBusinessService::modifyCheckFromMessage(const OVCPMessage &msg, std::shared_ptr<BusinessServiceCheck> *changed)
{
   uint32_t checkId = msg.getFieldAsUInt32(VID_CHECK_ID);
   bool created = (checkId == 0);
   std::shared_ptr<BusinessServiceCheck> check;
   if (created)
   {
      check = std::make_shared<BusinessServiceCheck>(getId());
      if (check->getId() == 0)
         return RCC_DB_FAILURE;
   }
   {
      LockGuard guard(m_checkMutex);
      if (!created)
      {
         check = findCheckLocked(checkId);
         if (check == nullptr)
            return RCC_INVALID_BUSINESS_CHECK_ID;
         if (check->isAutomatic())
            return RCC_CHECK_NOT_EDITABLE;
      }
      uint32_t rcc = check->modifyFromMessage(msg);
      if (rcc != RCC_SUCCESS)
         return rcc;
      if (created)
         m_checks.push_back(check);
      setModified(MODIFY_BIZSVC_CHECKS);
   }
   notifyCheckUpdate(*this, *check);
   onCheckModify(check);
   if (changed != nullptr)
      *changed = check;
   return RCC_SUCCESS;
}

uint32_t BaseBusinessService::deleteCheck(uint32_t checkId)
{
   {
      LockGuard guard(m_checkMutex);
      auto it = std::find_if(m_checks.begin(), m_checks.end(), [checkId](const auto &check) { return check->getId() == checkId; });
      if (it == m_checks.end())
         return RCC_INVALID_BUSINESS_CHECK_ID;
      m_deletedChecks.push_back(checkId);
      m_checks.erase(it);
      setModified(MODIFY_BIZSVC_CHECKS, false);
      if (s_checkObservers.onDelete)
         s_checkObservers.onDelete(*this, checkId);
   }
   onCheckDelete(checkId);
   return RCC_SUCCESS;
}

uint32_t BaseBusinessService::createCheckFromJSON(json_t *json, std::shared_ptr<BusinessServiceCheck> *outCheck, String *errorText)
{
   auto check = std::make_shared<BusinessServiceCheck>(getId());
   if (check->getId() == 0)
      return RCC_DB_FAILURE;
   uint32_t rcc = check->modifyFromJSON(json, errorText);
   if (rcc != RCC_SUCCESS)
      return rcc;
   {
      LockGuard guard(m_checkMutex);
      m_checks.push_back(check);
      setModified(MODIFY_BIZSVC_CHECKS);
   }
   notifyCheckUpdate(*this, *check);
   onCheckModify(check);
   *outCheck = check;
   return RCC_SUCCESS;
}

uint32_t BaseBusinessService::modifyCheckFromJSON(uint32_t checkId, json_t *json, String *errorText)
{
   std::shared_ptr<BusinessServiceCheck> check = getCheck(checkId);
   if (check == nullptr)
      return RCC_INVALID_BUSINESS_CHECK_ID;
   if (check->isAutomatic())
      return RCC_CHECK_NOT_EDITABLE;
   uint32_t rcc = check->modifyFromJSON(json, errorText);
   if (rcc != RCC_SUCCESS)
      return rcc;
   setModified(MODIFY_BIZSVC_CHECKS);
   notifyCheckUpdate(*this, *check);
   onCheckModify(check);
   return RCC_SUCCESS;
}

uint32_t BaseBusinessService::getObjectStatusThreshold() const
{
   LockGuard guard(m_mutex);
   return m_objectStatusThreshold;
}

uint32_t BaseBusinessService::getDciStatusThreshold() const
{
   LockGuard guard(m_mutex);
   return m_dciStatusThreshold;
}

void BaseBusinessService::fillMessageLocked(OVCPMessage *msg, uint32_t userId)
{
   AbstractContainer::fillMessageLocked(msg, userId);
   msg->setField(VID_OBJECT_STATUS_THRESHOLD, m_objectStatusThreshold);
   msg->setField(VID_DCI_STATUS_THRESHOLD, m_dciStatusThreshold);
}

void BaseBusinessService::fillMessageUnlocked(OVCPMessage *msg, uint32_t userId)
{
   AbstractContainer::fillMessageUnlocked(msg, userId);
   AutoBindTarget::fillMessage(msg);
}

uint32_t BaseBusinessService::modifyFromMessageInternal(const OVCPMessage &msg, ClientSession *session)
{
   AutoBindTarget::modifyFromMessage(msg);
   if (msg.isFieldExist(VID_OBJECT_STATUS_THRESHOLD))
      m_objectStatusThreshold = msg.getFieldAsUInt32(VID_OBJECT_STATUS_THRESHOLD);
   if (msg.isFieldExist(VID_DCI_STATUS_THRESHOLD))
      m_dciStatusThreshold = msg.getFieldAsUInt32(VID_DCI_STATUS_THRESHOLD);
   return AbstractContainer::modifyFromMessageInternal(msg, session);
}

bool SelectObjectRows(db_handle_t *hdb, uint32_t objectId, const wchar_t *query, const std::function<void(db_result_t *)> &readRows)
{
   db_statement_t *stmt = DBPrepare(hdb, query);
   if (stmt == nullptr)
      return false;
   DBBind(stmt, 1, DB_SQLTYPE_INTEGER, objectId);
   db_result_t *result = DBSelectPrepared(stmt);
   DBFreeStatement(stmt);
   if (result == nullptr)
      return false;
   readRows(result);
   DBFreeResult(result);
   return true;
}

bool BaseBusinessService::loadChecksFromDatabase(db_handle_t *hdb)
{
   return SelectObjectRows(hdb, getId(),
                           L"SELECT id,service_id,prototype_service_id,prototype_check_id,type,description,related_object,"
                           L"related_dci,status_threshold,content,status,current_ticket,failure_reason "
                           L"FROM business_service_checks WHERE service_id=?",
                           [this](db_result_t *result)
                           {
                              LockGuard guard(m_checkMutex);
                              int count = DBGetNumRows(result);
                              for (int row = 0; row < count; row++)
                                 m_checks.push_back(std::make_shared<BusinessServiceCheck>(result, row));
                           });
}

bool BaseBusinessService::loadFromDatabase(db_handle_t *hdb, uint32_t id, db_statement_t **preparedStatements)
{
   return AbstractContainer::loadFromDatabase(hdb, id, preparedStatements) && loadChecksFromDatabase(hdb) &&
          AutoBindTarget::loadFromDatabase(hdb, id);
}

bool BaseBusinessService::saveToDatabase(db_handle_t *hdb)
{
   if (!AbstractContainer::saveToDatabase(hdb) || !ensureClassRow(hdb) ||
       (isModified(CHANGE_BIZSVC_PROPERTIES) && !AutoBindTarget::saveToDatabase(hdb)))
      return false;
   if (!isModified(MODIFY_BIZSVC_CHECKS))
      return true;

   LockGuard guard(m_checkMutex);
   for (const auto &check : m_checks)
   {
      if (!check->saveToDatabase(hdb))
         return false;
   }
   if (m_deletedChecks.empty())
      return true;
   StringBuffer query(L"DELETE FROM business_service_checks WHERE id IN (");
   for (size_t i = 0; i < m_deletedChecks.size(); i++)
   {
      if (i > 0)
         query.append(L',');
      query.append(m_deletedChecks[i]);
   }
   query.append(L')');
   if (!DBQuery(hdb, query.cstr()))
      return false;
   m_deletedChecks.clear();
   return true;
}

bool BaseBusinessService::deleteFromDatabase(db_handle_t *hdb)
{
   return AbstractContainer::deleteFromDatabase(hdb) && AutoBindTarget::deleteFromDatabase(hdb) &&
          ExecuteQueryOnObject(hdb, getId(), L"DELETE FROM business_service_checks WHERE service_id=?");
}

json_t *BaseBusinessService::toJson(uint32_t flags)
{
   json_t *json = AbstractContainer::toJson(flags);
   AutoBindTarget::toJson(json);
   return json;
}
