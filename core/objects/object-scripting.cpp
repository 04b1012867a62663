// The installed scripting of the object model.
#include "ovcore-objects-scripting.h"

// Holds the script class and the hook runner; until SetObjectScripting installs them, the class is
// null and running a hook returns false.
static ObjectScripting s_scripting = {nullptr, nullptr};

void SetObjectScripting(const ObjectScripting &scripting)
{
   s_scripting = scripting;
}

OVSL_Class *ObjectScriptClass()
{
   return s_scripting.objectClass;
}

bool RunObjectHookScript(const std::shared_ptr<NetObj> &object, const wchar_t *hookName)
{
   return (s_scripting.runHookScript != nullptr) && s_scripting.runHookScript(object, hookName);
}
