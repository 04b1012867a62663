// The server as web clients see it, and its logs: server information and
// the caller's own status, the XML definitions of the log parsers, and the
// log definitions with filtered, paged queries of their records.
#pragma once

#include "restapi.h"

int H_ServerInfo(Context *context);
int H_Status(Context *context);

int H_LogParserGet(Context *context);
int H_LogParserUpdate(Context *context);

int H_Logs(Context *context);
int H_LogDetails(Context *context);
int H_LogQuery(Context *context);
int H_LogQuerySql(Context *context);
int H_LogRecordDetails(Context *context);
