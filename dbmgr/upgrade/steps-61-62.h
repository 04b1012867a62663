// Work that steps of majors 61 and 62 share: statements with bound values,
// alarm rules, new GUIDs per row, the timestamp index of per-object data
// tables and the two-factor enforcement variables. Each runs under the
// statement guard (dbmgr.h).
#pragma once

#include "step-helpers.h"
#include <ovdb.h>
#include <ovstring.h>
#include <functional>
#include <initializer_list>

// A value bound to a prepared statement: a text (kept by the caller) or a 32-bit integer.
struct StepValue
{
   StepValue(const wchar_t *value) : text(value) {}
   StepValue(int32_t value) : number(value) {}
   const wchar_t *text = nullptr;
   int32_t number = 0;
};
// Prepares the statement, binds the values in order and runs it. A statement
// that cannot be prepared fails the step unless -X is set.
bool RunStepBoundQuery(const wchar_t *query, std::initializer_list<StepValue> values);

// An event processing rule with flags 7944 that raises or ends the alarm
// "%m" on one event; an expired alarm gives event 43.
struct StepAlarmRule
{
   const wchar_t *guid;
   const wchar_t *comments;
   int32_t severity;
   const wchar_t *alarmKey;
   const wchar_t *filterScript;
   int32_t eventCode;
};
// Under the next free rule id.
bool CreateStepAlarmRule(const StepAlarmRule &rule);

// Runs the select, then for each row the update, whose first parameter is
// a new GUID and whose others bindKey fills from the row. A failed select
// stops the step unless -X is set.
bool SetNewGuidPerRow(const wchar_t *select, const wchar_t *update, const RowBinder &bindKey);

// On MySQL, PostgreSQL and Microsoft SQL Server: records the index command
// for new per-object data tables and gives each existing idata table that
// lacks it the index on (idata_timestamp,item_id). Nothing elsewhere.
bool IndexDataTablesByTimestamp();

bool CreateTwoFactorEnforcementVariables();

// Inserted as it stands, with no test for an existing id or name.
bool InsertLibraryScript(int32_t id, const wchar_t *guid, const wchar_t *name, const wchar_t *code);
