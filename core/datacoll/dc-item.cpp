#include "ovcore-datacoll-info.h"
#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-owner.h"

DCItem::DCItem(uint32_t id, const wchar_t *name, int origin, int dataType, int scheduleType, const wchar_t *pollingInterval,
               int retentionType, const wchar_t *retentionTime, const std::shared_ptr<DataCollectionOwner> &owner,
               const wchar_t *description, const wchar_t *systemTag)
    : DCObject(id, name, origin, scheduleType, pollingInterval, retentionType, retentionTime, owner, description, systemTag),
      m_dataType(static_cast<uint8_t>(dataType))
{
}

DCItem::DCItem(const DCItem *src, bool shadowCopy) : DCObject(src, shadowCopy)
{
   LockGuardT<Mutex> lock(src->m_mutex);
   m_dataType = src->m_dataType;
   m_transformedDataType = src->m_transformedDataType;
}

DCObject *DCItem::clone() const
{
   return new DCItem(this, false);
}

int DCItem::getDataType() const
{
   LockGuardT<Mutex> lock(m_mutex);
   return m_dataType;
}

int DCItem::getTransformedDataType() const
{
   LockGuardT<Mutex> lock(m_mutex);
   return (m_transformedDataType != DCI_DATA_TYPE_NULL) ? m_transformedDataType : m_dataType;
}

std::shared_ptr<DCObjectInfo> DCItem::createDescriptorInternal() const
{
   std::shared_ptr<DCObjectInfo> info = DCObject::createDescriptorInternal();
   info->m_dataType = m_dataType;
   info->m_transformedDataType = m_transformedDataType;
   return info;
}
