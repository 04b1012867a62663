// A single-value item made from another: the template item's own fields
// and thresholds taken over, the move to another owner, and the copy.
#include "ovcore-datacoll-item.h"

#include "ovcore-datacoll-threshold.h"

#include <ovlog.h>

// A threshold that stays as it was keeps its state, so an active one is
// not activated again by every template update.
void DCItem::updateFromTemplate(DCObject *src)
{
   if (src->getType() != DCO_TYPE_ITEM)
   {
      DCObject::updateFromTemplate(src);
      if (!(getFlags() & TEMPLATE_OVERRIDE))
         ovlog_write_tag(OVLOG_WARNING, L"dc.templates", L"INTERNAL ERROR: DCItem::updateFromTemplate(%u, %u): source type is %d", m_id,
                         src->getId(), src->getType());
      return;
   }

   auto source = static_cast<const DCItem *>(src);
   LockGuardT<LightRecursiveMutex> sourceLock(source->m_mutex);
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   DCObject::updateFromTemplate(src);
   if (m_flags & TEMPLATE_OVERRIDE)
      return;
   m_dataType = source->m_dataType;
   m_transformedDataType = source->m_transformedDataType;
   m_deltaCalculation = source->m_deltaCalculation;
   m_sampleCount = source->m_sampleCount;
   m_sampleSaveInterval = source->m_sampleSaveInterval;
   m_snmpRawValueType = source->m_snmpRawValueType;
   m_multiplier = source->m_multiplier;
   m_unitName = source->m_unitName;
   m_mappingTableId = source->m_mappingTableId;
   if (source != this)
      takeTemplateThresholds(*source);
   for (int i = 0; (m_thresholds != nullptr) && (i < m_thresholds->size()); i++)
      m_thresholds->get(i)->associate(this);
   updateCacheSizeInternal(true);
}

void DCItem::takeTemplateThresholds(const DCItem &source)
{
   int sourceCount = (source.m_thresholds != nullptr) ? source.m_thresholds->size() : 0;
   int kept = 0;
   if (m_thresholds != nullptr)
   {
      while ((kept < m_thresholds->size()) && (kept < sourceCount) && m_thresholds->get(kept)->equals(*source.m_thresholds->get(kept)))
         kept++;
      while (m_thresholds->size() > kept)
         m_thresholds->remove(m_thresholds->size() - 1);
   }
   if ((kept < sourceCount) && (m_thresholds == nullptr))
      m_thresholds = std::make_unique<ObjectArray<Threshold>>(sourceCount, 8, Ownership::True);
   for (int i = kept; i < sourceCount; i++)
   {
      auto copy = new Threshold(*source.m_thresholds->get(i), false);
      copy->createId();
      m_thresholds->add(copy);
   }
}

void DCItem::changeBinding(uint32_t newId, const std::shared_ptr<DataCollectionOwner> &newOwner, bool doMacroExpansion)
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   DCObject::changeBinding(newId, newOwner, doMacroExpansion);
   if (newId != 0)
   {
      for (int i = 0; (m_thresholds != nullptr) && (i < m_thresholds->size()); i++)
         m_thresholds->get(i)->associate(this);
   }
   m_cache.clear();
   m_requiredCacheSize = 0;
   updateCacheSizeInternal(true);
}
