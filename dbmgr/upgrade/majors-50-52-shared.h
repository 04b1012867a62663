// Work that majors 50 to 52 share: steps of one major repeat work of an
// older one (back-ports), so one routine serves every copy.
#pragma once

#include "shared-routines.h"
#include "step-helpers.h"

// Scheduled task identifiers become 64-bit, keyed again.
bool WidenScheduledTaskIds();
// Rule actions numbered 1 to N in the dialect's own way and keyed by
// (record_id, rule_id); false on a dialect without a numbering statement.
bool KeyRuleActionsByRecordNumber();
// Network map links whose style element was written several times keep one,
// holding what the last one held.
bool CollapseRepeatedLinkStyles();
// The position where the content of the first style element starts and the
// number of characters to remove from there, or false when the text holds
// no repeated style element.
bool FindRepeatedLinkStyles(const wchar_t *text, size_t *start, size_t *count);

// The routing table settings under their new names, and the variable for
// the largest routing table retrieved.
bool RenameRoutingTableSettings();

// Variables that steps of two majors create alike.
extern const StepConfigVariable CLIENT_INACTIVITY_TIMEOUT;
extern const StepConfigVariable REPORTING_JDBC_PROPERTIES;
extern const StepConfigVariable ALWAYS_CHECK_SNMP;
extern const StepConfigVariable SCHEDULER_REQUIRE_CONNECTIVITY;
extern const StepConfigVariable CLIENT_WELCOME_PAGE;
// Major 52's copy ends its description with a full stop.
extern const StepConfigVariable CLIENT_MIN_VERSION_WITHOUT_STOP;
