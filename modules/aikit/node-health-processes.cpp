// The "topProcesses" section: the agent's process table read twice, ranked
// by resident memory and by the CPU time each process used between the two
// reads, with command lines cleared of secrets before the model reads them.
#include "aikit.h"
#include "node-health.h"

#include <ovcore-nodes-node.h>
#include <ovcore-objects-collection-error.h>
#include <ovtable.h>
#include <ovtime.h>
#include <ovunicode-string.h>

#include <algorithm>
#include <cwctype>
#include <map>

namespace
{
constexpr size_t COMMAND_LINE_LIMIT = 200;
// Keep these in lower case: NamesSecret lowers the tested word but not this list.
const wchar_t *const SECRET_WORDS[] = {L"password", L"secret", L"key", L"community", L"token"};
const wchar_t SECRET_MASK[] = L"***";

// Matches anywhere in the word and in any case, so "--db-password" and "API_KEY" both count.
bool NamesSecret(const std::wstring &word)
{
   std::wstring lower(word);
   std::transform(lower.begin(), lower.end(), lower.begin(), [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
   for (const wchar_t *secret : SECRET_WORDS)
      if (lower.find(secret) != std::wstring::npos)
         return true;
   return false;
}

bool IsBlank(wchar_t c)
{
   return (c == L' ') || (c == L'\t');
}

// "--password=x" keeps its option and loses its value; a word naming a
// secret ("--password x", "community x") loses the word after it.
std::wstring MaskSecrets(const std::wstring &text)
{
   std::wstring result;
   bool maskNext = false;
   size_t i = 0;
   while (i < text.size())
   {
      // Blanks are copied as they stand and leave maskNext alone, so the value is still masked
      // after several spaces.
      if (IsBlank(text[i]))
      {
         result.push_back(text[i++]);
         continue;
      }
      size_t end = i;
      while ((end < text.size()) && !IsBlank(text[end]))
         end++;
      std::wstring token = text.substr(i, end - i);
      i = end;
      if (maskNext)
      {
         result.append(SECRET_MASK);
         maskNext = false;
         continue;
      }
      // Splits at the first equals sign, so the value is dropped whole even if it contains
      // another: "--token=a=b" becomes "--token=***".
      size_t equals = token.find(L'=');
      if ((equals != std::wstring::npos) && NamesSecret(token.substr(0, equals)))
      {
         result.append(token, 0, equals + 1).append(SECRET_MASK);
         continue;
      }
      result.append(token);
      // A word with an equals sign carries its own value, so it never causes the next word to be
      // masked.
      maskNext = (equals == std::wstring::npos) && NamesSecret(token);
   }
   return result;
}

// Column positions of one particular table, negative where the column is absent. Each of the two
// samples gets its own lookup, so their layouts may differ.
struct ProcessColumns
{
   int pid, name, user, threads, handles, kernelTime, userTime, rss, memoryUsage, commandLine;

   explicit ProcessColumns(const Table &table)
       : pid(table.getColumnIndex(L"PID")), name(table.getColumnIndex(L"NAME")), user(table.getColumnIndex(L"USER")),
         threads(table.getColumnIndex(L"THREADS")), handles(table.getColumnIndex(L"HANDLES")), kernelTime(table.getColumnIndex(L"KTIME")),
         userTime(table.getColumnIndex(L"UTIME")), rss(table.getColumnIndex(L"RSS")), memoryUsage(table.getColumnIndex(L"MEMORY_USAGE")),
         commandLine(table.getColumnIndex(L"CMDLINE"))
   {
   }
   bool hasCpuTimes() const { return (kernelTime >= 0) && (userTime >= 0); }
   // Call only when hasCpuTimes() is true; otherwise a negative column index would reach the
   // table.
   uint64_t cpuTime(const Table &table, int row) const { return table.getAsUInt64(row, kernelTime) + table.getAsUInt64(row, userTime); }
};

// One row of the second sample. The row number ties it to the table, so entries can be sorted
// freely. A cpuPerc of -1 means that the usage couldn't be computed.
struct ProcessRankEntry
{
   int row;
   uint64_t rssBytes;
   double cpuPerc;
};

// Maps each process ID to its CPU time in the first sample. The map stays empty if either table
// lacks the CPU columns, so a non-empty result also proves that cpuTime() may be called on the
// second table.
std::map<uint32_t, uint64_t> CpuBaseline(const Table *first, const ProcessColumns &second)
{
   std::map<uint32_t, uint64_t> baseline;
   if ((first == nullptr) || !second.hasCpuTimes())
      return baseline;
   ProcessColumns columns(*first);
   if ((columns.pid < 0) || !columns.hasCpuTimes())
      return baseline;
   for (int row = 0; row < first->getNumRows(); row++)
      baseline[first->getAsUInt(row, columns.pid)] = columns.cpuTime(*first, row);
   return baseline;
}

// Writes optional fields only for columns the agent delivered. The pid and name columns are not
// tested here; ProcessRanking::section has checked them before.
json_t *ProcessEntryToJson(const Table &table, const ProcessColumns &columns, const ProcessRankEntry &entry)
{
   json_t *record = json_object();
   json_object_set_new(record, "pid", json_integer(table.getAsUInt(entry.row, columns.pid)));
   json_object_set_new(record, "name", json_string(WideToUTF8(table.getAsString(entry.row, columns.name, L"")).c_str()));
   if (columns.user >= 0)
      json_object_set_new(record, "user", json_string(WideToUTF8(table.getAsString(entry.row, columns.user, L"")).c_str()));
   if (columns.rss >= 0)
      json_object_set_new(record, "rssBytes", json_integer(static_cast<json_int_t>(entry.rssBytes)));
   if (columns.memoryUsage >= 0)
      json_object_set_new(record, "memoryPerc", json_real(RoundToOneDecimal(table.getAsDouble(entry.row, columns.memoryUsage))));
   // Leaves the field out for an unknown value, which can happen in the list ranked by memory.
   if (entry.cpuPerc >= 0)
      json_object_set_new(record, "cpuPercOfOneCore", json_real(RoundToOneDecimal(entry.cpuPerc)));
   if (columns.threads >= 0)
      json_object_set_new(record, "threads", json_integer(table.getAsUInt(entry.row, columns.threads)));
   if (columns.handles >= 0)
      json_object_set_new(record, "handles", json_integer(table.getAsUInt(entry.row, columns.handles)));
   if (columns.commandLine >= 0)
   {
      std::string commandLine = ProcessCommandLine(table.getAsString(entry.row, columns.commandLine, L""));
      if (!commandLine.empty())
         json_object_set_new(record, "cmdLine", json_string(commandLine.c_str()));
   }
   return record;
}
} // namespace

std::string ProcessCommandLine(const wchar_t *text)
{
   // Masking comes before the cut, so the limit applies to the text as it will be shown.
   std::wstring masked = MaskSecrets(text);
   masked.resize(std::min(masked.size(), COMMAND_LINE_LIMIT));
   // A text of blanks only gives an empty string, and ProcessEntryToJson then omits the field.
   size_t first = masked.find_first_not_of(L" \t");
   if (first == std::wstring::npos)
      return std::string();
   std::wstring trimmed = masked.substr(first, masked.find_last_not_of(L" \t") - first + 1);
   if (trimmed.size() == COMMAND_LINE_LIMIT)
      trimmed.append(L"...");
   return WideToUTF8(trimmed.c_str());
}

// Must run before section(), which measures the interval from the time stored here. A failed read
// isn't reported; it leaves no first table, and later only the CPU ranking is missing.
void ProcessRanking::takeFirstSample(Node &node)
{
   if (node.getTableFromAgent(L"System.Processes", &m_first) != DCE_SUCCESS)
      m_first.reset();
   // Taken after the table has arrived, as section() does for its own read, so both ends of the
   // interval are measured alike.
   m_firstTime = GetMonotonicClockTime();
}

// Reads the second table and ranks its rows twice, with at most top entries in each list.
// Processes that ended since the first sample don't appear.
json_t *ProcessRanking::section(Node &node, int top)
{
   std::shared_ptr<Table> second;
   int code = node.getTableFromAgent(L"System.Processes", &second);
   int64_t interval = GetMonotonicClockTime() - m_firstTime;
   if (code != DCE_SUCCESS)
      return SectionError(code);
   ProcessColumns columns(*second);
   if ((columns.pid < 0) || (columns.name < 0))
      return SectionError(DCE_INVALID_DATA, "unexpected structure of System.Processes table");

   std::map<uint32_t, uint64_t> baseline = CpuBaseline(m_first.get(), columns);
   std::vector<ProcessRankEntry> entries;
   entries.reserve(second->getNumRows());
   for (int row = 0; row < second->getNumRows(); row++)
   {
      // Starts with unknown CPU usage; a process that started after the first sample has no
      // baseline and keeps it.
      ProcessRankEntry entry{row, (columns.rss >= 0) ? second->getAsUInt64(row, columns.rss) : 0, -1};
      auto before = baseline.find(second->getAsUInt(row, columns.pid));
      if ((interval > 0) && (before != baseline.end()))
      {
         uint64_t now = columns.cpuTime(*second, row);
         // A smaller total than before means the process ID now belongs to another process, and
         // subtracting would wrap around. Otherwise 1500 growing to 2000 over an interval of 2000
         // ms gives 25 percent of one core; a process busy on several cores can exceed 100.
         if (now >= before->second)
            entry.cpuPerc = static_cast<double>(now - before->second) * 100 / static_cast<double>(interval);
      }
      entries.push_back(entry);
   }

   json_t *section = json_object();
   json_object_set_new(section, "processCount", json_integer(second->getNumRows()));
   if (columns.rss >= 0)
   {
      std::sort(entries.begin(), entries.end(),
                [](const ProcessRankEntry &a, const ProcessRankEntry &b) { return a.rssBytes > b.rssBytes; });
      json_t *byMemory = json_array();
      for (size_t i = 0; (i < entries.size()) && (i < static_cast<size_t>(top)); i++)
         json_array_append_new(byMemory, ProcessEntryToJson(*second, columns, entries[i]));
      json_object_set_new(section, "byMemory", byMemory);
   }
   // Without a baseline no process has a CPU value. Only this part turns into an error; the
   // process count and the memory ranking stay.
   if (baseline.empty())
   {
      json_object_set_new(section, "byCpu", SectionError(DCE_NOT_SUPPORTED, "process CPU times not available"));
      return section;
   }
   std::sort(entries.begin(), entries.end(), [](const ProcessRankEntry &a, const ProcessRankEntry &b) { return a.cpuPerc > b.cpuPerc; });
   json_t *byCpu = json_array();
   // The order is descending, so entries with the unknown value -1 come last and the first of them
   // ends the list.
   for (size_t i = 0; (i < entries.size()) && (i < static_cast<size_t>(top)) && (entries[i].cpuPerc >= 0); i++)
      json_array_append_new(byCpu, ProcessEntryToJson(*second, columns, entries[i]));
   json_object_set_new(section, "byCpu", byCpu);
   json_object_set_new(section, "cpuSampleIntervalMs", json_integer(interval));
   return section;
}
