// The database views through which a report reads collected data: asked
// for by the reporting server, made over the history of the objects the
// user may read, and dropped by the housekeeper a day after they were made.
#include "reporting-link.h"

#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-target.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-indexes.h"
#include "ovcore-sessions-reporting.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovdb.h>
#include <ovlog.h>
#include <ovsrvflags.h>
#include <ovstring.h>
#include <ovtime.h>

#include <atomic>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Builds a database view for one report run and later removes it. IsDataViewRequired asks the
// reporting server; PrepareDataView then collects the objects the user may read, writes a SELECT
// over their history and creates the view under a name that holds its creation time. That name is
// the only record of the view's age: DropExpiredReportDataViews lists the views, reads the time
// back from each name and drops the old ones. The naming and the parsing therefore have to change
// together.
constexpr uint32_t DATA_VIEW_QUESTION_TIMEOUT = 10000;
constexpr int64_t DATA_VIEW_LIFETIME_MS = INT64_C(86400000);
constexpr wchar_t DATA_VIEW_PREFIX[] = L"idata_view_";
// The longest name made here fits well: 11 characters of prefix, 13 digits of milliseconds, an
// underscore and up to 10 digits of counter are 35, plus the terminator.
constexpr size_t DATA_VIEW_NAME_SIZE = 64;

// Atomic because runs on different threads may name their views at the same time.
std::atomic<uint32_t> s_viewCounter{0};

struct ViewSource
{
   uint32_t objectId;
   bool hasV5Table;
};

// The targets with data collection items that the user may read, in index order.
std::vector<ViewSource> ReadableTargets(uint32_t userId)
{
   std::vector<ViewSource> sources;
   std::unique_ptr<SharedObjectArray<NetObj>> objects = g_idxObjectById.getObjects(
       [userId](NetObj *object) { return object->isDataCollectionTarget() && object->checkAccessRights(userId, ACCESS_READ); });
   for (const std::shared_ptr<NetObj> &object : *objects)
   {
      // The index filter has already checked isDataCollectionTarget, which is what makes this cast
      // valid.
      auto target = static_cast<DataCollectionTarget *>(object.get());
      // Targets without an item-type object are left out. Only the id and the table flag are
      // copied, so nothing refers to the objects after the function returns.
      if (target->getDCObjectByFilter([](DCObject *dco) { return dco->getType() == DCO_TYPE_ITEM; }, 0) != nullptr)
         sources.push_back({target->getId(), target->hasV5DataTable()});
   }
   return sources;
}

// The cast comes before the multiplication because the product outgrows 32 bits: 1700000000
// seconds become 1700000000000. MySQL spells the 64-bit cast SIGNED, and Oracle's NUMBER needs
// none.
const wchar_t *SecondsToMilliseconds()
{
   if (g_dbSyntax == DB_SYNTAX_MYSQL)
      return L"CAST(idata_timestamp AS SIGNED)*1000";
   if (g_dbSyntax == DB_SYNTAX_ORACLE)
      return L"idata_timestamp*1000";
   return L"CAST(idata_timestamp AS bigint)*1000";
}

// The shared table holds every object's history, so it is limited to the
// items of the objects the user may read, as the per-object tables are.
std::wstring SingleTableSelect(const std::vector<ViewSource> &sources)
{
   // For objects 5 and 9 the text ends in "node_id IN (5,9))". An empty list would give "IN ()",
   // so PrepareDataView returns before calling this with no sources.
   std::wstring select = L"SELECT * FROM idata WHERE item_id IN (SELECT item_id FROM items WHERE node_id IN (";
   for (size_t i = 0; i < sources.size(); i++)
      select += ((i > 0) ? L"," : L"") + std::to_wstring(sources[i].objectId);
   return select + L"))";
}

std::wstring PerObjectSelect(const std::vector<ViewSource> &sources)
{
   std::wstring select;
   for (const ViewSource &source : sources)
   {
      std::wstring id = std::to_wstring(source.objectId);
      if (!select.empty())
         select += L" UNION ALL ";
      select += L"SELECT * FROM idata_" + id;
      // An object with a v5 table contributes two SELECTs. The older one lists its columns by name
      // and scales the time to milliseconds, because UNION ALL matches columns by position and
      // both halves must use the same unit.
      if (source.hasV5Table)
         select += std::wstring(L" UNION ALL SELECT item_id,") + SecondsToMilliseconds() +
                   L" AS idata_timestamp,idata_value,raw_value FROM idata_v5_" + id;
   }
   return select;
}

bool RunOnPooledConnection(const wchar_t *statement)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   bool success = DBQuery(hdb, statement);
   DBConnectionPoolReleaseConnection(hdb);
   return success;
}

