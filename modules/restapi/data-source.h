// The data source of a dashboard tool: flat tables of alarms, summary
// tables, object queries and object status for its panels, and the choice
// lists of its query editor. Only object rights are tested; every handler
// only reads.
#pragma once

#include "restapi.h"

#include <ovcore-objects-netobj.h>

// The object's name, followed by " (alias)" when its alias is not blank.
String FormatObjectDisplayName(const NetObj &object);

// Rows of alarms and of object status.
int H_GrafanaGetAlarms(Context *context);
int H_GrafanaGetObjectsStatus(Context *context);

// Summary tables and stored object queries run for a panel.
int H_GrafanaGetSummaryTable(Context *context);
int H_GrafanaGetObjectQuery(Context *context);

// The query editor's choice lists.
int H_GrafanaObjectDciList(Context *context);
int H_GrafanaObjectList(Context *context);
int H_GrafanaSummaryTableList(Context *context);
int H_GrafanaQueryList(Context *context);
