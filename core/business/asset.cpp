#include "ovcore-business-asset.h"

#include <ovtext.h>

#include <algorithm>

Asset::Asset() = default;

Asset::Asset(const wchar_t *assetName)
{
   wcslcpy(name, assetName, NAME_SIZE);
}

uint32_t Asset::getLinkedObjectId() const
{
   LockGuard guard(m_mutex);
   return m_linkedObjectId;
}

String Asset::getLinkedComponentId() const
{
   LockGuard guard(m_mutex);
   return m_linkedComponentId;
}

void Asset::setLinkedObject(uint32_t objectId, const wchar_t *component)
{
   {
      LockGuard guard(m_mutex);
      m_linkedObjectId = objectId;
      m_linkedComponentId = (component != nullptr) ? String(component, std::min<size_t>(wcslen(component), ASSET_COMPONENT_ID_MAX_LENGTH)) : String();
   }
   setModified(CHANGE_CLASS_DATA);
}
