// A business service and a business service prototype: the list of checks
// they share, each with its name and a prototype with its instance
// discovery method.
#include "ovcore-business-service.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>
#include <ovtext.h>

#include <algorithm>

std::vector<std::shared_ptr<BusinessServiceCheck>> BaseBusinessService::getChecks() const
{
   LockGuard guard(m_checkMutex);
   return m_checks;
}

std::shared_ptr<BusinessServiceCheck> BaseBusinessService::findCheckLocked(uint32_t checkId) const
{
   auto it = std::find_if(m_checks.begin(), m_checks.end(), [checkId](const auto &check) { return check->getId() == checkId; });
   return (it != m_checks.end()) ? *it : nullptr;
}

uint32_t BaseBusinessService::modifyCheckFromMessage(const OVCPMessage &msg, std::shared_ptr<BusinessServiceCheck> *changed)
{
   LockGuard guard(m_checkMutex);
   uint32_t checkId = msg.getFieldAsUInt32(VID_CHECK_ID);
   std::shared_ptr<BusinessServiceCheck> check;
   if (checkId == 0)
   {
      check = std::make_shared<BusinessServiceCheck>(getId());
      m_checks.push_back(check);
   }
   else
   {
      check = findCheckLocked(checkId);
      if (check == nullptr)
         return RCC_INVALID_BUSINESS_CHECK_ID;
      if (check->isAutomatic())
         return RCC_CHECK_READ_ONLY;
   }
   check->modifyFromMessage(msg);
   *changed = check;
   return RCC_SUCCESS;
}

uint32_t BaseBusinessService::deleteCheck(uint32_t checkId)
{
   LockGuard guard(m_checkMutex);
   std::shared_ptr<BusinessServiceCheck> check = findCheckLocked(checkId);
   if (check == nullptr)
      return RCC_INVALID_BUSINESS_CHECK_ID;
   m_checks.erase(std::find(m_checks.begin(), m_checks.end(), check));
   return RCC_SUCCESS;
}

BusinessService::BusinessService(const wchar_t *serviceName)
{
   wcslcpy(name, serviceName, NAME_SIZE);
}

BusinessService::BusinessService(const wchar_t *serviceName, uint32_t prototypeId, const wchar_t *instance)
    : m_prototypeId(prototypeId), m_instance((instance != nullptr) ? instance : L"")
{
   wcslcpy(name, serviceName, NAME_SIZE);
}

BusinessServicePrototype::BusinessServicePrototype(const wchar_t *prototypeName, int instanceDiscoveryMethod)
    : m_instanceDiscoveryMethod(instanceDiscoveryMethod)
{
   wcslcpy(name, prototypeName, NAME_SIZE);
}
