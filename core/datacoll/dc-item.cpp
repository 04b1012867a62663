#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-owner.h"

DCObject::DCObject(uint32_t id, const wchar_t *name, int origin, int scheduleType, const wchar_t *pollingInterval, int retentionType,
                   const wchar_t *retentionTime, const std::shared_ptr<DataCollectionOwner> &owner, const wchar_t *description,
                   const wchar_t *systemTag)
    : m_id(id), m_name(name), m_description(description), m_systemTag(systemTag), m_origin(origin), m_pollingScheduleType(scheduleType),
      m_pollingIntervalSrc(pollingInterval), m_retentionType(retentionType), m_retentionTimeSrc(retentionTime), m_owner(owner),
      m_ownerId((owner != nullptr) ? owner->getId() : 0)
{
}

DCItem::DCItem(uint32_t id, const wchar_t *name, int origin, int dataType, int scheduleType, const wchar_t *pollingInterval,
               int retentionType, const wchar_t *retentionTime, const std::shared_ptr<DataCollectionOwner> &owner,
               const wchar_t *description, const wchar_t *systemTag)
    : DCObject(id, name, origin, scheduleType, pollingInterval, retentionType, retentionTime, owner, description, systemTag),
      m_dataType(dataType)
{
}
