// The assistant's work on events and incidents, which the event processor and
// the incident tasks start: the analysis of one event for a rule, and of an
// incident posted as its AI-generated comment.
//
// Thread-safety: any thread; the analyses run on the assistant's pool.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class Event;
class NetObj;

// Starts the assistant's background analysis of the incident at that depth
// (0 quick, 1 standard, other thorough); assign lets it assign the incident
// to the suggested user, instructions (may be null) guide it. The analysis
// is posted as the incident's AI-generated comment.
void SpawnIncidentAIAnalysis(uint32_t incidentId, int depth, bool assign, const wchar_t *instructions);

// The analysis itself, on the caller's thread, and its prompt.
void RunIncidentAIAnalysis(uint32_t incidentId, int depth, bool autoAssign, const std::string &instructions);
std::string BuildIncidentAnalysisPrompt(uint32_t incidentId, int depth, const char *instructions);

// Hands the event with the rule's instructions to the assistant in the
// background; object may be null. One analysis per object and
// instructions at a time; the events dropped meanwhile are counted.
void ProcessEventWithAIAssistant(const Event *event, const std::shared_ptr<NetObj> &object, const wchar_t *instructions);
uint64_t GetDroppedAIEventAnalyses();
