// A table item takes its definition from the template's table item it was
// made from: the common fields, a copy of the columns, and the thresholds
// from the first one that differs from the source's on; the equal ones
// before it keep their identifiers and instance states.
#include "ovcore-datacoll-table.h"

#include <ovlog.h>

void DCTable::updateFromTemplate(DCObject *src)
{
   DCObject::updateFromTemplate(src);
   if (getFlags() & TEMPLATE_OVERRIDE)
      return;
   if (src->getType() != DCO_TYPE_TABLE)
   {
      ovlog_debug_tag(L"dc.templates", 2, L"INTERNAL ERROR: DCTable::updateFromTemplate(%d, %d): source type is %d", m_id, src->getId(),
                      src->getType());
      return;
   }

   // The source's definition is copied under its own lock, released before
   // this item's is taken, so that no two item locks are held together.
   auto *source = static_cast<DCTable *>(src);
   std::vector<DCTableColumn> columns = source->getColumns();
   std::vector<std::unique_ptr<DCTableThreshold>> thresholds;
   {
      LockGuardT<LightRecursiveMutex> lock(source->m_mutex);
      for (const std::unique_ptr<DCTableThreshold> &threshold : source->m_thresholds)
         thresholds.push_back(std::make_unique<DCTableThreshold>(*threshold, false, 0));
   }
   for (const std::unique_ptr<DCTableThreshold> &threshold : thresholds)
      threshold->createId();

   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   m_columns = std::move(columns);
   size_t common = std::min(m_thresholds.size(), thresholds.size());
   size_t first = 0;
   while ((first < common) && m_thresholds[first]->equals(*thresholds[first]))
      first++;
   m_thresholds.resize(first);
   for (size_t i = first; i < thresholds.size(); i++)
      m_thresholds.push_back(std::move(thresholds[i]));
}
