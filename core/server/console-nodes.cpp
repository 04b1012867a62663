// POLL, RECOMMISSION and TRACE: commands on monitored nodes and objects.
#include "console-commands.h"

#include <ovcore-objects-netobj.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-pollable.h>
#include <ovcore-objects-poller-count.h>
#include <ovcore-objects-poller-info.h>
#include <ovcore-objects-lookup.h>
#include <ovcore-server.h>
#include <ovcore-topology-paths.h>
#include <ovsrvconsole.h>
#include <ovtext.h>
#include <ovthreadpool.h>

#include <cwchar>

namespace
{
// Ties a poll type to what is needed to start it by hand: the capability bit an object must have,
// the method to run and the reply if the object does not support it. StartManualPoll searches the
// rows by type.
struct ManualPoll
{
   PollType type;
   // The bit tested against the object's getPollTypes() mask, separate from the enum value above
   // that identifies the poll to RegisterPoller.
   uint32_t pollType;
   // A pointer to member, so the table can name the method without an object. All the forced polls
   // listed must therefore share this signature.
   void (Pollable::*run)(PollerInfo *, ClientSession *, uint32_t);
   // Printed for an object that does not take the poll; null: skipped silently.
   const wchar_t *refusal;
};

// Each type that MatchPollType can return has a row here. A new keyword there needs a new row too,
// or StartManualPoll would finish its loop without starting anything or printing a message.
const ManualPoll s_manualPolls[] = {
    {PollType::STATUS, POLL_TYPE_STATUS, &Pollable::doForcedStatusPoll, nullptr},
    {PollType::CONFIGURATION, POLL_TYPE_CONFIGURATION, &Pollable::doForcedConfigurationPoll, nullptr},
    {PollType::INSTANCE_DISCOVERY, POLL_TYPE_INSTANCE_DISCOVERY, &Pollable::doForcedInstanceDiscoveryPoll, nullptr},
    {PollType::ROUTING_TABLE, POLL_TYPE_ROUTING_TABLE, &Pollable::doForcedRoutingTablePoll,
     L"ERROR: this poll type can only be initiated for node objects\n\n"},
    {PollType::DISCOVERY, POLL_TYPE_DISCOVERY, &Pollable::doForcedDiscoveryPoll,
     L"ERROR: this poll type can only be initiated for node objects\n\n"},
    {PollType::TOPOLOGY, POLL_TYPE_TOPOLOGY, &Pollable::doForcedTopologyPoll,
     L"ERROR: this poll type can only be initiated for node objects\n\n"},
    {PollType::MAP_UPDATE, POLL_TYPE_MAP_UPDATE, &Pollable::doForcedMapUpdatePoll,
     L"ERROR: this poll type can only be initiated for network map objects\n\n"},
};
} // namespace

// The forced poll runs on the poller pool; the console does not wait for it.
static void StartManualPoll(uint32_t objectId, PollType type, ServerConsole *console)
{
   std::shared_ptr<NetObj> object = FindObjectById(objectId);
   // An object that exists but cannot be polled gives null as well, and so gets the same message
   // as an unknown id.
   Pollable *pollable = (object != nullptr) ? object->getPollable() : nullptr;
   if (pollable == nullptr)
   {
      console->printf(L"ERROR: data collection target with ID %d does not exist\n\n", static_cast<int>(objectId));
      return;
   }
   for (const ManualPoll &poll : s_manualPolls)
   {
      if (poll.type != type)
         continue;
      if (!(pollable->getPollTypes() & poll.pollType))
      {
         if (poll.refusal != nullptr)
            console->write(poll.refusal);
         return;
      }
      // Registered only after the refusals above, so no poller entry is created for a poll that
      // will not run.
      PollerInfo *poller = RegisterPoller(type, object);
      // The task captures the shared pointer although it does not use it by name: pollable is a
      // bare pointer obtained from that object, and the captured reference keeps the object alive
      // until the task is finished. The null session means there is no client to receive the
      // poll's output.
      ThreadPoolExecuteTask(g_pollerThreadPool, [pollable, poller, run = poll.run, object] { (pollable->*run)(poller, nullptr, 0); });
      return;
   }
}

// A non-zero objectId is looked up among all objects, else the name among nodes.
static void RecommissionNode(uint32_t objectId, const wchar_t *argument, ServerConsole *console)
{
   std::shared_ptr<NetObj> object = (objectId != 0) ? FindObjectById(objectId) : FindObjectByName(argument, OBJECT_NODE);
   // A lookup can still return an object marked as deleted; it is treated as if it were not there.
   if ((object == nullptr) || object->isDeleted())
   {
      console->printf(L"ERROR: Object \"%ls\" does not exist\n\n", argument);
      return;
   }
   // Needed for the lookup by id, which accepts any class of object, and it is what makes the cast
   // to Node below valid.
   if (object->getObjectClass() != OBJECT_NODE)
   {
      console->write(L"ERROR: Object is not a node\n\n");
      return;
   }
   auto &node = static_cast<Node &>(*object);
   // A decommission time of 0 marks a node that is not decommissioned, so there is nothing to
   // undo.
   if (node.getDecommissionTime() == 0)
   {
      console->printf(L"ERROR: Node %ls [%u] is not decommissioned\n\n", node.getName(), node.getId());
      return;
   }
   node.recommission();
   console->printf(L"Node %ls [%u] recommissioned; node remains unmanaged\n\n", node.getName(), node.getId());
}

