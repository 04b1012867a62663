// A prototype's service kept in step with it: the thresholds, filters and
// binding flags, and the copies of the template checks. The service's own
// checks (users' and its configuration poll's) are never replaced or
// removed; only the thresholds of its automatic checks follow.
#include "ovcore-business-service.h"
#include "business-service-internal.h"

#include <ovlog.h>

#include <algorithm>

// Copies of the templates that have none in the service yet, made, and
// their ids taken, before the check list is locked for the merge: an id may
// wait for the database's write turn, whose holder, saving this service,
// waits for the list. A copy whose identifier the database refused is left
// out: the next update from the prototype makes it again.
std::vector<std::shared_ptr<BusinessServiceCheck>> BusinessService::copiesOfNewTemplateChecks(
    const std::vector<std::shared_ptr<BusinessServiceCheck>> &templates) const
{
   std::vector<std::shared_ptr<BusinessServiceCheck>> missing;
   {
      LockGuard guard(m_checkMutex);
      for (const auto &source : templates)
         if (findPrototypeCopyLocked(source->getId()) == m_checks.end())
            missing.push_back(source);
   }
   std::vector<std::shared_ptr<BusinessServiceCheck>> copies;
   for (const auto &source : missing)
   {
      auto copy = std::make_shared<BusinessServiceCheck>(getId(), *source);
      if (copy->getId() != 0)
         copies.push_back(copy);
   }
   return copies;
}

std::vector<std::shared_ptr<BusinessServiceCheck>>::const_iterator BusinessService::findPrototypeCopyLocked(uint32_t prototypeCheckId) const
{
   return std::find_if(m_checks.begin(), m_checks.end(),
                       [prototypeCheckId](const auto &check) { return check->getPrototypeCheckId() == prototypeCheckId; });
}

// Under the check list's lock: a copy another update added since the
// copies were made is updated instead.
void BusinessService::mergeTemplateCheckLocked(const BusinessServiceCheck &source,
                                               const std::vector<std::shared_ptr<BusinessServiceCheck>> &copies)
{
   auto it = findPrototypeCopyLocked(source.getId());
   if (it != m_checks.end())
   {
      (*it)->updateFromPrototype(source);
      return;
   }
   auto copy = std::find_if(copies.begin(), copies.end(), [&source](const auto &c) { return c->getPrototypeCheckId() == source.getId(); });
   if (copy != copies.end())
      m_checks.push_back(*copy);
}

void BusinessService::updateFromPrototype(const BusinessServicePrototype &prototype)
{
   ovlog_debug_tag(BIZSVC_TAG, 5, L"Updating business service \"%ls\" [%u] from prototype \"%ls\" [%u]", name, id, prototype.getName(),
                   prototype.getId());
   uint32_t objectThreshold = prototype.getObjectStatusThreshold();
   uint32_t dciThreshold = prototype.getDciStatusThreshold();
   if (objectThreshold != getObjectStatusThreshold())
      updateThresholds(objectThreshold, BusinessServiceCheckType::OBJECT);
   if (dciThreshold != getDciStatusThreshold())
      updateThresholds(dciThreshold, BusinessServiceCheckType::DCI);
   {
      LockGuard guard(m_mutex);
      m_objectStatusThreshold = objectThreshold;
      m_dciStatusThreshold = dciThreshold;
   }
   setAutoBindFlags(prototype.getAutoBindFlags());
   for (int i = 0; i < AUTOBIND_FILTER_COUNT; i++)
   {
      std::unique_ptr<String> filter = prototype.getAutoBindFilterSource(i);
      setAutoBindFilter(i, (filter != nullptr) ? filter->cstr() : nullptr);
   }

   std::vector<std::shared_ptr<BusinessServiceCheck>> templates = prototype.getChecks();
   std::vector<std::shared_ptr<BusinessServiceCheck>> copies = copiesOfNewTemplateChecks(templates);
   {
      LockGuard guard(m_checkMutex);
      for (const auto &source : templates)
         mergeTemplateCheckLocked(*source, copies);
      uint32_t prototypeId = prototype.getId();
      for (auto it = m_checks.begin(); it != m_checks.end();)
      {
         uint32_t prototypeCheckId = (*it)->getPrototypeCheckId();
         bool stale = ((*it)->getPrototypeServiceId() == prototypeId) &&
                      std::none_of(templates.begin(), templates.end(), [prototypeCheckId](const auto &t) { return t->getId() == prototypeCheckId; });
         if (stale)
         {
            m_deletedChecks.push_back((*it)->getId());
            it = m_checks.erase(it);
         }
         else
         {
            ++it;
         }
      }
   }
   setModified(MODIFY_BIZSVC_CHECKS | CHANGE_BIZSVC_PROPERTIES);
}

void BusinessService::updateCheckFromPrototype(const std::shared_ptr<BusinessServiceCheck> &check)
{
   ovlog_debug_tag(BIZSVC_TAG, 5, L"Updating check with prototype ID = %u in business service \"%ls\" [%u]", check->getId(), name, id);
   std::vector<std::shared_ptr<BusinessServiceCheck>> copies = copiesOfNewTemplateChecks({check});
   LockGuard guard(m_checkMutex);
   mergeTemplateCheckLocked(*check, copies);
   setModified(MODIFY_BIZSVC_CHECKS, false);
}

void BusinessService::deleteCheckFromPrototype(uint32_t prototypeCheckId)
{
   ovlog_debug_tag(BIZSVC_TAG, 5, L"Deleting check with prototype ID = %u from business service \"%ls\" [%u]", prototypeCheckId, name, id);
   LockGuard guard(m_checkMutex);
   auto it = std::find_if(m_checks.begin(), m_checks.end(), [prototypeCheckId](const auto &c) { return c->getPrototypeCheckId() == prototypeCheckId; });
   if (it == m_checks.end())
      return;
   m_deletedChecks.push_back((*it)->getId());
   m_checks.erase(it);
   setModified(MODIFY_BIZSVC_CHECKS, false);
}
