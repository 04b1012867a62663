// The routes of AI operators: the operators themselves, their standing
// checks and instruction history, and the observations they record with
// their review state; and the read of the observation table, whose text
// differs by database dialect.
#pragma once

#include "restapi.h"

#include <ovstring.h>

#include <cstdint>
#include <ctime>

struct db_statement_t;

int H_AIOperatorList(Context *context);
int H_AIOperatorCreate(Context *context);
int H_AIOperatorDetails(Context *context);
int H_AIOperatorUpdate(Context *context);
int H_AIOperatorDelete(Context *context);
int H_AIOperatorResetMemento(Context *context);
int H_AIOperatorInstructionsHistory(Context *context);

int H_AIOperatorCheckList(Context *context);
int H_AIOperatorCheckCreate(Context *context);
int H_AIOperatorCheckDetails(Context *context);
int H_AIOperatorCheckUpdate(Context *context);
int H_AIOperatorCheckDelete(Context *context);

int H_AIObservationList(Context *context);
int H_AIObservationSetState(Context *context);

// What a list of observations is narrowed to; 0 (or no state) leaves a
// filter out.
struct AIObservationFilter
{
   uint32_t instanceId = 0;
   uint32_t objectId = 0;
   char state = 0; // '0' new, '1' acknowledged, '2' dismissed
   time_t since = 0;
};

// The select of the observations the filter lets through, newest first, in
// the dialect's text; the filter's values are parameters, bound in the
// order of the conditions by BindAIObservationFilter.
String AIObservationQuery(int syntax, const AIObservationFilter &filter);
void BindAIObservationFilter(db_statement_t *statement, const AIObservationFilter &filter);