const wchar_t *ViewListQuery()
{
   switch (g_dbSyntax)
   {
      case DB_SYNTAX_SQLITE:
         // An unescaped underscore in LIKE matches any single character, so both are escaped to
         // match literally.
         return L"SELECT name FROM sqlite_master WHERE type='view' AND name LIKE 'idata\\_view\\_%' ESCAPE '\\'";
      case DB_SYNTAX_PGSQL:
      case DB_SYNTAX_TSDB:
         return L"SELECT viewname FROM pg_views WHERE schemaname=current_schema() AND viewname LIKE 'idata\\_view\\_%' ESCAPE '\\'";
      case DB_SYNTAX_ORACLE:
         // Oracle stores unquoted names in upper case, so the name is lowered both for the
         // comparison and for the prefix check in DataViewCreationTime.
         return L"SELECT lower(view_name) FROM user_views WHERE lower(view_name) LIKE 'idata\\_view\\_%' ESCAPE '\\'";
      default:
         return L"SELECT table_name FROM information_schema.views WHERE table_name LIKE 'idata\\_view\\_%' ESCAPE '\\'";
   }
}

// The time a view was made, from its name ("idata_view_<ms>" or
// "idata_view_<ms>_<counter>"); -1 for a name not made here, which is
// never dropped.
int64_t DataViewCreationTime(const wchar_t *name)
{
   size_t prefixLength = wcslen(DATA_VIEW_PREFIX);
   if (wcsncmp(name, DATA_VIEW_PREFIX, prefixLength) != 0)
      return -1;
   const wchar_t *p = name + prefixLength;
   // Only digits and underscores may follow the prefix, starting with a digit. This also matters
   // because an accepted name is put unquoted into a DROP VIEW statement.
   if (wcsspn(p, L"0123456789_") != wcslen(p) || !iswdigit(*p))
      return -1;
   // Parsing stops at the underscore: "idata_view_1700000000000_7" gives 1700000000000.
   return wcstoll(p, nullptr, 10);
}
} // namespace

bool IsDataViewRequired(RSConnector &link, const uuid &report)
{
   wchar_t guid[64];
   report.toString(guid);
   OVCPMessage request(CMD_RS_IS_DATA_VIEW_REQUIRED, link.newRequestId());
   request.setField(VID_JOB_ID, report);
   if (!link.sendMessage(&request))
   {
      ovlog_debug_tag(REPORTING_DEBUG_TAG, 4, L"IsDataViewRequired(%ls): cannot send request to reporting server", guid);
      return false;
   }
   // The pointer takes over the reply, which waitForReply leaves to its caller to delete. With no
   // reply in time the answer is false, and the report runs without a view.
   std::unique_ptr<OVCPMessage> reply(link.waitForReply(request.getId(), DATA_VIEW_QUESTION_TIMEOUT));
   if (reply == nullptr)
   {
      ovlog_debug_tag(REPORTING_DEBUG_TAG, 4, L"IsDataViewRequired(%ls): request timeout", guid);
      return false;
   }
   bool required = reply->getFieldAsBoolean(VID_DATA_VIEW_REQUIRED);
   ovlog_debug_tag(REPORTING_DEBUG_TAG, 4, L"IsDataViewRequired(%ls): data view is%ls required", guid, required ? L"" : L" not");
   return required;
}

// The object list is written into the statement, so the view keeps showing the objects that were
// readable when it was made. The name buffer is filled before the database is asked and means
// something only when true is returned.
bool PrepareDataView(uint32_t userId, wchar_t *name)
{
   std::vector<ViewSource> sources = ReadableTargets(userId);
   if (sources.empty())
      return false;
   // Two runs within one millisecond still get views of their own.
   swprintf(name, DATA_VIEW_NAME_SIZE, L"%ls%lld_%u", DATA_VIEW_PREFIX, static_cast<long long>(GetCurrentTimeMs()), ++s_viewCounter);
   std::wstring statement = std::wstring(L"CREATE VIEW ") + name + L" AS " +
                            (IsServerFlagSet(AF_SINGLE_TABLE_PERF_DATA) ? SingleTableSelect(sources) : PerObjectSelect(sources));
   return RunOnPooledConnection(statement.c_str());
}

void DropDataView(const wchar_t *name)
{
   RunOnPooledConnection((std::wstring(L"DROP VIEW ") + name).c_str());
}

void DropExpiredReportDataViews(db_handle_t *hdb, time_t now)
{
   db_result_t *result = DBSelect(hdb, ViewListQuery());
   if (result == nullptr)
      return;
   std::vector<std::wstring> expired;
   // Widened before the multiplication to keep it in 64 bits. With now at 1700100000 the cutoff is
   // 1700013600000; a view made at exactly that millisecond is dropped, one made a millisecond
   // later stays.
   int64_t cutoff = static_cast<int64_t>(now) * 1000 - DATA_VIEW_LIFETIME_MS;
   int count = DBGetNumRows(result);
   for (int i = 0; i < count; i++)
   {
      wchar_t name[DATA_VIEW_NAME_SIZE * 2];
      DBGetField(result, i, 0, name, DATA_VIEW_NAME_SIZE * 2);
      int64_t created = DataViewCreationTime(name);
      if ((created >= 0) && (created <= cutoff))
         expired.push_back(name);
   }
   DBFreeResult(result);
   // The drops wait until the result set is freed, as they run on the same connection. A view that
   // cannot be dropped is still listed on the next call, which tries again.
   for (const std::wstring &name : expired)
   {
      if (DBQuery(hdb, (L"DROP VIEW " + name).c_str()))
         ovlog_debug_tag(REPORTING_DEBUG_TAG, 4, L"Expired data view %ls dropped", name.c_str());
   }
}
