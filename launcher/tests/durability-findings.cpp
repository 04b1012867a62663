// The findings of the durability tests and benchmark (see durability-findings.h).
#include "durability-findings.h"

#include <wait-until.h>

namespace
{
// Enough answers that a loss can show: a fault after only a few writes could pass the checks with
// hardly anything at stake.
constexpr size_t SETTLED_CREATIONS = 20;
constexpr size_t SETTLED_PUSHES = 10;

bool ServedWithName(const WebEndpoint &endpoint, const std::string &token, uint32_t id, const std::string &name)
{
   WebReply reply = WebRequest(endpoint, "GET", "/v1/objects/" + std::to_string(id), token);
   // Compares raw text, so it depends on the server writing one space after the colon and on names
   // that need no JSON escaping. The name is checked as well as the status, since an id given to
   // another object would also answer 200.
   return reply.status == 200 && reply.body.find("\"name\": \"" + name + "\"") != std::string::npos;
}
} // namespace

PushItem MakePushItem(const WebEndpoint &endpoint, const std::string &token)
{
   WebReply collector =
       WebRequest(endpoint, "POST", "/v1/objects", token,
                  "{\"class\":\"Collector\",\"name\":\"pushed values\",\"parentId\":" + std::to_string(CONTAINER_PARENT_ID) + "}");
   uint32_t objectId = LocatedId(collector);
   // The item is made under the collector's id, so without one there is nothing to go on with. Any
   // refusal gives the same pair of zeros, never a collector without its item.
   if (collector.status != 201 || objectId == 0)
      return PushItem{0, 0};
   WebReply item = WebRequest(endpoint, "POST", "/v1/objects/" + std::to_string(objectId) + "/data-collection/configuration", token,
                              "{\"type\":\"item\",\"name\":\"Pushed.Value\",\"origin\":\"push\",\"dataType\":\"int64\"}");
   uint32_t itemId = LocatedItemId(item);
   return (item.status == 201 && itemId != 0) ? PushItem{objectId, itemId} : PushItem{0, 0};
}

uint32_t MakeDeletedItem(const WebEndpoint &endpoint, const std::string &token, uint32_t objectId)
{
   std::string items = "/v1/objects/" + std::to_string(objectId) + "/data-collection/configuration";
   WebReply item = WebRequest(endpoint, "POST", items, token,
                              "{\"type\":\"item\",\"name\":\"Deleted.Value\",\"origin\":\"push\",\"dataType\":\"int64\"}");
   uint32_t itemId = LocatedItemId(item);
   if (item.status != 201 || itemId == 0)
      return 0;
   WebReply deleted = WebRequest(endpoint, "DELETE", items + "/" + std::to_string(itemId), token);
   return (deleted.status == 204) ? itemId : 0;
}

std::set<std::string> DeletedItemRows(const RowReader &rows, uint32_t itemId)
{
   std::set<std::string> left;
   // The result holds table names, not rows: an item gone from items but left in raw_dci_values
   // gives {"raw_dci_values"}.
   for (const char *table : {"items", "raw_dci_values"})
   {
      if (!rows("SELECT item_id FROM " + std::string(table) + " WHERE item_id=" + std::to_string(itemId)).empty())
         left.insert(table);
   }
   return left;
}

bool WaitForSettledLoad(const WriteLoad &load, int timeoutSeconds)
{
   // The cutoff is worked out anew on each try, so pushes come to count as they age. Ten of them
   // must be over four seconds old, so a load just started cannot settle sooner than that.
   return WaitUntil(
       [&]
       {
          std::vector<WriteAnswer> answers = load.answers();
          return AcknowledgedCreations(answers).size() >= SETTLED_CREATIONS &&
                 AcknowledgedPushes(answers, WritersAgeBefore(WallClock::now())).size() >= SETTLED_PUSHES;
       },
       timeoutSeconds * 1000);
}

