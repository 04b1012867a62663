// The item's side of the related object's data: each value and each loss of
// the value goes to the hooks the object classes install.
#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-related-object-values.h"

static RelatedObjectValueHooks s_hooks = {nullptr, nullptr};

void SetRelatedObjectValueHooks(const RelatedObjectValueHooks &hooks)
{
   s_hooks = hooks;
}

void DCItem::updateInterfaceUtilization(const ItemValue &value)
{
   if ((s_hooks.valueCollected != nullptr) && (m_relatedObject != 0))
      s_hooks.valueCollected(m_relatedObject, m_systemTag, value.getInt64());
}

void DCItem::clearInterfaceUtilization()
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   if ((s_hooks.valueLost != nullptr) && (m_relatedObject != 0))
      s_hooks.valueLost(m_relatedObject, m_systemTag);
}

void DCItem::clearRelatedObjectData()
{
   clearInterfaceUtilization();
}
