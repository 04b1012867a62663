// Handlers of the chat bot registry, the cloud connector names, the
// switch-port connection history and the export of collected data.
#pragma once

#include "restapi.h"

int H_ChatBots(Context *context);
int H_ChatBotCreate(Context *context);
int H_ChatBotGet(Context *context);
int H_ChatBotUpdate(Context *context);
int H_ChatBotDelete(Context *context);
int H_ChatBotRename(Context *context);
int H_ChatBotDrivers(Context *context);

int H_CloudConnectors(Context *context);

int H_ConnectionHistory(Context *context);

int H_DataExportMetrics(Context *context);
int H_DataExportStart(Context *context);
int H_DataExportStatus(Context *context);
int H_DataExportDownload(Context *context);
