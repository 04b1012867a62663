// The pieces of "get-node-health": the findings list every section reports
// problems through, the names of failed reads, the number conventions of
// the sections, and the section builders of the agent and SNMP paths with
// the process rankings and interface error counters they drive.
//
// Everything here works for one call on the handler's thread and keeps no
// state between calls. Sections are JSON objects the caller's document owns
// once they are set on it; Findings borrows the document's array.
#pragma once

#include <jansson.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Interface;
class Node;
class SNMP_Transport;
class Table;

// Appends {"severity", "section", "message"} to the borrowed array, the
// message formatted printf-style and cut, between characters, to fit
// 1,024 bytes.
class Findings
{
 public:
   explicit Findings(json_t *array) : m_array(array) {}
   void add(const char *severity, const char *section, const char *format, ...) __attribute__((format(printf, 4, 5)));

 private:
   json_t *m_array;
};

// The data collection error name of a failed read ("COMM_ERROR" ...).
std::string DataCollectionErrorName(int code);
// {"error": name} and, when given, "reason".
json_t *SectionError(int code, const char *reason = nullptr);

// An agent metric's text as a number: something read and nothing after it.
bool ParseMetricNumber(const wchar_t *text, double *value);
// Percentages and load averages: one decimal, halves away from zero.
double RoundToOneDecimal(double value);
// The UTF-8 form of the text cut between characters to at most limit bytes.
std::string CutText(const wchar_t *text, size_t limit);

// "critical" or "warning" when the value reaches the level, else null.
const char *LevelAtOrAbove(double value, double critical, double warning);
const char *LevelAtOrBelow(double value, double critical, double warning);
// The value rounded to one decimal as the member key.
void SetRounded(json_t *object, const char *key, double value);
// The time uptime seconds ago as ISO 8601 text, null for the time 0.
json_t *BootTime(int64_t uptime);
// The reboot, or failing that the restart of the agent named, that the two
// uptimes (seconds; negative when unknown) show.
void AddUptimeFindings(Findings &findings, int64_t hostUptime, int64_t agentUptime, bool agentUptimeKnown, const char *agentName);

// A metric of the node's agent read as a number: 0, or the read's code, or
// 7 (INVALID_DATA) for a text that is no number.
int ReadAgentNumber(Node &node, const wchar_t *name, double *value);

// The process table read twice for the CPU ranking: the first sample early
// in the call, the second and the section after the caller's pacing wait.
class ProcessRanking
{
 public:
   void takeFirstSample(Node &node);
   json_t *section(Node &node, int top);

 private:
   std::shared_ptr<Table> m_first;
   int64_t m_firstTime = 0;
};
// A command line as the model may read it: the value after an option or
// word naming a secret replaced by "***", then at most 200 characters,
// trimmed, with "..." when the trimmed text fills them.
std::string ProcessCommandLine(const wchar_t *text);

// One interface sampled for its error and drop counters: per sample (first,
// second) inErrors, outErrors, inDrops, outDrops.
struct InterfaceCounterSample
{
   std::shared_ptr<Interface> interface;
   uint64_t counters[2][4] = {};
   bool valid[2] = {false, false};
};
using InterfaceSamples = std::vector<InterfaceCounterSample>;

// The section made of the last values of the node's interface error and
// discard items, with its findings; null when there are none to list.
json_t *InterfaceErrorItemsSection(Node &node, uint32_t userId, Findings &findings);
// At most 32 interfaces that are up, of the node's own.
InterfaceSamples CollectSampledInterfaces(Node &node);
void SampleInterfaceCountersFromAgent(Node &node, InterfaceSamples &samples, int sample);
void SampleInterfaceCountersFromSNMP(SNMP_Transport &transport, InterfaceSamples &samples, int sample);
json_t *InterfaceCountersSection(const InterfaceSamples &samples, int64_t intervalMs, Findings &findings);

// The agent path; false, with nothing added, when the agent does not answer.
bool AgentHealthSections(Node &node, uint32_t userId, int top, json_t *document, Findings &findings);
// The SNMP path; false, with nothing added, when the node has no transport
// or its agent does not answer.
bool SNMPHealthSections(Node &node, json_t *document, Findings &findings);

// How long the live paths space their two samples, in milliseconds of the
// monotonic clock.
constexpr int64_t HEALTH_SAMPLE_PACING_MS = 3000;
// Sleeps out the rest of the pacing time from start (monotonic clock).
void WaitForPacing(int64_t start);

// The length of the process rankings the model asks for: 5 unless given
// as a number, a numeric text or a boolean; within 1 to 50.
int NodeHealthTop(json_t *arguments);
// The handler of "get-node-health".
std::string F_GetNodeHealth(json_t *arguments, uint32_t userId);
