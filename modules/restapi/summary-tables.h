// The DCI summary table routes: stored report definitions listed, read,
// created, changed and deleted by those who manage them, and run, stored
// or ad hoc, over the targets below an object.
#pragma once

#include "restapi.h"

int H_SummaryTableList(Context *context);
int H_SummaryTableDetails(Context *context);
int H_SummaryTableCreate(Context *context);
int H_SummaryTableUpdate(Context *context);
int H_SummaryTableDelete(Context *context);
int H_QuerySummaryTable(Context *context);
int H_QueryAdHocSummaryTable(Context *context);
