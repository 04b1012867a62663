// DCI summary tables: stored report definitions (with an access list each)
// and ad hoc ones, and the query that runs a definition over the targets
// below an object, one result row per target or per item instance.
//
// Thread-safety: a definition belongs to the operation that loaded or built
// it; the functions below may run on any thread, the database and the
// client notifications being the only shared state.
#pragma once

#include "ovcore-datacoll-item-codes.h"
#include "ovcore-security-system-rights.h"

#include <ovarray.h>
#include <ovcp-notify-codes.h>
#include <ovstring.h>
#include <ovuuid.h>

#include <memory>
#include <utility>
#include <vector>

class ConfigEntry;
class DataCollectionTarget;
class DCItem;
class ImportContext;
class OVCPMessage;
class OVSL_VM;
class StringSet;
class Table;
struct db_handle_t;
struct db_result_t;
typedef struct json_t json_t;

// clang-format off
#define SUMMARY_TABLE_MULTI_INSTANCE   0x0001u
#define SUMMARY_TABLE_TABLE_DCI_SOURCE 0x0002u

#define COLUMN_DEFINITION_REGEXP_MATCH 0x0001u
#define COLUMN_DEFINITION_MULTIVALUED  0x0002u
#define COLUMN_DEFINITION_BY_DESCRIPTION 0x0004u
// clang-format on

class SummaryTableColumn
{
 public:
   SummaryTableColumn(const wchar_t *name, const wchar_t *dciName, uint32_t flags, const wchar_t *separator);
   // One stored column definition: name, DCI name, flags and separator joined
   // by "^#^"; shorter forms are completed with flags 0 and ";".
   explicit SummaryTableColumn(const wchar_t *definition);

   const String &getName() const { return m_name; }
   const String &getDciName() const { return m_dciName; }
   uint32_t getFlags() const { return m_flags; }
   const String &getSeparator() const { return m_separator; }

   // Whether the item's name (or description, by the column's flags) fits.
   bool matches(const DCItem &item) const;

 private:
   String m_name;
   String m_dciName;
   uint32_t m_flags;
   String m_separator;
};

class SummaryTable
{
 public:
   // Ad hoc definitions, never stored.
   explicit SummaryTable(const OVCPMessage &msg);
   explicit SummaryTable(json_t *json);
   ~SummaryTable();

   // The stored definition (the caller owns it); null when there is none
   // (RCC_INVALID_SUMMARY_TABLE_ID) or the database fails (RCC_DB_FAILURE).
   static SummaryTable *loadFromDB(uint32_t id, uint32_t *rcc);

   uint32_t getId() const { return m_id; }
   const uuid &getGuid() const { return m_guid; }
   const String &getTitle() const { return m_title; }
   const String &getMenuPath() const { return m_menuPath; }
   uint32_t getFlags() const { return m_flags; }
   const String &getNodeFilter() const { return m_nodeFilterSource; }
   const String &getTableDciName() const { return m_tableDciName; }
   AggregationFunction getAggregationFunction() const { return m_aggregationFunction; }
   time_t getPeriodStart() const { return m_periodStart; }
   time_t getPeriodEnd() const { return m_periodEnd; }
   int getNumColumns() const { return m_columns.size(); }
   const SummaryTableColumn *getColumn(int index) const { return m_columns.get(index); }

   // True when the target passes the node filter (or there is none, or it
   // fails to run).
   bool filter(const std::shared_ptr<DataCollectionTarget> &target);
   // The caller owns the table.
   Table *createEmptyResultTable() const;

   // Appends the configuration export record.
   void createExportRecord(json_t *array) const;
   // Adds the library scripts the node filter uses.
   void getScriptDependencies(StringSet *dependencies) const;

 private:
   SummaryTable(uint32_t id, db_result_t *result);
   void parseColumns(const wchar_t *text);
   void compileNodeFilter();

   uint32_t m_id = 0;
   uuid m_guid;
   String m_title;
   String m_menuPath;
   uint32_t m_flags = 0;
   ObjectArray<SummaryTableColumn> m_columns{8, 8, Ownership::True};
   String m_nodeFilterSource;
   OVSL_VM *m_nodeFilter = nullptr;
   AggregationFunction m_aggregationFunction = AggregationFunction::NONE;
   time_t m_periodStart = 0;
   time_t m_periodEnd = 0;
   String m_tableDciName;
};

bool CheckSummaryTableAccess(uint32_t tableId, uint32_t userId);

// Create (id 0 or unknown) or update; acl null leaves an existing table's
// list as it is and gives a new one Everyone. The ID lands in *newId.
uint32_t ModifySummaryTable(const OVCPMessage &msg, uint32_t *newId);
uint32_t ModifySummaryTable(uint32_t id, const wchar_t *menuPath, const wchar_t *title, const wchar_t *nodeFilter, uint32_t flags,
                            const wchar_t *columns, const wchar_t *tableDciName, const IntegerArray<uint32_t> *acl, uint32_t *newId);
// Change only: RCC_INVALID_SUMMARY_TABLE_ID when no table has the id, read
// in the same transaction as the write.
uint32_t UpdateSummaryTable(uint32_t id, const wchar_t *menuPath, const wchar_t *title, const wchar_t *nodeFilter, uint32_t flags,
                            const wchar_t *columns, const wchar_t *tableDciName, const IntegerArray<uint32_t> *acl);
uint32_t DeleteSummaryTable(uint32_t id);

// The tables the user may use (all of them with the manage right): RCC_DB_FAILURE
// when a query fails.
uint32_t GetSummaryTables(OVCPMessage *msg, uint32_t userId);
// The same as a JSON array the caller owns; null when a query fails.
json_t *GetSummaryTablesIntoJSON(uint32_t userId);
// The stored table with its access list (the caller owns it); null with
// the load's code.
json_t *GetSummaryTableDetails(uint32_t id, uint32_t *rcc);

// Both forms log to the import's log and return false on failure; the
// configuration form converts an old-syntax filter unless told it is new.
bool ImportSummaryTable(ConfigEntry *data, bool overwrite, ImportContext *context, bool scriptsInNewSyntax);
bool ImportSummaryTable(json_t *data, bool overwrite, ImportContext *context);
// Appends the stored table's export record; false when it cannot be loaded.
bool ExportSummaryTable(uint32_t id, json_t *array);
// False when the stored table cannot be loaded.
bool GetSummaryTableScriptDependencies(uint32_t id, StringSet *dependencies);

bool LoadSummaryTableACL(uint32_t tableId, IntegerArray<uint32_t> *userIds);
bool SaveSummaryTableACL(db_handle_t *hdb, uint32_t tableId, const IntegerArray<uint32_t> &userIds);
bool SetDefaultSummaryTableACL(db_handle_t *hdb, uint32_t tableId);
// Every (table ID, user ID) pair; the number of pairs, or -1 on failure.
int LoadAllSummaryTableACLs(db_handle_t *hdb, std::vector<std::pair<uint32_t, uint32_t>> *entries);

// Runs the stored definition tableId, or adHoc when given (it stays the
// caller's), over the targets below baseObjectId. The caller owns the
// result; null with the reason in *rcc.
Table *QuerySummaryTable(uint32_t tableId, SummaryTable *adHoc, uint32_t baseObjectId, uint32_t userId, uint32_t *rcc);
