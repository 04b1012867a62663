// The maintenance journal: dated free-text entries that operators write
// about work on an object, stored in maintenance_journal. Every stored
// change is announced to all client sessions
// (NOTIFY_MAINTENANCE_JOURNAL_CHANGED with the object's id).
//
// Thread-safety: each call works on a pooled connection of its own.
#pragma once

#include <ovstring.h>

#include <cstdint>
#include <vector>

class OVCPMessage;

struct MaintenanceJournalRecord
{
   uint32_t id;
   uint32_t objectId;
   uint32_t author;
   uint32_t lastEditedBy;
   String description;
   int64_t creationTime; // seconds since 1970
   int64_t modificationTime;
};

// Adds an entry written by the user; false when it could not be stored.
bool WriteMaintenanceJournal(uint32_t objectId, uint32_t userId, const wchar_t *description);
// The entry of VID_OBJECT_ID with the text VID_DESCRIPTION; RCC_SUCCESS or
// RCC_DB_FAILURE.
uint32_t WriteMaintenanceJournalFromMessage(const OVCPMessage &request, uint32_t userId);
// Gives the entry VID_RECORD_ID of the object VID_OBJECT_ID the text
// VID_DESCRIPTION and the user as its editor; RCC_SUCCESS also when no such
// entry is there, RCC_DB_FAILURE when the update fails.
uint32_t UpdateMaintenanceJournalRecord(const OVCPMessage &request, uint32_t userId);
// The entries of the objects, newest first and at most maxRecords of them
// (0: all), into the reply: their number in VID_NUM_ELEMENTS, entry k from
// VID_LIST_BASE + 10k. RCC_SUCCESS or RCC_DB_FAILURE.
uint32_t ReadMaintenanceJournal(const std::vector<uint32_t> &objectIds, OVCPMessage *reply, uint32_t maxRecords);
// The entries of the objects created within [start, end] (seconds since
// 1970; 0 or less leaves that side open), newest first and at most maxRecords of
// them (0: all), appended to records; false when they cannot be read.
bool ReadMaintenanceJournalRecords(const std::vector<uint32_t> &objectIds, uint32_t maxRecords, int64_t start, int64_t end,
                                   std::vector<MaintenanceJournalRecord> *records);
// The select behind the reads, in the form of the server's database
// (g_dbSyntax): the seven columns of the objects' entries within the
// creation time bounds, newest first, limited in that database's own way.
String MaintenanceJournalQuery(const std::vector<uint32_t> &objectIds, uint32_t maxRecords, int64_t start, int64_t end);
