// The handlers of scripts run for web clients and of the server's script
// library.
#pragma once

#include "restapi.h"

// Ad-hoc scripts, synchronous or with their output streamed.
int H_ExecuteScript(Context *context);
int H_ObjectExecuteScript(Context *context);
int H_ScriptExecutionStop(Context *context);
void WS_ScriptOutputConnect(void *context, MHD_Connection *connection, void *requestContext, const char *extraIn, size_t extraInSize,
                            int socket, MHD_UpgradeResponseHandle *handle);

// The script library.
int H_ScriptLibrary(Context *context);
int H_LibraryScriptDetails(Context *context);
int H_LibraryScriptCreate(Context *context);
int H_LibraryScriptUpdate(Context *context);
int H_LibraryScriptDelete(Context *context);
int H_ScriptCompile(Context *context);

