// Shared state and helpers of the consistency checker's stages. A stage
// goes on only while the guard holds: nothing has set the abort flag and no
// statement has failed since the check took its lock (every failed
// statement raises the database library's failed-query counter).
#pragma once

#include "dbmgr.h"
#include <ovdbmgr.h>
#include <vector>

bool TakeCheckLock();
void ReleaseCheckLock();

void SetCheckAborted();
bool IsCheckAborted();
// Remembers the failed-query counter; the guard compares against it.
void RecordFailedQueryBaseline();
bool HasQueryFailedSinceBaseline();
// Abort flag clear and no failed statement since the baseline.
bool CheckGuard();

// A select run only while the guard holds; null when it does not or the select fails.
db_result_t *GuardedSelect(const wchar_t *query);
// The first column of the first row as a number; -1 when the select fails or has no row.
int64_t SelectCount(const wchar_t *query);

// Runs a repair statement and counts a fix when it succeeds.
bool RepairWith(const wchar_t *query);
// Counts a fix when all statements succeed; stops at the first failure.
bool RepairWithAll(std::initializer_list<String> queries);

// Identifiers joined by ", ".
String JoinIds(const std::vector<uint32_t> &ids);

// Object identifiers 1 to 7 and 9 are the built-in objects.
bool IsBuiltInObject(uint32_t id);
// The object's name, or "[id]" when it has none (64 characters).
String ObjectNameOrId(uint32_t id);

// DCI caches: the item and its owner object, from "items" or "dc_tables",
// loaded at first use. With owner 0 any owner matches.
bool IsDciExist(uint32_t item, uint32_t owner, const wchar_t *table);
void FreeDciCaches();

// Current time since 1970 in seconds and milliseconds.
int64_t CheckTimeSeconds();
int64_t CheckTimeMs();

// The stages, in the order of the stage list.
void CheckObjectClassCoverage();
void CheckOrphanObjectProperties();
void CheckDuplicateObjectIds();
void CheckDuplicateObjectGuids();
void CheckNodeSubnetBindings();
void CheckInterfaceBindings();
void CheckNetworkServiceBindings();
void CheckClusterMemberNodes();
void CheckObservationPointOwners();
void CheckContainerMembershipCycles();
void CheckDuplicateSubnets();
void CheckTemplateMapping();
void CheckObjectProperties();
void CheckContainerMembership();
void CheckPolicyRuleReferences();
void CheckEventProcessingPolicy();
void CheckNetworkMapLinks();
void CheckDciConfiguration();
void CheckDciSourceNodes();
void CheckDciTemplateBindings();
void CheckInterfacePeers();
void CheckNodePathCheckResults();
void CheckEventCodeReferences();
void CheckNotificationChannelReferences();
void CheckRawDciValues();
void CheckDciThresholds();
void CheckTableDciThresholds();
void CheckBusinessServiceCheckBindings();
void CheckBusinessServiceTicketServices();
void CheckBusinessServiceTicketChecks();
void CheckBusinessServiceTicketHierarchy();
void CheckBusinessServiceCheckStates();
void CheckBusinessServiceDowntime();
void CheckAssetLinks();
// A reference rule: a column of one table that must name an existing row of
// another, grouped into the five reference stages (M, P, O, D, R).
enum class ReferenceFix
{
   Delete,
   Reset,
   Report
};

struct ReferenceRule
{
   char group;
   const wchar_t *rowsDescription;
   const wchar_t *table;
   const wchar_t *column;
   const wchar_t *referencedTable; // a table, or a parenthesised subquery
   const wchar_t *referencedColumn;
   const wchar_t *referencedDescription;
   ReferenceFix fix;
   bool zeroSkipped;
   const wchar_t *note;
   const wchar_t *condition;
};

const ReferenceRule *GetReferenceRules(size_t *count);
// The stage of one group letter.
void CheckReferenceGroup(char group);
// The groups of the reference rule table.
void CheckMembershipReferences();
void CheckPolicyReferences();
void CheckObjectReferences();
void CheckDataCollectionReferences();
void CheckReportedReferences();
// Collected data (-d): history of one kind ("idata" or "tdata") by layout, then sample attributes.
void CheckCollectedData(const wchar_t *kind, const wchar_t *stageName);
void CheckSampleAttributes();
