// Step 40.69 to 40.70: the service level model becomes business services.
// Node links standing in the root of business services become services;
// the others dissolve into the container that holds them. Checks stop being
// objects and become rows naming their service, node and description; the
// status history becomes periods of downtime; auto-bind rules get a second
// filter and one flags column. Whatever is still open is closed at the time
// of the upgrade, when no server watches it.
#include "major-40-services.h"
#include "../dbmgr.h"
#include "step-helpers.h"
#include <ovdbmgr.h>
#include <algorithm>
#include <ctime>
#include <functional>
#include <initializer_list>
#include <vector>

namespace
{
// The object that holds every business service.
const int32_t SERVICE_ROOT = 9;
// The status from which a service counts as down, until a change to a status below it.
const int32_t CRITICAL_STATUS = 4;

// The statement with the values bound in order, run as the given kind.
bool RunWithValues(const wchar_t *query, std::initializer_list<int64_t> values, StatementKind kind)
{
   // The lambda's copy of the list still refers to the caller's array, which lives until the
   // calling expression ends, so the binding has to happen inside this call.
   return RunBoundStatement(
       query,
       [values](db_statement_t *statement)
       {
          // Parameter numbers start at 1 and follow the order of the list: {to, from} puts to at
          // the first question mark and from at the second.
          int position = 1;
          for (int64_t value : values)
             DBBind(statement, position++, DB_SQLTYPE_BIGINT, value);
       },
       kind);
}

// An identifier as the signed integer its column holds.
int64_t Stored(uint32_t id)
{
   // Identifiers above 2147483647 turn negative: 3000000000 becomes -1294967296. A signed column
   // compared with the unsigned value would not match.
   return static_cast<int32_t>(id);
}

// The rows that describe one object outside its class table. A failed
// delete stops here unless -X is set; a failed drop of the object's GPS
// history stops here even then.
bool DeleteObjectRecords(uint32_t id)
{
   // Each statement takes the identifier as its one parameter. The last one names
   // slm_service_history, so the list has to run before ConvertStatusHistory drops that table.
   static const wchar_t *const deletes[] = {L"DELETE FROM acl WHERE object_id=?",
                                            L"DELETE FROM object_properties WHERE object_id=?",
                                            L"DELETE FROM object_custom_attributes WHERE object_id=?",
                                            L"DELETE FROM object_urls WHERE object_id=?",
                                            L"DELETE FROM responsible_users WHERE object_id=?",
                                            L"DELETE FROM slm_service_history WHERE service_id=?"};
   for (const wchar_t *query : deletes)
   {
      if (!RunWithValues(query, {Stored(id)}, StatementKind::Guarded))
         return false;
   }
   // The table name carries the unsigned form of the identifier, unlike the rows above: object
   // 3000000000 has gps_history_3000000000 but rows under -1294967296.
   String gpsHistory = String::format(L"gps_history_%u", id);
   // Any answer but 1 counts as no table: nothing is dropped and the object is reported as done.
   if (DBIsTableExist(g_dbHandle, gpsHistory.cstr()) != 1)
      return true;
   return DBQuery(g_dbHandle, String::format(L"DROP TABLE %ls", gpsHistory.cstr()).cstr());
}

// Hands the deletes and the drop for one object to RunUnderSavepoint as a single piece of work.
bool DeleteObjectRecordsForStep(uint32_t id)
{
   return RunUnderSavepoint([id] { return DeleteObjectRecords(id); });
}

// The settings come first, then the values 1 to 4 with their labels for the two thresholds. The
// default of both thresholds, 1, is among the listed values. In the batch a line feed separates
// the statements, so a further insert needs one too.
bool AddServiceSettings()
{
   return CreateStepVariables({{L"BusinessServices.Check.Threshold.DataCollection", L"1", 'C', L"", false,
                                L"Default threshold for business service DCI checks"},
                               {L"BusinessServices.Check.Threshold.Objects", L"1", 'C', L"", false,
                                L"Default threshold for business service objects checks"},
                               {L"BusinessServices.History.RetentionTime", L"90", 'I', L"days", false,
                                L"Retention time for business service historical data"}}) &&
          RunStepBatch(L"INSERT INTO config_values (var_name,var_value,var_description) VALUES "
                       L"('BusinessServices.Check.Threshold.DataCollection','1','Warning')\n"
                       L"INSERT INTO config_values (var_name,var_value,var_description) VALUES "
                       L"('BusinessServices.Check.Threshold.DataCollection','2','Minor')\n"
                       L"INSERT INTO config_values (var_name,var_value,var_description) VALUES "
                       L"('BusinessServices.Check.Threshold.DataCollection','3','Major')\n"
                       L"INSERT INTO config_values (var_name,var_value,var_description) VALUES "
                       L"('BusinessServices.Check.Threshold.DataCollection','4','Critical')\n"
                       L"INSERT INTO config_values (var_name,var_value,var_description) VALUES "
                       L"('BusinessServices.Check.Threshold.Objects','1','Warning')\n"
                       L"INSERT INTO config_values (var_name,var_value,var_description) VALUES "
                       L"('BusinessServices.Check.Threshold.Objects','2','Minor')\n"
                       L"INSERT INTO config_values (var_name,var_value,var_description) VALUES "
                       L"('BusinessServices.Check.Threshold.Objects','3','Major')\n"
                       L"INSERT INTO config_values (var_name,var_value,var_description) VALUES "
                       L"('BusinessServices.Check.Threshold.Objects','4','Critical')\n");
}

// The columns must hold no null by now, so each caller fills them with 0 in the batch before. The
// list is worked through in order and stops at the first column that fails.
bool SetNotNull(const wchar_t *table, std::initializer_list<const wchar_t *> columns)
{
   return std::all_of(columns.begin(), columns.end(), [table](const wchar_t *column) { return SetStepNotNull(table, column); });
}

// Callers come here only after their last use of the columns: is_template after the template rows
// are deleted, bind_flag and unbind_flag after the flags are computed from them.
bool DropColumns(const wchar_t *table, std::initializer_list<const wchar_t *> columns)
{
   return std::all_of(columns.begin(), columns.end(), [table](const wchar_t *column) { return DropStepColumn(table, column); });
}

// The new columns start out nullable because existing rows have no value for them; three are
// filled with 0 and then made NOT NULL, while instance may stay null. service_id must become id
// here, as MakeRootNodeLinksServices inserts under the new name.
bool ExtendServicesAndPrototypes()
{
   return RunStepBatch(L"ALTER TABLE business_services ADD prototype_id integer\n"
                       L"ALTER TABLE business_services ADD instance varchar(1023)\n"
                       L"ALTER TABLE business_services ADD object_status_threshold integer\n"
                       L"ALTER TABLE business_services ADD dci_status_threshold integer\n"
                       L"UPDATE business_services SET prototype_id=0,object_status_threshold=0,dci_status_threshold=0\n") &&
          RenameStepColumn(L"business_services", L"service_id", L"id") &&
          SetNotNull(L"business_services", {L"prototype_id", L"object_status_threshold", L"dci_status_threshold"}) &&
          CreateStepTable(L"CREATE TABLE business_service_prototypes (   id integer not null,   instance_method integer not null,   "
                          L"instance_source integer not null,   instance_data varchar(1023),   instance_filter $SQL:TEXT,   "
                          L"object_status_threshold integer not null,   dci_status_threshold integer not null,   PRIMARY KEY(id))");
}

// The zeros are placeholders: ConvertNodeLinks later sets related_object and AssignCheck sets
// service_id, while related_dci and status_threshold stay 0 to the end of the step.
bool ReshapeChecks()
{
   // Names and memberships of templates go first, because both subqueries find them through
   // slm_checks. With the check rows deleted before them, they would match nothing and leave
   // orphans behind.
   return RunStepQuery(L"DELETE FROM object_properties WHERE object_id IN (SELECT id FROM slm_checks WHERE is_template=1)") &&
          RunStepQuery(L"DELETE FROM container_members WHERE object_id IN (SELECT id FROM slm_checks WHERE is_template=1)") &&
          RunStepQuery(L"DELETE FROM slm_checks WHERE is_template=1") &&
          RunStepBatch(L"ALTER TABLE slm_checks ADD service_id integer\n"
                       L"ALTER TABLE slm_checks ADD related_object integer\n"
                       L"ALTER TABLE slm_checks ADD related_dci integer\n"
                       L"ALTER TABLE slm_checks ADD status_threshold integer\n"
                       L"ALTER TABLE slm_checks ADD description varchar(1023)\n"
                       L"UPDATE slm_checks SET service_id=0,related_object=0,related_dci=0,status_threshold=0\n") &&
          SetNotNull(L"slm_checks", {L"service_id", L"related_object", L"related_dci", L"status_threshold"}) &&
          DropColumns(L"slm_checks", {L"reason", L"is_template", L"template_id", L"threshold_id"});
}

// A node link in the root keeps its identifier as a service; the list
// holds those converted, also where the insert failed under -X.
bool MakeRootNodeLinksServices(std::vector<uint32_t> *converted)
{
   // The join keeps only those members of the root that are node links. A link that stands in the
   // root and in another container as well is selected too.
   String query = String::format(L"SELECT cm.object_id FROM container_members cm INNER JOIN node_links nl ON nl.nodelink_id=cm.object_id "
                                 L"WHERE cm.container_id=%d",
                                 SERVICE_ROOT);
   return ForEachRow(query.cstr(),
                     [converted](db_result_t *rows, int row)
                     {
                        uint32_t nodeLink = DBGetFieldUInt32(rows, row, 0);
                        if (!RunWithValues(L"INSERT INTO business_services (id,prototype_id,instance,object_status_threshold,"
                                           L"dci_status_threshold) VALUES (?,0,'',0,0)",
                                           {Stored(nodeLink)}, StatementKind::Checked))
                           return false;
                        // ConvertNodeLinks dissolves whatever is not in this list, so a link
                        // missing here would lose its object rows although it has become a
                        // service.
                        converted->push_back(nodeLink);
                        return true;
                     });
}

// The first container that holds the object, 0 when none does or when the read failed under -X.
bool ReadParent(uint32_t id, uint32_t *parent)
{
   *parent = 0;
   db_statement_t *select = PrepareForStep(L"SELECT container_id FROM container_members WHERE object_id=?", false);
   // *parent is already 0 here, so the caller has a defined value even when the statement can't be
   // prepared and -X lets the step go on.
   if (select == nullptr)
      return g_ignoreErrors;
   DBBind(select, 1, DB_SQLTYPE_INTEGER, Stored(id));
   db_result_t *rows = nullptr;
   // Under -X a failed select can leave rows null while goesOn is true, so the two are tested
   // separately below.
   bool goesOn = RunUnderSavepoint([select, &rows] { return (rows = DBSelectPrepared(select)) != nullptr; }, StatementKind::Checked);
   // Only row 0 counts. The query sets no order, so for an object in several containers the
   // database decides which one that is.
   if ((rows != nullptr) && (DBGetNumRows(rows) > 0))
      *parent = DBGetFieldUInt32(rows, 0, 0);
   if (rows != nullptr)
      DBFreeResult(rows);
   DBFreeStatement(select);
   return goesOn;
}

// Members, history and tickets of the node link move to its parent, and the node link is gone.
bool DissolveNodeLink(uint32_t nodeLink)
{
   uint32_t parent;
   // The parent is read before anything changes, as the membership row that names it is deleted
   // below.
   if (!ReadParent(nodeLink, &parent))
      return false;
   const int64_t from = Stored(nodeLink), to = Stored(parent);
   // Example: link 500 stands in container 100 and holds checks 601 and 602. The pairs (100,500),
   // (500,601), (500,602) become (100,500), (100,601), (100,602); then the delete by object_id
   // removes (100,500). The history has to move before DeleteObjectRecordsForStep, which deletes
   // what is still filed under the link.
   return RunWithValues(L"UPDATE container_members SET container_id=? WHERE container_id=?", {to, from}, StatementKind::Checked) &&
          RunWithValues(L"UPDATE slm_service_history SET service_id=? WHERE service_id=?", {to, from}, StatementKind::Checked) &&
          RunWithValues(L"UPDATE slm_tickets SET service_id=? WHERE service_id=?", {to, from}, StatementKind::Checked) &&
          RunWithValues(L"DELETE FROM container_members WHERE object_id=?", {from}, StatementKind::Checked) &&
          RunWithValues(L"DELETE FROM object_containers WHERE id=?", {from}, StatementKind::Checked) &&
          DeleteObjectRecordsForStep(nodeLink);
}

// Every check in a node link gets its node as related object.
bool ConvertNodeLinks(const std::vector<uint32_t> &converted)
{
   return ForEachRow(L"SELECT nodelink_id,node_id FROM node_links",
                     [&converted](db_result_t *rows, int row)
                     {
                        uint32_t nodeLink = DBGetFieldUInt32(rows, row, 0);
                        uint32_t node = DBGetFieldUInt32(rows, row, 1);
                        // The checks are found by their membership in the link, so the node is
                        // written before DissolveNodeLink moves them. Among the other members of
                        // the parent they could no longer be told apart.
                        if (!RunWithValues(L"UPDATE slm_checks SET related_object=? WHERE id IN (SELECT object_id FROM container_members "
                                           L"WHERE container_id=?)",
                                           {Stored(node), Stored(nodeLink)}, StatementKind::Checked))
                           return false;
                        // A link in the root stays as the container of its checks, and AssignCheck
                        // later finds it there as their service.
                        bool inRoot = std::find(converted.begin(), converted.end(), nodeLink) != converted.end();
                        return inRoot || DissolveNodeLink(nodeLink);
                     });
}

bool ExtendTickets()
{
   // Existing tickets get 0 in both original columns. check_description stays null until
   // AssignCheck fills it, and the column must exist before AssignChecksToServices prepares the
   // update that names it.
   return RunStepBatch(L"ALTER TABLE slm_tickets ADD check_description varchar(1023)\n"
                       L"ALTER TABLE slm_tickets ADD original_ticket_id integer\n"
                       L"ALTER TABLE slm_tickets ADD original_service_id integer\n"
                       L"UPDATE slm_tickets SET original_ticket_id=0,original_service_id=0\n") &&
          SetNotNull(L"slm_tickets", {L"original_ticket_id", L"original_service_id"});
}

// Runs the statement with the values bound to it at that moment. It neither binds nor frees, so
// one prepared statement serves a whole loop and stays with the caller.
bool ExecuteChecked(db_statement_t *statement)
{
   return RunUnderSavepoint([statement] { return SQLExecute(statement); }, StatementKind::Checked);
}

// A check held by several containers takes the lowest, one held by none
// takes 0; its name becomes its description and that of its tickets.
bool AssignCheck(db_statement_t *describeCheck, db_statement_t *describeTickets, uint32_t check, const wchar_t *name)
{
   // The subquery reads the memberships that the next statement deletes, so the two can't change
   // places. Example: a check held by 120 and 340 gets service_id 120, then both memberships go.
   // Those of dissolved links already name the parent by now.
   if (!RunWithValues(L"UPDATE slm_checks SET service_id=(SELECT COALESCE(MIN(container_id),0) FROM container_members WHERE "
                      L"object_id=?) WHERE id=?",
                      {Stored(check), Stored(check)}, StatementKind::Checked) ||
       !RunWithValues(L"DELETE FROM container_members WHERE object_id=?", {Stored(check)}, StatementKind::Checked))
      return false;
   // The name is needed until both statements have run; AssignChecks frees it after this call
   // returns.
   DBBind(describeCheck, 1, DB_SQLTYPE_VARCHAR, name, DB_BIND_STATIC);
   DBBind(describeCheck, 2, DB_SQLTYPE_INTEGER, Stored(check));
   if (!ExecuteChecked(describeCheck))
      return false;
   // Tickets are matched by check_id, so one name may go to several tickets or to none.
   DBBind(describeTickets, 1, DB_SQLTYPE_VARCHAR, name, DB_BIND_STATIC);
   DBBind(describeTickets, 2, DB_SQLTYPE_INTEGER, Stored(check));
   return ExecuteChecked(describeTickets);
}

bool AssignChecks(db_result_t *rows, db_statement_t *describeCheck, db_statement_t *describeTickets)
{
   bool goesOn = true;
   int count = DBGetNumRows(rows);
   for (int row = 0; goesOn && (row < count); row++)
   {
      // Without a buffer to fill, DBGetField returns the name in memory of its own, released below
      // for each row, also when the check failed.
      wchar_t *name = DBGetField(rows, row, 1, nullptr, 0);
      goesOn = AssignCheck(describeCheck, describeTickets, DBGetFieldUInt32(rows, row, 0), name);
      MemFree(name);
   }
   return goesOn;
}

bool AssignChecksToServices()
{
   db_result_t *rows;
   // rows can be null although the read returned true, namely when it failed under -X. The join
   // leaves out checks without a row in object_properties, which keep service_id 0.
   if (!ReadForStep(L"SELECT id,name FROM object_properties op INNER JOIN slm_checks sc ON sc.id=op.object_id", &rows))
      return false;
   db_statement_t *describeCheck = PrepareForStep(L"UPDATE slm_checks SET description=? WHERE id=?", true);
   db_statement_t *describeTickets = PrepareForStep(L"UPDATE slm_tickets SET check_description=? WHERE check_id=?", true);
   // This is the result when nothing can be assigned: false if a statement is missing, unless -X
   // is set, and true if only the rows are. The loop below needs all three and replaces it with
   // its own outcome.
   bool goesOn = ((describeCheck != nullptr) && (describeTickets != nullptr)) || g_ignoreErrors;
   if ((rows != nullptr) && (describeCheck != nullptr) && (describeTickets != nullptr))
      goesOn = AssignChecks(rows, describeCheck, describeTickets);
   if (describeCheck != nullptr)
      DBFreeStatement(describeCheck);
   if (describeTickets != nullptr)
      DBFreeStatement(describeTickets);
   if (rows != nullptr)
      DBFreeResult(rows);
   return goesOn;
}

bool RemoveCheckObjects()
{
   // Has to follow AssignChecksToServices, which takes the names from the object_properties rows
   // deleted here. The rows of slm_checks themselves stay.
   return ForEachRow(L"SELECT id FROM slm_checks",
                     [](db_result_t *rows, int row) { return DeleteObjectRecordsForStep(DBGetFieldUInt32(rows, row, 0)); });
}

struct DowntimePeriod
{
   // Becomes the primary key of business_service_downtime, so it must be unique across all
   // services.
   int32_t recordId;
   uint32_t service;
   int32_t from;
   int32_t to; // 0 while open
};

// The history in order of service and time: a period opens with a change
// to the critical status and closes with the next change below it. The
// record number is one above that of the row that ends the period, or one
// above the last row for the period still open at its end.
std::vector<DowntimePeriod> DowntimePeriodsOf(db_result_t *history)
{
   std::vector<DowntimePeriod> periods;
   int count = DBGetNumRows(history);
   if (count == 0)
      return periods;
   // Example with rows (service, time, status): (7,100,4), (7,150,4), (7,200,0), (8,120,4). The
   // first opens a period, the second changes nothing, the third closes it as {3,7,100,200}. The
   // fourth opens one for service 8 that stays open and becomes {5,8,120,0}. Record numbers may
   // have gaps.
   uint32_t service = DBGetFieldUInt32(history, 0, 0);
   // 0 also marks that no period is open, so a change time of 0 can't open one.
   int32_t openSince = 0;
   for (int row = 0; row < count; row++)
   {
      uint32_t rowService = DBGetFieldUInt32(history, row, 0);
      int32_t changed = DBGetFieldInt32(history, row, 1);
      int32_t status = DBGetFieldInt32(history, row, 2);
      if (rowService != service)
      {
         // After this push openSince is 0 again, so the same row can open a period but not close
         // one, and row + 1 is used only once.
         if (openSince != 0)
            periods.push_back({row + 1, service, openSince, 0});
         openSince = 0;
         service = rowService;
      }
      if (openSince == 0)
      {
         // Only the exact value opens a period. A higher status opens none, yet it doesn't end one
         // either, as the closing branch asks for a status below 4.
         if (status == CRITICAL_STATUS)
            openSince = changed;
      }
      else if (status < CRITICAL_STATUS)
      {
         periods.push_back({row + 1, service, openSince, changed});
         openSince = 0;
      }
   }
   // The last service has no successor whose first row would end its period. count + 1 lies above
   // the numbers used in the loop, which reach count at most.
   if (openSince != 0)
      periods.push_back({count + 1, service, openSince, 0});
   return periods;
}

bool WriteDowntimePeriods(db_result_t *history)
{
   db_statement_t *insert =
       PrepareForStep(L"INSERT INTO business_service_downtime (record_id,service_id,from_timestamp,to_timestamp) VALUES (?,?,?,?)", true);
   if (insert == nullptr)
      return g_ignoreErrors;
   bool goesOn = true;
   // The returned vector lives as long as the loop, so the references into it hold. An empty
   // history means no inserts and success.
   for (const DowntimePeriod &period : DowntimePeriodsOf(history))
   {
      DBBind(insert, 1, DB_SQLTYPE_INTEGER, period.recordId);
      DBBind(insert, 2, DB_SQLTYPE_INTEGER, Stored(period.service));
      DBBind(insert, 3, DB_SQLTYPE_INTEGER, period.from);
      DBBind(insert, 4, DB_SQLTYPE_INTEGER, period.to);
      goesOn = ExecuteChecked(insert);
      // Leaves the loop instead of returning, so that the statement is still freed.
      if (!goesOn)
         break;
   }
   DBFreeStatement(insert);
   return goesOn;
}

bool ConvertStatusHistory()
{
   db_result_t *history;
   // The root's own history goes first, so no downtime is written for it. The select's order by
   // service, then time, is what DowntimePeriodsOf relies on to see each service in one run.
   if (!RunStepQuery(String::format(L"DELETE FROM slm_service_history WHERE service_id=%d", SERVICE_ROOT).cstr()) ||
       !CreateStepTable(L"CREATE TABLE business_service_downtime (   record_id integer not null,   service_id integer not null,   "
                        L"from_timestamp integer not null,   to_timestamp integer not null,PRIMARY KEY(record_id))") ||
       !ReadForStep(L"SELECT service_id,change_timestamp,new_status FROM slm_service_history ORDER BY service_id, change_timestamp",
                    &history))
      return false;
   bool goesOn = (history == nullptr) || WriteDowntimePeriods(history);
   if (history != nullptr)
      DBFreeResult(history);
   // The result set is freed before its table is dropped, and the table stays if writing the
   // periods returned false.
   return goesOn && RunStepQuery(L"DROP TABLE slm_service_history");
}

bool ConvertAutoBindFlags()
{
   return RunStepBatch(L"ALTER TABLE auto_bind_target ADD bind_filter_2 $SQL:TEXT\n"
                       L"ALTER TABLE auto_bind_target ADD flags integer\n") &&
          RenameStepColumn(L"auto_bind_target", L"bind_filter", L"bind_filter_1") &&
          UpdateEachRow(L"SELECT object_id,bind_flag,unbind_flag FROM auto_bind_target",
                        L"UPDATE auto_bind_target SET flags=? WHERE object_id=?", StatementKind::Checked,
                        [](db_statement_t *update, db_result_t *rows, int row)
                        {
                           // Binding sets bit 1 and unbinding bit 2, where any value other than 0
                           // counts as set: both give 3, unbinding alone gives 2, neither gives 0.
                           int32_t flags = ((DBGetFieldInt32(rows, row, 1) != 0) ? 1 : 0) | ((DBGetFieldInt32(rows, row, 2) != 0) ? 2 : 0);
                           DBBind(update, 1, DB_SQLTYPE_INTEGER, flags);
                           DBBind(update, 2, DB_SQLTYPE_INTEGER, Stored(DBGetFieldUInt32(rows, row, 0)));
                           return true;
                        }) &&
          DropColumns(L"auto_bind_target", {L"bind_flag", L"unbind_flag"});
}

// Nothing watched the services while the server was down for the upgrade,
// so every open ticket and period ends at one time.
bool CloseOpenTicketsAndDowntime()
{
   const int64_t now = static_cast<uint32_t>(time(nullptr));
   // 0 marks an open ticket or period. The updates use the new table names and so must follow the
   // renames; with every ticket closed, no check may keep a current one.
   return RunWithValues(L"UPDATE business_service_tickets SET close_timestamp=? WHERE close_timestamp=0", {now}, StatementKind::Guarded) &&
          RunStepQuery(L"UPDATE business_service_checks SET current_ticket=0") &&
          RunWithValues(L"UPDATE business_service_downtime SET to_timestamp=? WHERE to_timestamp=0", {now}, StatementKind::Guarded);
}
} // namespace

bool UpgradeFrom40_69To40_70()
{
   std::vector<uint32_t> converted;
   // The chain stops at the first part that returns false, and minor 70 is recorded only after all
   // of them. node_links is dropped once both methods that read it are done, and the two renames
   // come late because the parts before them still use the slm_ names.
   return AddServiceSettings() && ExtendServicesAndPrototypes() && ReshapeChecks() && MakeRootNodeLinksServices(&converted) &&
          ConvertNodeLinks(converted) && ExtendTickets() && AssignChecksToServices() && RemoveCheckObjects() &&
          RunStepQuery(L"DROP TABLE node_links") && RunStepQuery(L"UPDATE object_containers SET object_class=28 where object_class=29") &&
          ConvertStatusHistory() && ConvertAutoBindFlags() &&
          RunUnderSavepoint([] { return DBRenameTable(g_dbHandle, L"slm_checks", L"business_service_checks"); }) &&
          RunUnderSavepoint([] { return DBRenameTable(g_dbHandle, L"slm_tickets", L"business_service_tickets"); }) &&
          CloseOpenTicketsAndDowntime() && RecordStepMinor(70);
}
