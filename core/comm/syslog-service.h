// The parts of the syslog service its files share: the settings, the
// parser and the writer. Records flow receiver -> processing queue ->
// processor -> writer queue -> writer; each queue owns what it holds.
#pragma once

#include <ovcore-comm-syslog.h>
#include <ovqueue.h>

#include <atomic>
#include <string>

typedef ObjectQueue<SyslogMessage> SyslogQueue;

// Written by the configuration-change thread, read without locks.
struct SyslogSettings
{
   std::atomic<bool> allowUnknownSources{false};
   std::atomic<bool> parseUnknownSourceMessages{false};
   std::atomic<bool> ignoreMessageTimestamp{false};
   std::atomic<bool> enableStorage{false};
   std::atomic<int> nodeMatchingPolicy{0};
};
extern SyslogSettings g_syslogSettings;

// "Syslog.Codepage"; empty for the system default.
std::string GetSyslogDefaultCodepage();

// Touched by the processing thread only, and at start and stop.
uint64_t GetNextSyslogRecordId();
void SetNextSyslogRecordId(uint64_t id);

// One record, start to end: parse, bind, match, offer, hand to the writer.
void ProcessSyslogMessage(SyslogMessage *record, SyslogQueue *writerQueue);

// The parser, behind one recursive lock.
void InitSyslogParser();
// Clears *store when a matching rule keeps the record out of the table.
void MatchSyslogMessage(const SyslogMessage &record, const wchar_t *tag, const wchar_t *text, bool *store);
void CheckSyslogAbsenceRules();
void SaveSyslogAbsenceStateAtStop();
void DeleteSyslogParser();
// The named rule's check or match count, -1 without a parser or such a rule.
int64_t GetSyslogRuleCounter(const wchar_t *ruleName, bool matches);

// Runs until the queue's stop marker, or until the server is fenced.
void SyslogWriter(SyslogQueue *queue);
