// The handlers that create and delete objects and act on one object: agent
// commands, dashboard element scripts, text expansion, maintenance,
// management state, decommissioning, Wake-on-LAN and screenshots.
#pragma once

#include "restapi.h"

int H_ObjectCreate(Context *context);
int H_ObjectDelete(Context *context);
int H_ObjectExecuteAgentCommand(Context *context);
int H_ObjectExecuteDashboardScript(Context *context);
int H_ObjectExpandText(Context *context);
int H_ObjectSetMaintenance(Context *context);
int H_ObjectSetManaged(Context *context);
int H_ObjectDecommission(Context *context);
int H_ObjectRecommission(Context *context);
int H_ObjectWakeUp(Context *context);
int H_ObjectTakeScreenshot(Context *context);
