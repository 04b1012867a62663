// The names an object shows under: its own, its alias and its name on maps.
#include "ovcore-objects-netobj.h"

#include <ovtext.h>

void NetObj::setName(const wchar_t *newName)
{
   {
      LockGuard guard(m_mutex);
      wcslcpy(name, newName, NAME_SIZE);
   }
   setModified(CHANGE_PROPERTIES);
}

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
