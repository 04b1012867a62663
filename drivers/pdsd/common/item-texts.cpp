// The storage drivers' names for an item's data source, data type and delta
// calculation, and the name its values are stored under.
#include "ovpdsd-item-texts.h"

#include <ovcore-datacoll-item.h>
#include <ovunicode.h>

#include <cwchar>

// Turns an item's integer codes into fixed texts and picks and encodes the name its values are
// stored under. The code lookups index static arrays, so an entry's position is its meaning, and a
// code outside an array gives "unknown" instead of failing. No state is shared, and the functions
// can be called in any order.
const char *StorageDataSourceText(int origin)
{
   // Entries 12 and 13 are placeholders that keep the later ones in position: code 14 gives "otlp"
   // and 17 gives "computed".
   static const char *const texts[] = {"internal", "agent",   "snmp",   "websvc", "push",    "wmi",     "smclp", "script",
                                       "ssh",      "mqtt",    "device", "modbus", "unknown", "unknown", "otlp",  "trafficobserver",
                                       "netconf",  "computed"};
   return ((origin >= 0) && (origin < static_cast<int>(sizeof(texts) / sizeof(texts[0])))) ? texts[origin] : "unknown";
}

const char *StorageDeltaTypeText(int method)
{
   static const char *const texts[] = {"none", "simple", "avg_sec", "avg_min"};
   // The bound is a literal 4, so a text added to the array stays unreachable until the bound
   // grows too.
   return ((method >= 0) && (method < 4)) ? texts[method] : "unknown";
}

ItemDataType StorageDataType(int dataType)
{
   // The flags after each name mark integers and unsigned integers: counter32 has both, float
   // neither.
   static const ItemDataType types[] = {{"signed-integer32", true, false},
                                        {"unsigned-integer32", true, true},
                                        {"signed-integer64", true, false},
                                        {"unsigned-integer64", true, true},
                                        {"string", false, false},
                                        {"float", false, false},
                                        {"null", false, false},
                                        {"counter32", true, true},
                                        {"counter64", true, true}};
   return ((dataType >= 0) && (dataType < 9)) ? types[dataType] : ItemDataType{"unknown", false, false};
}

SharedString StorageMetricName(const DCItem &item)
{
   int origin = item.getOrigin();
   SharedString name = item.getName();
   // The Dummy test compares five characters without regard to case, so an internal item "dummy.x"
   // is stored under its description while "Ping" keeps its name.
   if ((origin == DCI_ORIGIN_SNMP) || (origin == DCI_ORIGIN_MODBUS) ||
       ((origin == DCI_ORIGIN_INTERNAL) && (wcsncasecmp(name.cstr(), L"Dummy", 5) == 0)))
      return item.getDescription();
   return name;
}

std::string StorageUtf8(const wchar_t *text)
{
   // Text whose UTF-8 form exceeds this buffer comes back shortened.
   char buffer[1024];
   // Stops before a character that would not fit, and terminates.
   size_t length = wchar_to_utf8(text, -1, buffer, sizeof(buffer));
   return std::string(buffer, length);
}
