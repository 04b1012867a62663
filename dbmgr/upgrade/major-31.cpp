// Schema upgrades of major version 31: rack passive elements leave the rack
// XML for a table of their own, physical links, a store per notification
// channel, "source" columns and schedule and retention types of collected
// items, variables moved into the dotted name hierarchy, the event
// processor hook, and the flags of custom attributes.
#include "../dbmgr.h"
#include "majors-31-35.h"
#include "step-helpers.h"
#include "upgrade-dispatchers.h"
#include <ovconfig.h>
#include <ovdbmgr.h>
#include <cstring>

namespace
{
// The comparison is exact, so an unknown name, or one that differs only in case, gives 0 instead
// of failing the element. "ORGANISER" gives 2, "organiser" gives 0.
int32_t PassiveElementTypeCode(const wchar_t *type)
{
   if (wcscmp(type, L"FILLER_PANEL") == 0)
      return 1;
   return (wcscmp(type, L"ORGANISER") == 0) ? 2 : 0;
}

// Works as the type code does: "FRONT" is 1, "REAR" is 2 and other text is 0. A missing entry does
// not reach the 0, because the caller passes "FRONT" as its default.
int32_t PassiveElementOrientationCode(const wchar_t *orientation)
{
   if (wcscmp(orientation, L"FRONT") == 0)
      return 1;
   return (wcscmp(orientation, L"REAR") == 0) ? 2 : 0;
}

// Inserts the elements of one rack's document from the next free identifier
// on, which moves past every element, inserted or not. False when an
// insertion failed and errors are not ignored.
bool InsertRackPassiveElements(db_statement_t *insert, uint32_t rackId, const char *document, int32_t *nextId)
{
   // A document that does not load counts as one without elements: the result is true, nothing is
   // inserted and the next free identifier stays where it was, so the caller goes on to the next
   // rack.
   Config config;
   if (!config.loadXmlConfigFromMemory(document, strlen(document), nullptr, "passiveElementGroup", false))
      return true;
   // Held in a unique_ptr so that the list is released on each of the returns below, the early one
   // inside the loop included.
   std::unique_ptr<ObjectArray<ConfigEntry>> elements = config.getSubEntries(L"/elements", nullptr);
   if (elements == nullptr)
      return true;
   for (int i = 0; i < elements->size(); i++)
   {
      const ConfigEntry *element = elements->get(i);
      // The number is taken before the insertion runs. With the counter at 1, a rack with three
      // elements uses 1 to 3 and the next rack starts at 4; a failed insertion under ignored
      // errors leaves a gap, not a number used twice.
      DBBind(insert, 1, DB_SQLTYPE_INTEGER, (*nextId)++);
      DBBind(insert, 2, DB_SQLTYPE_INTEGER, rackId);
      // Bound without a copy, so the text has to stay valid until the statement runs further down.
      // It comes from the entries of config, which lives until the function returns.
      DBBind(insert, 3, DB_SQLTYPE_VARCHAR, element->getSubEntryValue(L"name", 0, nullptr), DB_BIND_STATIC);
      // An element without a type entry is stored as a filler panel, code 1, while one whose type
      // text is unknown is stored with code 0.
      DBBind(insert, 4, DB_SQLTYPE_INTEGER, PassiveElementTypeCode(element->getSubEntryValue(L"type", 0, L"FILLER_PANEL")));
      DBBind(insert, 5, DB_SQLTYPE_INTEGER, element->getSubEntryValueAsInt(L"position", 0, 0));
      DBBind(insert, 6, DB_SQLTYPE_INTEGER, PassiveElementOrientationCode(element->getSubEntryValue(L"orientation", 0, L"FRONT")));
      // With errors ignored, a failed element is passed over and the loop continues with the next
      // one; otherwise the first failure ends the rack and, through the caller's loop condition,
      // the whole move.
      if (!ExecuteForStep(insert) && !g_ignoreErrors)
         return false;
   }
   return true;
}

// Needs both the new table and the old column, so it runs between the creation of the one and the
// removal of the other. The identifiers run on across racks because id alone is the primary key of
// the table.
bool MovePassiveElementsToTable()
{
   // When the racks cannot be read, the step stops here, before the column is dropped; only with
   // errors ignored does it go on without moving anything.
   db_result_t *racks = SelectForStep(L"SELECT id,passive_elements FROM racks");
   if (racks == nullptr)
      return g_ignoreErrors;
   // port_count is not read from the documents; each moved element gets the constant 0.
   db_statement_t *insert = PrepareForStep(
       L"INSERT INTO rack_passive_elements (id,rack_id,name,type,position,orientation,port_count) VALUES (?,?,?,?,?,?,0)", true);
   // True without a statement only when errors are ignored. The loop therefore tests the statement
   // as well, so that nothing is bound to a null handle in that case.
   bool success = (insert != nullptr) || g_ignoreErrors;
   int32_t nextId = 1;
   int count = DBGetNumRows(racks);
   for (int row = 0; (insert != nullptr) && success && (row < count); row++)
   {
      // A rack whose column holds no document is skipped and uses up no identifiers.
      const char *document = DBGetFieldUTF8View(racks, row, 1);
      if (document != nullptr)
         success = InsertRackPassiveElements(insert, DBGetFieldUInt32(racks, row, 0), document, &nextId);
   }
   // Reached after a failure too, since the loop ends through its condition and not by a return;
   // both handles are released on either path.
   if (insert != nullptr)
      DBFreeStatement(insert);
   DBFreeResult(racks);
   return success;
}

// Bits 0x0001 and 0x0200 of the flags become the schedule and retention
// types; rows with neither bit, nor a polling interval or retention time of
// their own, stay as they are.
bool ConvertScheduleAndRetentionFlags(const wchar_t *table)
{
   // The table name is formatted into both texts, whose temporaries live until the whole call has
   // finished, so the pointers stay valid throughout. The selected columns are read below by
   // position, 0 to 3, and the update's parameters are bound in the order of its question marks; a
   // change to either text needs the matching change in the callback.
   return UpdateEachRow(String::format(L"SELECT item_id,flags,retention_time,polling_interval FROM %ls", table).cstr(),
                        String::format(L"UPDATE %ls SET polling_schedule_type=?,retention_type=?,flags=? WHERE item_id=?", table).cstr(),
                        StatementKind::Guarded,
                        [](db_statement_t *update, db_result_t *rows, int row)
                        {
                           uint32_t flags = DBGetFieldUInt32(rows, row, 1);
                           int32_t retentionTime = DBGetFieldInt32(rows, row, 2);
                           int32_t pollingInterval = DBGetFieldInt32(rows, row, 3);
                           // Returning false leaves the row without an update. It then keeps the
                           // '0' in both type columns that the calling step has written
                           // beforehand, and it has no bit to clear.
                           if ((retentionTime <= 0) && (pollingInterval <= 0) && ((flags & 0x0201) == 0))
                              return false;
                           // The flag bit wins over the number. With flags 0x0203, a polling
                           // interval of 60 and a retention time of 0, the schedule type is "2" in
                           // spite of the interval, the retention type is "2", and the flags left
                           // over are 0x0002. With flags 0 and the same interval, the types are
                           // "1" and "0".
                           const wchar_t *scheduleType = (flags & 0x0001) ? L"2" : ((pollingInterval > 0) ? L"1" : L"0");
                           const wchar_t *retentionType = (flags & 0x0200) ? L"2" : ((retentionTime > 0) ? L"1" : L"0");
                           DBBind(update, 1, DB_SQLTYPE_VARCHAR, scheduleType, DB_BIND_STATIC);
                           DBBind(update, 2, DB_SQLTYPE_VARCHAR, retentionType, DB_BIND_STATIC);
                           // Clears just the two converted bits and keeps the others. The bits are
                           // then gone, so the conversion must not run twice: a second pass over a
                           // row with an interval of its own would turn its schedule type from "2"
                           // into "1".
                           DBBind(update, 3, DB_SQLTYPE_INTEGER, static_cast<int32_t>(flags & ~0x0201u));
                           DBBind(update, 4, DB_SQLTYPE_INTEGER, DBGetFieldUInt32(rows, row, 0));
                           return true;
                        });
}

// "Ldap..." becomes "LDAP." followed by the rest of the name.
bool RenameLdapVariables()
{
   // The pattern makes sure that a selected name has at least four characters, so skipping four
   // stays inside the string. "LdapXyz" becomes "LDAP.Xyz", and a name that is just "Ldap" would
   // become "LDAP.".
   return UpdateEachRow(L"SELECT var_name FROM config WHERE var_name LIKE 'Ldap%'", L"UPDATE config SET var_name=? WHERE var_name=?",
                        StatementKind::Guarded,
                        [](db_statement_t *update, db_result_t *rows, int row)
                        {
                           wchar_t name[128];
                           DBGetField(rows, row, 0, name, 128);
                           // Needs the transient binding: the joined String is a temporary that is
                           // destroyed at the end of this line, before the update is executed.
                           DBBind(update, 1, DB_SQLTYPE_VARCHAR, (String(L"LDAP.") + (name + 4)).cstr(), DB_BIND_TRANSIENT);
                           // The buffer is local to the callback, and the update runs after the
                           // callback has returned, so this value is bound as transient too.
                           DBBind(update, 2, DB_SQLTYPE_VARCHAR, name, DB_BIND_TRANSIENT);
                           return true;
                        });
}

// The chain stops at the first failure, and the new minor is recorded last, so a step that fails
// midway is not marked as done. The elements have to be moved before their column is dropped.
bool UpgradeFrom31_0To31_1()
{
   return CreateStepTable(L"CREATE TABLE rack_passive_elements (  id integer not null,  rack_id integer not null,  name varchar(255) not "
                          L"null,  type integer not null,  position integer not null,  orientation integer not null,  port_count integer "
                          L"not null,PRIMARY KEY(id))") &&
          CreateStepTable(L"CREATE TABLE physical_links (  id integer not null,  description varchar(255) not null,  left_object_id "
                          L"integer not null,  left_patch_pannel_id integer not null,  left_port_number integer not null,  left_front "
                          L"char(1) not null,  right_object_id integer not null,  right_patch_pannel_id integer not null,  "
                          L"right_port_number integer not null,  right_front char(1) not null,PRIMARY KEY(id))") &&
          MovePassiveElementsToTable() && DropStepColumn(L"racks", L"passive_elements") &&
          RecordStepMinor(1);
}

// The key covers both names, so an entry name has to be unique only within its channel.
bool UpgradeFrom31_1To31_2()
{
   return CreateStepTable(L"CREATE TABLE nc_persistent_storage (  channel_name varchar(63) not null,  entry_name varchar(127) not null,  "
                          L"entry_value varchar(2000) null,PRIMARY KEY(channel_name, entry_name))") &&
          RecordStepMinor(2);
}

bool UpgradeFrom31_2To31_3()
{
   // The one template of these majors whose flags are 0.
   return CreateStepEventTemplate(507, L"SNMP_DISCARD_TRAP", 0, L"48f1217b-2eeb-4cde-88ab-da3de662bb2d", L"SNMP trap received: %1",
                                  L"Default event for discarded SNMP traps.\r\nParameters:\r\n   1) SNMP trap OID", 0) &&
          RecordStepMinor(3);
}

bool UpgradeFrom31_3To31_4()
{
   // The source columns are text and start with the current numbers, so an interval of 60 is
   // carried over as '60'. Each UPDATE has to follow the two ALTERs for its table, and the columns
   // stay nullable.
   return RunStepBatch(L"ALTER TABLE items ADD polling_interval_src varchar(255)\n"
                       L"ALTER TABLE items ADD retention_time_src varchar(255)\n"
                       L"UPDATE items SET polling_interval_src=polling_interval,retention_time_src=retention_time\n"
                       L"ALTER TABLE dc_tables ADD polling_interval_src varchar(255)\n"
                       L"ALTER TABLE dc_tables ADD retention_time_src varchar(255)\n"
                       L"UPDATE dc_tables SET polling_interval_src=polling_interval,retention_time_src=retention_time\n") &&
          RecordStepMinor(4);
}

bool UpgradeFrom31_4To31_5()
{
   // The columns are added nullable, filled with '0' and only then made NOT NULL, because existing
   // rows have no value at first. The conversion comes after that, as it leaves some rows at this
   // '0'.
   return RunStepBatch(L"ALTER TABLE items ADD polling_schedule_type char(1)\n"
                       L"ALTER TABLE items ADD retention_type char(1)\n"
                       L"UPDATE items SET polling_schedule_type='0',retention_type='0'\n"
                       L"ALTER TABLE dc_tables ADD polling_schedule_type char(1)\n"
                       L"ALTER TABLE dc_tables ADD retention_type char(1)\n"
                       L"UPDATE dc_tables SET polling_schedule_type='0',retention_type='0'\n") &&
          SetStepNotNull(L"items", L"polling_schedule_type") && SetStepNotNull(L"items", L"retention_type") &&
          SetStepNotNull(L"dc_tables", L"polling_schedule_type") && SetStepNotNull(L"dc_tables", L"retention_type") &&
          ConvertScheduleAndRetentionFlags(L"items") && ConvertScheduleAndRetentionFlags(L"dc_tables") && RecordStepMinor(5);
}

bool UpgradeFrom31_5To31_6()
{
   // The renames change only var_name, so the values set by the administrator are kept; a rename
   // that finds no row changes nothing.
   return RunStepBatch(L"UPDATE config SET var_name='Objects.Interfaces.DefaultExpectedState' WHERE var_name='DefaultInterfaceExpectedState'\n"
                       L"UPDATE config SET var_name='Objects.Interfaces.UseAliases' WHERE var_name='UseInterfaceAliases'\n"
                       L"UPDATE config SET var_name='Objects.Interfaces.UseIfXTable' WHERE var_name='UseIfXTable'\n"
                       L"UPDATE config SET var_name='Objects.Nodes.ResolveDNSToIPOnStatusPoll' WHERE var_name='ResolveDNSToIPOnStatusPoll'\n"
                       L"UPDATE config SET var_name='Objects.Nodes.ResolveNames' WHERE var_name='ResolveNodeNames'\n"
                       L"UPDATE config SET var_name='Objects.Nodes.SyncNamesWithDNS' WHERE var_name='SyncNodeNamesWithDNS'\n") &&
          CreateStepVariables({{L"Objects.Interfaces.NamePattern", L"", 'S', nullptr, false, L"Custom name pattern for interface objects."}}) &&
          RenameLdapVariables() && RecordStepMinor(6);
}

bool UpgradeFrom31_6To31_7()
{
   // The script body is nothing but a comment, so the hook does nothing until somebody fills it
   // in. Doubled quotes are the SQL form of a single one. The text has line breaks of its own, so
   // it goes out as one query and not through the batch call, where line breaks stand between
   // statements.
   return RunStepQuery(L"INSERT INTO script_library (guid,script_id,script_name,script_code) VALUES "
                       L"('5648916c-ad47-45a5-8960-443a98dace46',21,'Hook::EventProcessor','/* Available global variables:\r\n"
                       L" *  $object - event source object, one of ''NetObj'' subclasses\r\n"
                       L" *  $node - event source object if it is ''Node'' class\r\n"
                       L" *  $event - event being processed (object of ''Event'' class)\r\n"
                       L" *\r\n"
                       L" * Expected return value:\r\n"
                       L" *  none - returned value is ignored\r\n"
                       L" */\r\n')") &&
          RecordStepMinor(7);
}

bool UpgradeFrom31_7To31_8()
{
   return AddStepColumnWithValue(L"object_custom_attributes", L"flags", L"integer", L"0") && RecordStepMinor(8);
}

bool UpgradeFrom31_8To31_9()
{
   // Lifts two constraints that the step from 31.0 to 31.1 put into its tables, so that elements
   // without a name and links without a description can be stored as null.
   return RunUnderSavepoint([] { return DBRemoveNotNullConstraint(g_dbHandle, L"rack_passive_elements", L"name"); }) &&
          RunUnderSavepoint([] { return DBRemoveNotNullConstraint(g_dbHandle, L"physical_links", L"description"); }) &&
          RecordStepMinor(9);
}

bool UpgradeFrom31_9To31_10()
{
   // The work sits in a function of its own because the step from 32.2 to 32.3 runs the same
   // change for databases that did not get it here.
   return AddUserAgentNotificationStartupFlag() && RecordStepMinor(10);
}

// No schema change: this only moves the recorded version from the last minor of 31 on to 32.0.
bool UpgradeFrom31_10To32_0()
{
   return RecordStepMajor(32);
}

// Newest first; the first row of a minor wins.
const UpgradeStep s_major31Steps[] = {
    {10, 32, 0, UpgradeFrom31_10To32_0}, {9, 31, 10, UpgradeFrom31_9To31_10}, {8, 31, 9, UpgradeFrom31_8To31_9},
    {7, 31, 8, UpgradeFrom31_7To31_8},   {6, 31, 7, UpgradeFrom31_6To31_7},   {5, 31, 6, UpgradeFrom31_5To31_6},
    {4, 31, 5, UpgradeFrom31_4To31_5},   {3, 31, 4, UpgradeFrom31_3To31_4},   {2, 31, 3, UpgradeFrom31_2To31_3},
    {1, 31, 2, UpgradeFrom31_1To31_2},   {0, 31, 1, UpgradeFrom31_0To31_1},
};
} // namespace

// Outside the unnamed namespace because the steps of major 32 call it as well. The value is a
// piece of SQL, hence the inner quotes around the 0 for a character column.
bool AddUserAgentNotificationStartupFlag()
{
   return AddStepColumnWithValue(L"user_agent_notifications", L"on_startup", L"char(1)", L"'0'");
}

bool UpgradeFromV31()
{
   // The row count is taken from the array itself, so a new step needs only its function and its
   // row in the table.
   return RunUpgradeSteps(31, s_major31Steps, sizeof(s_major31Steps) / sizeof(s_major31Steps[0]));
}
