// The hosts a traffic analyser sees on an observation point now, narrowed
// by an address, a subnet or a piece of a name, or to the hosts no
// monitored node stands for, in the analyser's order.
#include "traffic.h"

#include "aikit.h"

#include <ovcore-business-observation-hosts.h>
#include <ovcore-business-observationpoint.h>
#include <ovinetaddr.h>
#include <ovjson.h>
#include <ovrcc.h>
#include <ovtable.h>
#include <ovunicode-string.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <string>

namespace
{
// Answers one request for the hosts active on a point. The entry point resolves the point, turns
// the "filter" argument into a HostFilter, fetches the host table and deletes the rows that fail
// the tests. What remains goes through the shared table conversion, unranked. The filter has to be
// read before the fetch, so that a bad mask is refused without asking the analyser.
struct HostFilter
{
   enum class Kind
   {
      None,
      Address,
      Substring
   } kind = Kind::None;
   InetAddress network; // with the mask that selects, for Address
   std::wstring text;   // lower case, for Substring
};

std::wstring LowerCase(const wchar_t *text)
{
   std::wstring lower(text);
   for (wchar_t &c : lower)
      c = static_cast<wchar_t>(towlower(c));
   return lower;
}

// A mask length is decimal digits only; a mask read from anything else
// would be 0 and let every host through.
bool ReadMaskLength(const char *text, int maxBits, int *bits)
{
   if ((*text == 0) || (strspn(text, "0123456789") != strlen(text)))
      return false;
   *bits = static_cast<int>(std::min<unsigned long>(strtoul(text, nullptr, 10), maxBits));
   return true;
}

// False, with *error set, for an address followed by a mask that is none.
bool ReadHostFilter(json_t *arguments, HostFilter *filter, std::string *error)
{
   const char *text = GetJsonStringArgument(arguments, "filter", "");
   // No filter leaves the kind at None, which lets every row pass.
   if (*text == 0)
      return true;
   const char *slash = strchr(text, '/');
   std::string address = (slash != nullptr) ? std::string(text, slash - text).substr(0, 63) : std::string(text);
   InetAddress parsed = InetAddress::parse(address.c_str());
   if (parsed.isValid())
   {
      // An address without a mask gets the full length, 32 bits for IPv4, so that it selects one
      // host.
      int bits = parsed.getMaxMaskBits();
      if ((slash != nullptr) && !ReadMaskLength(slash + 1, parsed.getMaxMaskBits(), &bits))
      {
         *error = Refusal("invalid CIDR");
         return false;
      }
      parsed.setMaskBits(bits);
      filter->kind = HostFilter::Kind::Address;
      filter->network = parsed;
      return true;
   }
   filter->kind = HostFilter::Kind::Substring;
   // When the part before a slash is no address, the whole text is searched for, slash included.
   filter->text = LowerCase(UTF8ToWide(text).substr(0, 255).c_str());
   return true;
}

bool CellContains(const Table &table, int row, const wchar_t *columnName, const std::wstring &text)
{
   const wchar_t *cell = table.getAsString(row, table.getColumnIndex(columnName));
   return (cell != nullptr) && (LowerCase(cell).find(text) != std::wstring::npos);
}

bool IsFilteredOut(const Table &table, int row, const HostFilter &filter, bool unmatchedOnly)
{
   if (unmatchedOnly && (table.getAsUInt(row, table.getColumnIndex(L"NODE_ID")) != 0))
      return true;
   switch (filter.kind)
   {
   case HostFilter::Kind::Address:
   {
      // With an address filter, a row whose IP cell does not parse is dropped, because it cannot
      // be placed in any network.
      InetAddress address = InetAddress::parse(table.getAsString(row, table.getColumnIndex(L"IP"), L""));
      return !address.isValid() || !filter.network.contains(address);
   }
   case HostFilter::Kind::Substring:
      // One matching column is enough to keep the row; "sw" keeps a host named "Core-SW1" because
      // both sides are lowered.
      return !CellContains(table, row, L"NAME", filter.text) && !CellContains(table, row, L"NODE", filter.text) &&
             !CellContains(table, row, L"IP", filter.text);
   default:
      return false;
   }
}
} // namespace

std::string F_GetObservationPointActiveHosts(json_t *arguments, uint32_t userId)
{
   std::string error;
   std::shared_ptr<ObservationPoint> point = ResolveObservationPointArgument(arguments, userId, &error);
   if (point == nullptr)
      return error;
   HostFilter filter;
   if (!ReadHostFilter(arguments, &filter, &error))
      return error;
   bool unmatchedOnly = json_boolean_or(json_object_get(arguments, "unmatched_only"), false);

   std::shared_ptr<Table> hosts;
   uint32_t rc = GetObservationPointActiveHosts(*point, userId, &hosts);
   if (rc == RCC_INCOMPATIBLE_OPERATION)
      return Refusal("Traffic analyzer backend does not support active host listing");
   if ((rc != RCC_SUCCESS) || (hosts == nullptr))
      return Refusal("Cannot retrieve active host list from traffic analyzer backend");

   // Counted before the filter, so total_active_hosts can exceed the total_available that the
   // conversion reports for the remaining rows.
   int total = hosts->getNumRows();
   // Runs from the last row up, since a deletion shifts the rows below it; going down would skip
   // the row that moves into the gap.
   for (int row = total - 1; row >= 0; row--)
      if (IsFilteredOut(*hosts, row, filter, unmatchedOnly))
         hosts->deleteRow(row);
   json_t *answer = TableToJsonEntries(*hosts, ReadTrafficLimit(arguments), false, TrafficRowCallback());
   json_object_set_new(answer, "point_id", json_integer(point->getId()));
   json_object_set_new(answer, "point_name", json_string_w(point->getName()));
   json_object_set_new(answer, "total_active_hosts", json_integer(total));
   json_object_set_new(answer, "as_of", TrafficAsOf());
   return JsonResult(answer);
}
