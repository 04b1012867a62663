// The parts of Windows event processing its files share. Records come only
// from agent connections and flow processing queue -> processor -> writer
// queue -> writer; each queue owns what it holds.
#pragma once

#include <ovcore-comm-agent-relays.h>
#include <ovqueue.h>
#include <ovstrmap.h>

#include <atomic>
#include <cstdint>
#include <string>

#define WINEVT_DEBUG_TAG L"winevt"

typedef ObjectQueue<WindowsEvent> WindowsEventQueue;

// The record id (Event/System/EventRecordID, 0 without one) and the
// EventData of an event's XML: each Data child by its Name, or "wevt" and
// its place among the children; a Binary child as "wevtBinaryData". False
// when the XML does not parse, with no id and no attribute.
bool ExtractEventDataFromXml(const std::string &xml, uint64_t *recordId, StringMap *attributes);

// Clears *store when a matching rule keeps the record out of the table.
void MatchWindowsEvent(const WindowsEvent &event, uint64_t recordId, const StringMap *attributes, bool *store);
void CheckWindowsEventAbsenceRules();
void SaveWindowsEventAbsenceStateAtStop();
void DeleteWindowsEventParser();

// The next free id of win_event_log; only the writer takes from it.
extern std::atomic<uint64_t> g_winEventNextId;
// Runs until the queue's stop marker, or until the server is fenced.
void WindowsEventWriter(WindowsEventQueue *queue);