bool WaitForCreationAnswers(const WriteLoad &load, WallClock::time_point sentAfter, size_t count, int timeoutSeconds)
{
   return WaitUntil([&] { return CreationAnswersSentAfter(load.answers(), sentAfter) >= count; }, timeoutSeconds * 1000);
}

size_t CreationAnswersSentAfter(const std::vector<WriteAnswer> &answers, WallClock::time_point moment)
{
   size_t count = 0;
   for (const WriteAnswer &answer : answers)
   {
      // Goes by the time of sending and not by the status, so refused creations count too. One
      // sent exactly at the moment does not.
      if (answer.kind == WriteKind::CREATION && answer.sent > moment)
         count++;
   }
   return count;
}

WallClock::time_point WritersAgeBefore(WallClock::time_point moment)
{
   // One second of writers' age and three of room: for a moment of 12:00:10 this gives 12:00:06.
   return moment - WRITER_AGE - SLOW_MACHINE_ROOM;
}

std::vector<uint32_t> CreationsNotStored(const std::map<uint32_t, std::string> &acknowledged, const RowReader &rows)
{
   std::set<std::string> stored = rows("SELECT object_id,name FROM object_properties");
   std::vector<uint32_t> missing;
   for (const auto &[id, name] : acknowledged)
   {
      // A row reads as id and name joined by "|", such as "17|name", so an object stored under the
      // right id with another name is also missing. One query serves all the ids.
      if (stored.count(std::to_string(id) + "|" + name) == 0)
         missing.push_back(id);
   }
   return missing;
}

std::vector<uint32_t> CreationsNotServed(const std::map<uint32_t, std::string> &acknowledged, const WebEndpoint &endpoint,
                                         const std::string &token)
{
   std::vector<uint32_t> missing;
   for (const auto &[id, name] : acknowledged)
   {
      if (!ServedWithName(endpoint, token, id, name))
         missing.push_back(id);
   }
   return missing;
}

std::vector<int64_t> ValuesNotStored(const std::vector<int64_t> &acknowledged, const RowReader &rows, const PushItem &item)
{
   std::set<std::string> stored =
       rows("SELECT idata_value FROM idata_" + std::to_string(item.objectId) + " WHERE item_id=" + std::to_string(item.itemId));
   std::vector<int64_t> missing;
   for (int64_t value : acknowledged)
   {
      // Values are compared as decimal text, the form in which the reader gives them. With nothing
      // acknowledged the result is empty, so callers should first have waited for a settled load.
      if (stored.count(std::to_string(value)) == 0)
         missing.push_back(value);
   }
   return missing;
}

uint32_t WaitForFirstCreation(const std::function<std::string()> &log, const std::string &address, const std::string &password,
                              int timeoutSeconds)
{
   WebEndpoint endpoint{address, 0};
   std::string token;
   uint32_t id = 0;
   WaitUntil(
       [&]
       {
          // Read again on every try, because the server may not have logged its port yet; 0 means
          // try later.
          endpoint.port = LoggedWebApiPort(log());
          if (endpoint.port == 0)
             return false;
          // A token is kept once obtained, so later tries repeat only the creation and not the
          // login.
          if (token.empty())
             token = WebLogin(endpoint, password);
          // The assignment inside the condition keeps the id for the return; a failed creation
          // sets it to 0, which is also what a time-out leaves.
          return !token.empty() && (id = CreateContainer(endpoint, token, "first after fault")) != 0;
       },
       timeoutSeconds * 1000);
   return id;
}

NewIds CreateAfterFault(const std::map<uint32_t, std::string> &acknowledged, const WebEndpoint &endpoint, const std::string &token)
{
   NewIds ids;
   for (int i = 0; i < CREATIONS_AFTER_FAULT; i++)
   {
      uint32_t id = CreateContainer(endpoint, token, "after fault " + std::to_string(i));
      if (id == 0)
         ids.refused++;
      else if (acknowledged.count(id) != 0)
         ids.reused.push_back(id);
   }
   return ids;
}
