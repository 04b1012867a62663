// An object's list of trusted objects: with the check of trusted objects on, only those are
// trusted; with it off, every object is.
#include "ovcore-objects-netobj.h"

#include <ovsrvflags.h>

bool NetObj::isTrustedObject(uint32_t objectId) const
{
   if (!IsServerFlagSet(AF_CHECK_TRUSTED_OBJECTS))
      return true;
   LockGuard lock(m_mutex);
   return (m_trustedObjects != nullptr) && m_trustedObjects->contains(objectId);
}

void NetObj::setTrustedObjects(const IntegerArray<uint32_t> &ids)
{
   m_mutex.lock();
   if (ids.isEmpty())
   {
      delete m_trustedObjects;
      m_trustedObjects = nullptr;
   }
   else
   {
      if (m_trustedObjects == nullptr)
         m_trustedObjects = new IntegerArray<uint32_t>();
      *m_trustedObjects = ids;
   }
   m_mutex.unlock();
   setModified(CHANGE_PROPERTIES);
}
