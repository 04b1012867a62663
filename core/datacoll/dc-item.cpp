#include "ovcore-datacoll-info.h"
#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-owner.h"

#include <ovsl-value.h>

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
   m_deltaCalculation = src->m_deltaCalculation;
   m_unitName = src->m_unitName;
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

void DCItem::setTransformedDataType(int dataType)
{
   LockGuardT<Mutex> lock(m_mutex);
   m_transformedDataType = static_cast<uint8_t>(dataType);
}

int DCItem::getDeltaCalculation() const
{
   LockGuardT<Mutex> lock(m_mutex);
   return m_deltaCalculation;
}

void DCItem::setDeltaCalculation(int method)
{
   LockGuardT<Mutex> lock(m_mutex);
   m_deltaCalculation = static_cast<uint8_t>(method);
}

SharedString DCItem::getUnitName() const
{
   LockGuardT<Mutex> lock(m_mutex);
   return m_unitName;
}

void DCItem::setUnitName(const wchar_t *unitName)
{
   LockGuardT<Mutex> lock(m_mutex);
   m_unitName = SharedString(unitName);
}

int DCItem::getOVSLDataType() const
{
   switch (m_dataType)
   {
      case DCI_DATA_TYPE_INT32:
         return OVSL_VALUE_INT32;
      case DCI_DATA_TYPE_UINT32:
      case DCI_DATA_TYPE_COUNTER32:
         return OVSL_VALUE_UINT32;
      case DCI_DATA_TYPE_INT64:
         return OVSL_VALUE_INT64;
      case DCI_DATA_TYPE_UINT64:
      case DCI_DATA_TYPE_COUNTER64:
         return OVSL_VALUE_UINT64;
      case DCI_DATA_TYPE_FLOAT:
         return OVSL_VALUE_REAL;
      default:
         return OVSL_VALUE_STRING;
   }
}

std::shared_ptr<DCObjectInfo> DCItem::createDescriptorInternal() const
{
   std::shared_ptr<DCObjectInfo> info = DCObject::createDescriptorInternal();
   info->m_dataType = m_dataType;
   info->m_transformedDataType = m_transformedDataType;
   return info;
}
