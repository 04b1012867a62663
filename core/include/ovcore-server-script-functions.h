// The server's own script functions as fixed sets that every server script
// environment links: the general set, the container management set (while
// container functions are enabled) and the SQL set (for the environments
// that offer SQL queries). The composition root holds the tables, since
// their handlers live with the subsystems they reach, and hands them to the
// environments at start-up (InstallServerScriptFunctionSets). The records
// are looked up by exact name in table order.
//
// Thread-safety: the tables are constant; the handlers run on the thread of
// the VM that calls them.
#pragma once

#include <ovsl-environment.h>

#include <cstdint>

extern const OVSL_ExtFunction g_serverScriptFunctions[];
extern const uint64_t g_serverScriptFunctionCount;
extern const OVSL_ExtFunction g_containerScriptFunctions[];
extern const uint64_t g_containerScriptFunctionCount;
extern const OVSL_ExtFunction g_sqlScriptFunctions[];
extern const uint64_t g_sqlScriptFunctionCount;

// Hands the sets, with data collection's, to every server script
// environment made afterwards.
void InstallServerScriptFunctionSets();

// The names of the server's internal queues as an array.
int F_GetServerQueueNames(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
