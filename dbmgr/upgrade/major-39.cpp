// Schema upgrades of major version 39, its dispatcher and the steps to 39.9:
// object queries, input fields of more owners than object tools, LDAP
// mapping variables and the synchronization hook, the duplicate MAC address
// event and its alarm rule, and the rebuild of network map links.
#include "../dbmgr.h"
#include "major-39-steps.h"
#include "shared-routines.h"
#include "step-helpers.h"
#include "upgrade-dispatchers.h"
#include <ovdbmgr.h>
#include <cwchar>
#include <memory>

namespace
{
bool UpgradeFrom39_0To39_1()
{
   return CreateStepTable(L"CREATE TABLE object_queries (id integer not null, guid varchar(36) not null, name varchar(63) not null, "
                          L"description varchar(255) null, script $SQL:TEXT null, PRIMARY KEY(id))") &&
          RecordStepMinor(1);
}

bool UpgradeFrom39_1To39_2()
{
   if ((DBIsTableExist(g_dbHandle, L"zmq_subscription") == 1) && !RunStepQuery(L"DROP TABLE zmq_subscription"))
      return false;
   return RecordStepMinor(2);
}

bool UpgradeFrom39_2To39_3()
{
   return RunUnderSavepoint([] { return DBDropPrimaryKey(g_dbHandle, L"object_tools_input_fields"); }) &&
          RunUnderSavepoint([] { return DBRenameTable(g_dbHandle, L"object_tools_input_fields", L"input_fields"); }) &&
          RunUnderSavepoint([] { return DBRenameColumn(g_dbHandle, L"input_fields", L"tool_id", L"owner_id"); }) &&
          RunStepQuery(L"ALTER TABLE input_fields ADD category char(1)") && RunStepQuery(L"UPDATE input_fields SET category='T'") &&
          SetStepNotNull(L"input_fields", L"category") &&
          RunUnderSavepoint([] { return DBAddPrimaryKey(g_dbHandle, L"input_fields", L"category,owner_id,name"); }) &&
          RecordStepMinor(3);
}

using HeapText = std::unique_ptr<wchar_t, decltype(&MemFree)>;

// Flag 1 marks a field whose password is to be validated; the test is exact, letter case included.
int32_t InputFieldFlags(const wchar_t *config)
{
   return ((config != nullptr) && (wcsstr(config, L"<validatePassword>true</validatePassword>") != nullptr)) ? 1 : 0;
}

// The row is found by its bound key, so that no stored text becomes part of the statement.
bool SetInputFieldFlags(db_result_t *fields)
{
   int count = DBGetNumRows(fields);
   if (count == 0)
      return true;
   db_statement_t *update = PrepareForStep(L"UPDATE input_fields SET flags=? WHERE category=? AND owner_id=? AND name=?", count > 1);
   if (update == nullptr)
      return g_ignoreErrors;
   bool goesOn = true;
   for (int row = 0; goesOn && (row < count); row++)
   {
      HeapText category(DBGetField(fields, row, 0, nullptr, 0), MemFree);
      HeapText name(DBGetField(fields, row, 2, nullptr, 0), MemFree);
      HeapText config(DBGetField(fields, row, 3, nullptr, 0), MemFree);
      DBBind(update, 1, DB_SQLTYPE_INTEGER, InputFieldFlags(config.get()));
      DBBind(update, 2, DB_SQLTYPE_VARCHAR, category.get(), DB_BIND_STATIC);
      DBBind(update, 3, DB_SQLTYPE_INTEGER, DBGetFieldInt32(fields, row, 1));
      DBBind(update, 4, DB_SQLTYPE_VARCHAR, name.get(), DB_BIND_STATIC);
      goesOn = ExecuteForStep(update) || g_ignoreErrors;
   }
   DBFreeStatement(update);
   return goesOn;
}

bool UpgradeFrom39_3To39_4()
{
   if (!RunStepQuery(L"ALTER TABLE input_fields ADD flags integer"))
      return false;
   db_result_t *fields = SelectForStep(L"SELECT category,owner_id,name,config FROM input_fields");
   if ((fields == nullptr) && !g_ignoreErrors)
      return false;
   if (fields != nullptr)
   {
      bool goesOn = SetInputFieldFlags(fields);
      DBFreeResult(fields);
      if (!goesOn)
         return false;
   }
   return SetStepNotNull(L"input_fields", L"flags") &&
          RunUnderSavepoint([] { return DBDropColumn(g_dbHandle, L"input_fields", L"config"); }) && RecordStepMinor(4);
}

bool UpgradeFrom39_4To39_5()
{
   return CreateStepVariables({{L"Geolocation.History.RetentionTime", L"90", 'I', L"days", false,
                                L"Retention time in days for object's geolocation history. All records older than specified will be deleted "
                                L"by housekeeping process."}}) &&
          RecordStepMinor(5);
}

// The script goes in by a plain insert: a script 25 already stored makes it fail.
bool UpgradeFrom39_5To39_6()
{
   return CreateStepVariables(
              {{L"LDAP.Mapping.Email", L"", 'S', nullptr, false, L"The name of an attribute whose value will be used as a user's email."},
               {L"LDAP.Mapping.PhoneNumber", L"", 'S', nullptr, false,
                L"The name of an attribute whose value will be used as a user's phone number."}}) &&
          RunStepBatch(L"UPDATE config SET var_name='LDAP.Mapping.Description' WHERE var_name='LDAP.MappingDescription'\n"
                       L"UPDATE config SET var_name='LDAP.Mapping.FullName' WHERE var_name='LDAP.MappingFullName'\n"
                       L"UPDATE config SET var_name='LDAP.Mapping.GroupName' WHERE var_name='LDAP.GroupMappingName'\n"
                       L"UPDATE config SET var_name='LDAP.Mapping.UserName' WHERE var_name='LDAP.UserMappingName'\n") &&
          RunStepQuery(L"INSERT INTO script_library (guid,script_id,script_name,script_code) VALUES "
                       L"('4fae91b5-8802-4f6c-aace-a03f9f7fa8ef',25,'Hook::LDAPSynchronization','/* Available global variables:\r\n"
                       L" *  $ldapObject - LDAP object being synchronized (object of ''LDAPObject'' class)\r\n *\r\n"
                       L" * Expected return value:\r\n"
                       L" *  true/false - boolean - whether processing of this LDAP object should continue\r\n */\r\n')") &&
          RecordStepMinor(6);
}

bool UpgradeFrom39_6To39_7()
{
   return RecordStepMinor(7);
}

bool UpgradeFrom39_7To39_8()
{
   return CreateStepEventTemplate(119, L"SYS_DUPLICATE_MAC_ADDRESS", 3, L"c19fbb37-98c9-43a5-90f2-7a54ba9116fa",
                                  L"Duplicate MAC address found (%1 on %2)",
                                  L"Generated when duplicate MAC address found.\r\nParameters:\r\n   1) MAC address\r\n"
                                  L"   2) List of interfaces where MAC address was found") &&
          AddStepAlarmRule(L"fb915441-f9d8-4dab-b9e6-1296f3f8ec9f", L"Generate alarm when duplicate MAC address detected",
                           L"DUPLICATE_MAC_ADDRESS_%1", 119) &&
          RecordStepMinor(8);
}

bool UpgradeFrom39_8To39_9()
{
   return RebuildNetworkMapLinks() && RecordStepMinor(9);
}

// One row for each minor, newest first.
const UpgradeStep s_major39Steps[] = {
    {17, 40, 0, UpgradeFrom39_17To40_0},   {16, 39, 17, UpgradeFrom39_16To39_17}, {15, 39, 16, UpgradeFrom39_15To39_16},
    {14, 39, 15, UpgradeFrom39_14To39_15}, {13, 39, 14, UpgradeFrom39_13To39_14}, {12, 39, 13, UpgradeFrom39_12To39_13},
    {11, 39, 12, UpgradeFrom39_11To39_12}, {10, 39, 11, UpgradeFrom39_10To39_11}, {9, 39, 10, UpgradeFrom39_9To39_10},
    {8, 39, 9, UpgradeFrom39_8To39_9},     {7, 39, 8, UpgradeFrom39_7To39_8},     {6, 39, 7, UpgradeFrom39_6To39_7},
    {5, 39, 6, UpgradeFrom39_5To39_6},     {4, 39, 5, UpgradeFrom39_4To39_5},     {3, 39, 4, UpgradeFrom39_3To39_4},
    {2, 39, 3, UpgradeFrom39_2To39_3},     {1, 39, 2, UpgradeFrom39_1To39_2},     {0, 39, 1, UpgradeFrom39_0To39_1},
};
} // namespace

bool UpgradeFromV39()
{
   return RunUpgradeSteps(39, s_major39Steps, sizeof(s_major39Steps) / sizeof(s_major39Steps[0]));
}
