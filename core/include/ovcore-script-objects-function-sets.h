// The function sets every server script environment registers beyond the
// language's own library: the general set, data collection's, the container
// management set (while container functions are enabled) and the SQL set
// (for the environments that offer SQL queries). Their handlers live with
// the subsystems they reach, above the environment, so the composition root
// hands the sets over at start-up; an environment made before that has none
// of them.
//
// Thread-safety: installed on the start-up thread before any script runs;
// read by any thread afterwards.
#pragma once

#include <cstddef>

struct OVSL_ExtFunction;

struct ScriptFunctionSet
{
   const OVSL_ExtFunction *functions = nullptr;
   size_t count = 0;
};

struct ServerScriptFunctionSets
{
   ScriptFunctionSet general;
   ScriptFunctionSet dataCollection;
   ScriptFunctionSet container;
   ScriptFunctionSet sql;
};

void SetServerScriptFunctionSets(const ServerScriptFunctionSets &sets);
const ServerScriptFunctionSets &GetServerScriptFunctionSets();
