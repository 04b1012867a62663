// Records that server modules attach to an object, one per module name.
#include "ovcore-objects-netobj.h"
#include "ovcore-objects-module-data.h"

ModuleData *NetObj::getModuleData(const wchar_t *module)
{
   LockGuard lock(m_moduleDataLock);
   return (m_moduleData != nullptr) ? m_moduleData->get(module) : nullptr;
}

void NetObj::setModuleData(const wchar_t *module, ModuleData *data)
{
   LockGuard lock(m_moduleDataLock);
   if (m_moduleData == nullptr)
      m_moduleData = new StringObjectMap<ModuleData>(Ownership::True);
   m_moduleData->set(module, data);
}
