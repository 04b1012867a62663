// The common properties that scripts read and set and that no client request path reaches one
// at a time: creation time, name on map, AI hint, map image, drill-down object and postal address.
#include "ovcore-objects-netobj.h"

time_t NetObj::getCreationTime() const
{
   LockGuard guard(m_mutex);
   return m_creationTime;
}

SharedString NetObj::getNameOnMap() const
{
   LockGuard guard(m_mutex);
   return m_nameOnMap;
}

SharedString NetObj::getAIHint() const
{
   LockGuard guard(m_mutex);
   return m_aiHint;
}

uuid NetObj::getMapImage() const
{
   LockGuard guard(m_mutex);
   return m_mapImage;
}

uint32_t NetObj::getDrillDownObjectId() const
{
   LockGuard guard(m_mutex);
   return m_drillDownObjectId;
}

void NetObj::setMapImage(const uuid &image)
{
   {
      LockGuard guard(m_mutex);
      m_mapImage = image;
   }
   setModified(CHANGE_PROPERTIES);
}

PostalAddress NetObj::getPostalAddress() const
{
   LockGuard guard(m_mutex);
   return m_postalAddress;
}

void NetObj::setPostalAddress(const PostalAddress &address)
{
   {
      LockGuard guard(m_mutex);
      m_postalAddress = address;
   }
   setModified(CHANGE_PROPERTIES);
}
