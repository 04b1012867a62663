// The handlers of scripts run for web clients and of the server's script
// library.
#pragma once

#include "restapi.h"

// Ad-hoc scripts, synchronous or with their output streamed (the output
// route's upgrade is in websocket-sessions.h).
int H_ExecuteScript(Context *context);
int H_ObjectExecuteScript(Context *context);
int H_ScriptExecutionStop(Context *context);

// The script library.
int H_ScriptLibrary(Context *context);
int H_LibraryScriptDetails(Context *context);
int H_LibraryScriptCreate(Context *context);
int H_LibraryScriptUpdate(Context *context);
int H_LibraryScriptDelete(Context *context);
int H_ScriptCompile(Context *context);

