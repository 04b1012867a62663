// The handlers of the server's script library.
#pragma once

#include "restapi.h"

int H_ScriptLibrary(Context *context);
int H_LibraryScriptDetails(Context *context);
int H_LibraryScriptCreate(Context *context);
int H_LibraryScriptUpdate(Context *context);
int H_LibraryScriptDelete(Context *context);
int H_ScriptCompile(Context *context);

