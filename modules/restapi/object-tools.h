// The object tool routes: the tool definitions kept by the core's store,
// listed, read, created, replaced, deleted, enabled and disabled, and tools
// run on objects with their result in the answer or their output streamed
// over a WebSocket.
#pragma once

#include "restapi.h"

int H_ObjectTools(Context *context);
int H_ObjectToolsForObject(Context *context);
int H_ObjectToolDetails(Context *context);
int H_ObjectToolCreate(Context *context);
int H_ObjectToolUpdate(Context *context);
int H_ObjectToolDelete(Context *context);
int H_ObjectToolEnable(Context *context);
int H_ObjectToolDisable(Context *context);
int H_ObjectToolExecute(Context *context);
