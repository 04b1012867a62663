// What the scripts offer the object model, which sits below them: the
// script class an object is seen through when its class has none of its
// own, and the run of an object's hook scripts. The script objects install
// both at start-up; until then an object reads as null in a script and runs
// no hook script.
//
// Thread-safety: installed on the start-up thread before any object exists;
// used from any thread.
#pragma once

#include <memory>

class NetObj;
class OVSL_Class;

struct ObjectScripting
{
   OVSL_Class *objectClass;
   // Runs the library script "Hook::" + hookName with the object as
   // context; false when nothing ran.
   bool (*runHookScript)(const std::shared_ptr<NetObj> &object, const wchar_t *hookName);
};

void SetObjectScripting(const ObjectScripting &scripting);
// Null before the scripts install their class.
OVSL_Class *ObjectScriptClass();
bool RunObjectHookScript(const std::shared_ptr<NetObj> &object, const wchar_t *hookName);
