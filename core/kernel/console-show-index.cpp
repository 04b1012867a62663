// SHOW INDEX: the entries of one of the global object indexes.
#include "console-show.h"

#include "ovcore-object-indexes.h"

#include <ovtext.h>

static void DumpIndex(ServerConsole *console, ObjectIndex *index)
{
   index->forEach(
       [console](NetObj *object)
       {
          console->printf(L"%08X %p %ls\n", object->getId(), static_cast<void *>(object), object->getName());
          return EnumerationCallbackResult::CONTINUE;
       });
}

static void DumpGuidIndex(ServerConsole *console)
{
   g_idxObjectByGUID.forEach(
       [](const void *key, NetObj *object, void *context)
       {
          wchar_t guid[64];
          uuid(static_cast<const uint8_t *>(key)).toString(guid);
          static_cast<ServerConsole *>(context)->printf(L"%ls [%7u] %ls\n", guid, object->getId(), object->getName());
       },
       console);
}

static void DumpAddressIndex(ServerConsole *console, InetAddressIndex *index)
{
   index->forEach(
       [](const InetAddress &address, NetObj *object, void *context)
       {
          static_cast<ServerConsole *>(context)->printf(L"%-40ls [%7u] %ls [%d]\n", address.toString().cstr(), object->getId(),
                                                        object->getName(), static_cast<int>(object->getId()));
       },
       console);
}

// A zone keeps address indexes of its own once zoning is on; zones carry no
// indexes in this build, so an existing zone lists nothing.
static void DumpZoneAddressIndex(ServerConsole *console, const wchar_t *modifiers)
{
   wchar_t modifier[CONSOLE_WORD_SIZE], uinText[CONSOLE_WORD_SIZE];
   ExtractWordW(ExtractWordW(modifiers, modifier), uinText);
   if (!IsCommand(L"ZONE", modifier, 1))
   {
      console->write(L"ERROR: Invalid index modifier\n\n");
      return;
   }
   int64_t uin;
   if (!ParseConsoleInteger(uinText, 0, INT32_MIN, INT32_MAX, &uin) || g_idxZoneByUIN.get(static_cast<uint64_t>(uin)) == nullptr)
      console->write(L"ERROR: Invalid zone UIN\n\n");
}

static void ShowAddressIndex(ServerConsole *console, InetAddressIndex *index, const wchar_t *modifiers)
{
   wchar_t modifier[CONSOLE_WORD_SIZE];
   ExtractWordW(modifiers, modifier);
   if (modifier[0] == 0)
      DumpAddressIndex(console, index);
   else
      DumpZoneAddressIndex(console, modifiers);
}

struct IndexName
{
   const wchar_t *name;
   int minLength;
   ObjectIndex *objectIndex;
   InetAddressIndex *addressIndex;
};

// Matching order; an index with neither pointer is the GUID index.
static const IndexName s_indexes[] = {
    {L"CONDITION", 1, &g_idxConditionById, nullptr}, {L"GUID", 1, nullptr, nullptr},
    {L"ID", 2, &g_idxObjectById, nullptr},           {L"INTERFACE", 2, nullptr, &g_idxInterfaceByAddr},
    {L"NETMAP", 4, &g_idxNetMapById, nullptr},       {L"NODEADDR", 5, nullptr, &g_idxNodeByAddr},
    {L"NODEID", 5, &g_idxNodeById, nullptr},         {L"SENSOR", 2, &g_idxSensorById, nullptr},
    {L"SUBNET", 2, nullptr, &g_idxSubnetByAddr},     {L"ZONE", 1, &g_idxZoneByUIN, nullptr},
};

void ShowIndex(const wchar_t *arguments, ServerConsole *console)
{
   wchar_t name[CONSOLE_WORD_SIZE];
   const wchar_t *modifiers = ExtractWordW(arguments, name);
   if (name[0] == 0)
   {
      console->write(L"ERROR: Missing parameters\nSyntax:\n   SHOW INDEX name [ZONE uin]\n"
                     L"Valid names are: CONDITION, ID, INTERFACE, NODEADDR, NODEID, SUBNET, ZONE\n\n");
      return;
   }
   for (const IndexName &index : s_indexes)
   {
      if (!IsCommand(index.name, name, index.minLength))
         continue;
      if (index.objectIndex != nullptr)
         DumpIndex(console, index.objectIndex);
      else if (index.addressIndex != nullptr)
         ShowAddressIndex(console, index.addressIndex, modifiers);
      else
         DumpGuidIndex(console);
      return;
   }
   console->write(L"ERROR: Invalid index name\n\n");
}
