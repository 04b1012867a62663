// What the triage view's sections share: the filter read once from the
// model's arguments and the tests of scope and quiet objects.
#pragma once

#include <jansson.h>
#include <ovstring.h>

#include <cstdint>
#include <memory>
#include <string>

class NetObj;

struct TriageFilter
{
   uint32_t userId = 0;
   bool full = false;
   int minSeverity = 3;
   int eventWindowMinutes = 60;
   bool includeQuiet = false;
   int64_t since = 0;
   bool hasTagPattern = false;
   String tagPattern;
   std::string tagText;
   std::shared_ptr<NetObj> scope;

   // Down nodes and events; alarm groups and anomalies.
   int sampleCap() const { return full ? 20 : 5; }
   int groupCap() const { return full ? 30 : 5; }
};

// In maintenance, unmanaged or disabled.
bool IsQuietObject(const NetObj &object);
// The scope object itself or anything below it; everything without one.
bool IsInScope(const NetObj &object, const NetObj *scope);

// The statement of the recent critical events from windowStart on: the
// readable event sources (of the scope, when there is one) and four rows a
// sample at most, newest first.
String RecentEventsQuery(const TriageFilter &filter, uint32_t windowStart);

// The recent critical events and the anomalous metrics; each appends its
// samples to output, sets *truncated and gives its count. The event
// section gives -1 when its query failed.
int CollectRecentEvents(const TriageFilter &filter, json_t *output, bool *truncated);
int CollectAnomalies(const TriageFilter &filter, json_t *output, bool *truncated);
