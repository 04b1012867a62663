// SHOW INDEX: the entries of one of the global object indexes.
#include "console-show.h"

#include "ovcore-classes-zone.h"
#include "ovcore-objects-indexes.h"
#include "ovcore-objects-lookup-address.h"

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

// While zoning is on a zone keeps address indexes of its own; the zone's
// index of the name asked for is listed.
static void DumpZoneAddressIndex(ServerConsole *console, InetAddressIndex *globalIndex, const wchar_t *modifiers)
{
   wchar_t modifier[CONSOLE_WORD_SIZE], uinText[CONSOLE_WORD_SIZE];
   ExtractWordW(ExtractWordW(modifiers, modifier), uinText);
   if (!IsCommand(L"ZONE", modifier, 1))
   {
      console->write(L"ERROR: Invalid index modifier\n\n");
      return;
   }
   int64_t uin;
   std::shared_ptr<Zone> zone;
   if (ParseConsoleInteger(uinText, 0, INT32_MIN, INT32_MAX, &uin))
      zone = FindZoneByUIN(static_cast<int32_t>(uin));
   if (zone == nullptr)
   {
      console->write(L"ERROR: Invalid zone UIN\n\n");
      return;
   }
   if (globalIndex == &g_idxNodeByAddr)
      zone->dumpNodeIndex(console);
   else if (globalIndex == &g_idxInterfaceByAddr)
      zone->dumpInterfaceIndex(console);
   else
      zone->dumpSubnetIndex(console);
}

static void ShowAddressIndex(ServerConsole *console, InetAddressIndex *index, const wchar_t *modifiers)
{
   wchar_t modifier[CONSOLE_WORD_SIZE];
   ExtractWordW(modifiers, modifier);
   if (modifier[0] == 0)
      DumpIndex(console, index);
   else
      DumpZoneAddressIndex(console, index, modifiers);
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
