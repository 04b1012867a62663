// How network maps compile their scripts and run their object filter: the
// server's script layer lies above this folder and fills these hooks at
// start-up (InstallNetworkMapScriptHooks, ovcore-script-objects-networkmap.h).
// Without them a map keeps its script sources without programs, and its
// filter lets every object through.
//
// Thread-safety: set once on the start-up thread, before maps exist.
#pragma once

#include <ovsl-library.h>

#include <memory>

class NetObj;
class OVSL_Program;

struct NetworkMapScriptHooks
{
   // A new program, the caller's; null when it does not compile, which is
   // reported under the script name.
   OVSL_Program *(*compile)(const wchar_t *source, const NetObj &map, const wchar_t *scriptName);
   // A VM loaded with the program, the candidate its current object, and
   // kept from writing while scripts may not write.
   ScriptVMHandle (*createFilterVM)(const OVSL_Program &program, const std::shared_ptr<NetObj> &object);
   void (*reportError)(const NetObj &object, const wchar_t *errorText, const wchar_t *scriptName);
};

void SetNetworkMapScriptHooks(const NetworkMapScriptHooks &hooks);