// A node of the trace, or null once the error is printed.
static std::shared_ptr<Node> FindTraceEnd(uint32_t id, ServerConsole *console)
{
   std::shared_ptr<NetObj> object = FindObjectById(id);
   if (object == nullptr)
   {
      console->printf(L"ERROR: Object with ID %d does not exist\n\n", static_cast<int>(id));
      return nullptr;
   }
   if (object->getObjectClass() != OBJECT_NODE)
   {
      console->write(L"ERROR: Object is not a node\n\n");
      return nullptr;
   }
   // The class check above makes this cast valid. The result shares ownership with the object
   // found, so the node stays alive for the caller.
   return std::static_pointer_cast<Node>(object);
}

// Resolves the source before the destination and stops at the first that fails. FindTraceEnd has
// printed the reason by then, so nothing is added here.
static void TraceNetworkPath(uint32_t sourceId, uint32_t destinationId, ServerConsole *console)
{
   std::shared_ptr<Node> source = FindTraceEnd(sourceId, console);
   if (source == nullptr)
      return;
   std::shared_ptr<Node> destination = FindTraceEnd(destinationId, console);
   if (destination == nullptr)
      return;
   std::shared_ptr<NetworkPath> path = TraceRoute(source, destination);
   // The temporary string for the source address lives until the end of this full expression,
   // which covers the printf call.
   console->printf(L"Trace from %ls to %ls (%d hops, %ls, source IP %ls):\n", source->getName(), destination->getName(), path->getHopCount(),
                   path->isComplete() ? L"complete" : L"incomplete", path->getSourceAddress().toString().cstr());
   path->print(console, 3);
   console->write(L"\n");
}

// Matching order of the poll types; each may be cut to one letter.
static bool MatchPollType(const wchar_t *word, PollType *type)
{
   // The keywords all begin with different letters, which is what makes one letter unambiguous. A
   // new keyword that shares an initial would be hidden behind the earlier row for that one
   // letter.
   static const struct
   {
      const wchar_t *keyword;
      PollType type;
   } types[] = {
       {L"STATUS", PollType::STATUS},       {L"CONFIGURATION", PollType::CONFIGURATION},
       {L"DISCOVERY", PollType::DISCOVERY}, {L"INSTANCE", PollType::INSTANCE_DISCOVERY},
       {L"MAP", PollType::MAP_UPDATE},      {L"ROUTING-TABLE", PollType::ROUTING_TABLE},
       {L"TOPOLOGY", PollType::TOPOLOGY},
   };
   for (const auto &t : types)
   {
      if (IsCommand(t.keyword, word, 1))
      {
         *type = t.type;
         return true;
      }
   }
   // The output type has not been written in this case, so callers must test the result before
   // using it.
   return false;
}

int ConsolePoll(const wchar_t *arguments, ServerConsole *console)
{
   wchar_t typeText[CONSOLE_WORD_SIZE], idText[CONSOLE_WORD_SIZE];
   ExtractWordW(ExtractWordW(arguments, typeText), idText);
   if (typeText[0] == 0)
   {
      console->write(L"Usage POLL [CONFIGURATION|DISCOVERY|STATUS|TOPOLOGY|INSTANCE|ROUTING-TABLE] <node>\n");
      return CONSOLE_CONTINUE;
   }
   PollType type;
   if (!MatchPollType(typeText, &type))
   {
      console->write(L"Usage POLL [CONFIGURATION|DISCOVERY|STATUS|TOPOLOGY|INSTANCE|ROUTING-TABLE] <object>\n");
      return CONSOLE_CONTINUE;
   }
   // Polls accept only an id; unlike RECOMMISSION there is no lookup by name. Zero stands for an
   // unusable id and is never passed on.
   uint32_t objectId = ParseConsoleObjectId(idText);
   if (objectId == 0)
   {
      console->write(L"ERROR: Invalid or missing object ID\n\n");
      return CONSOLE_CONTINUE;
   }
   StartManualPoll(objectId, type, console);
   return CONSOLE_CONTINUE;
}

// Takes the whole rest of the line as one argument instead of a single word, so a node name
// containing blanks can be given as it is.
int ConsoleRecommission(const wchar_t *arguments, ServerConsole *console)
{
   wchar_t argument[CONSOLE_WORD_SIZE];
   // Trimming works in place and the arguments are const, hence the copy. Text beyond the buffer
   // size is cut off.
   wcslcpy(argument, arguments, CONSOLE_WORD_SIZE);
   TrimW(argument);
   if (argument[0] == 0)
   {
      console->write(L"ERROR: Invalid or missing node ID or name\n\n");
      return CONSOLE_CONTINUE;
   }
   // Text that yields a non-zero id is used as an id, so "recommission 120" looks for object 120
   // and not for a node named 120. A result of 0 makes the function search by name.
   RecommissionNode(ParseConsoleObjectId(argument), argument, console);
   return CONSOLE_CONTINUE;
}

int ConsoleTrace(const wchar_t *arguments, ServerConsole *console)
{
   wchar_t first[CONSOLE_WORD_SIZE], second[CONSOLE_WORD_SIZE];
   ExtractWordW(ExtractWordW(arguments, first), second);
   uint32_t sourceId = ParseConsoleObjectId(first);
   uint32_t destinationId = ParseConsoleObjectId(second);
   // Both ids are checked together before any lookup, so one message covers a missing or invalid
   // word in either position.
   if (sourceId == 0 || destinationId == 0)
   {
      console->write(L"ERROR: Invalid or missing node id(s)\n\n");
      return CONSOLE_CONTINUE;
   }
   TraceNetworkPath(sourceId, destinationId, console);
   return CONSOLE_CONTINUE;
}
