// The other names an object shows under: its alias and its name on maps.
#include "ovcore-netobj.h"

void NetObj::setAlias(const wchar_t *alias)
{
   {
      LockGuard guard(m_mutex);
      m_alias = SharedString(alias);
   }
   setModified(CHANGE_PROPERTIES);
}

void NetObj::setNameOnMap(const wchar_t *name)
{
   {
      LockGuard guard(m_mutex);
      m_nameOnMap = SharedString(name);
   }
   setModified(CHANGE_PROPERTIES);
}
