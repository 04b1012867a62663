// What changes made on a client's behalf share: object flags set under a mask, and the status
// recalculated once the object was modified.
#include "ovcore-objects-netobj.h"

#include <ovrcc.h>

uint32_t NetObj::updateFlags(uint32_t flags, uint32_t mask)
{
   uint32_t oldFlags = m_flags;
   m_flags = (m_flags & ~mask) | (flags & mask);
   return oldFlags;
}

uint32_t NetObj::getFlags() const
{
   LockGuard guard(m_mutex);
   return m_flags;
}

void NetObj::setFlagBits(uint32_t mask, bool set)
{
   {
      LockGuard guard(m_mutex);
      updateFlags(set ? mask : 0, mask);
   }
   setModified(CHANGE_PROPERTIES);
}

void NetObj::postModify()
{
   calculateCompoundStatus(true);
}
