// The physical links between interfaces and patch panel ports: the index
// by identifier and by end, the rules of creation and change, their
// listing by rights, their removal with an end's object or panel, and
// their rows written in the background.
#include "ovcore-business-physical-links.h"
#include "ovcore-business.h"
#include "physical-link-ends.h"

#include "ovcore-kernel-db-merge.h"
#include "ovcore-kernel-ids.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-classes.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-netobj.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovdb.h>
#include <ovheap.h>
#include <ovjson.h>
#include <ovlog.h>
#include <ovrcc.h>
#include <ovthreadpool.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace
{
// Each link takes 20 field numbers, of which ten are used: the identifier, the description, then
// four for each end. The third link of a list starts at 0x40000000 + 2 * 20 = 0x40000028, and its
// second end at 0x4000002E. LinkFromMessage reads a single link from the base with the same
// offsets, so both sides must change together.
constexpr uint32_t LINK_FIELDS_BASE = 0x40000000;
constexpr uint32_t LINK_FIELDS_STRIDE = 20;
// Saves and deletes share this one key, so a delete queued after a save of the same link also runs
// after it.
const wchar_t *const WRITE_QUEUE = L"PhysicalLink";

// Guards s_links and s_linksByEnd as one unit. It is not recursive: code holding it must not call
// FindLink or the snapshot functions, which take it themselves.
std::mutex s_linksLock;
// A stored link is never edited in place; a change puts a new object under the same identifier.
// Snapshots therefore stay consistent without the lock, and comparing pointers tells whether a
// link has changed.
std::map<uint32_t, std::shared_ptr<const PhysicalLink>> s_links;
std::map<PhysicalLinkSocket, uint32_t> s_linksByEnd;
// Atomic because it is set and read without s_linksLock.
std::atomic<void (*)()> s_notifier{nullptr};

// Callers release s_linksLock first, so a notifier may read the links again without deadlock.
void NotifyLinksChanged()
{
   // Loaded once, so the null test and the call see the same pointer even if it is replaced in
   // between.
   void (*notifier)() = s_notifier.load();
   if (notifier != nullptr)
      notifier();
}

// On the "CLIENT" pool, one at a time in the order queued. A process that
// has no such pool (tools, tests of the index alone) keeps links in memory.
void QueueWrite(std::function<bool(db_handle_t *)> write, uint32_t linkId)
{
   ThreadPool *pool = ThreadPoolGetByName(L"CLIENT");
   if (pool == nullptr)
   {
      ovlog_debug(5, L"Physical link [%u] kept in memory only: no client thread pool to write it", linkId);
      return;
   }
   // The task captures copies, since it runs after the caller has returned.
   ThreadPoolExecuteSerializedTask(
       pool, WRITE_QUEUE,
       [write, linkId]
       {
          // Taken inside the task, so the thread that changed the link does not wait for a
          // database connection.
          db_handle_t *hdb = DBConnectionPoolAcquireConnection();
          if (!write(hdb))
             ovlog_write(OVLOG_ERROR, L"Physical link [%u] could not be written to the database; the server keeps it in memory only",
                         linkId);
          DBConnectionPoolReleaseConnection(hdb);
       });
}

// The order here is the order of binding in SaveLink: description is parameter 1, the left end 2
// to 5, the right end 6 to 9. The list ends at the null pointer. LoadPhysicalLinks selects the
// same columns by name, so a new column has to be added in all three places.
const wchar_t *const s_linkColumns[] = {
    L"description",     L"left_object_id",        L"left_patch_pannel_id", L"left_port_number", L"left_front",
    L"right_object_id", L"right_patch_pannel_id", L"right_port_number",    L"right_front",      nullptr};

// Writes one row, new or existing, by merging on the identifier. An end's nodeId and rack flag are
// not stored, as MakeLinkEnd finds them again at load.
bool SaveLink(db_handle_t *hdb, const PhysicalLink &link)
{
   DBStatementOwner statement = DBPrepareMerge(hdb, L"physical_links", L"id", link.id, s_linkColumns);
   if (statement == nullptr)
      return false;
   // Bound as static text, so the link must outlive the execution; the pointer captured by
   // QueueSave sees to that.
   DBBind(statement.get(), 1, DB_SQLTYPE_VARCHAR, link.description.cstr(), DB_BIND_STATIC, 255);
   int column = 2;
   for (const PhysicalLinkEnd *end : {&link.left, &link.right})
   {
      DBBind(statement.get(), column++, DB_SQLTYPE_INTEGER, end->objectId);
      DBBind(statement.get(), column++, DB_SQLTYPE_INTEGER, end->patchPanelId);
      DBBind(statement.get(), column++, DB_SQLTYPE_INTEGER, end->portNumber);
      DBBind(statement.get(), column++, DB_SQLTYPE_VARCHAR, end->front ? L"1" : L"0", DB_BIND_STATIC);
   }
   // After two ends of four columns each, column has gone from 2 to 10, the place of the key
   // behind the nine data columns.
   DBBind(statement.get(), column, DB_SQLTYPE_INTEGER, link.id);
   bool saved = DBExecute(statement.get());
   return saved;
}

// The task holds this version of the link, not its identifier. Two quick changes thus write two
// versions in order, and the row ends with the later one.
void QueueSave(const std::shared_ptr<const PhysicalLink> &link)
{
   QueueWrite([link](db_handle_t *hdb) { return SaveLink(hdb, *link); }, link->id);
}

void QueueDelete(uint32_t linkId)
{
   QueueWrite([linkId](db_handle_t *hdb) { return ExecuteQueryOnObject(hdb, linkId, L"DELETE FROM physical_links WHERE id=?"); }, linkId);
}

// Both indexes; the caller holds s_linksLock. An end another link holds
// (rows stored before the rules) stays that link's.
void InsertLocked(const std::shared_ptr<const PhysicalLink> &link)
{
   // Replaces a link with the same identifier. The old version's ends must already be gone through
   // EraseLocked, or their sockets would stay taken.
   s_links[link->id] = link;
   s_linksByEnd.emplace(SocketOf(link->left), link->id);
   s_linksByEnd.emplace(SocketOf(link->right), link->id);
}

// Needs the stored version of the link, since the sockets to free are found from its ends; a
// changed copy would leave the old ones behind. The caller holds s_linksLock.
void EraseLocked(const PhysicalLink &link)
{
   for (const PhysicalLinkEnd *end : {&link.left, &link.right})
   {
      auto entry = s_linksByEnd.find(SocketOf(*end));
      // The socket may belong to another link. If links 5 and 9 both name it and 5 was inserted
      // first, erasing 9 must leave the entry of 5 in place.
      if ((entry != s_linksByEnd.end()) && (entry->second == link.id))
         s_linksByEnd.erase(entry);
   }
   s_links.erase(link.id);
}

// The links the filter selects leave both indexes; their rows are deleted
// and clients told once.
void DeleteMatching(const std::function<bool(const PhysicalLinkEnd &)> &matches)
{
   std::vector<uint32_t> removed;
   {
      std::lock_guard<std::mutex> guard(s_linksLock);
      // Collected first because EraseLocked removes from s_links, which would invalidate the
      // iterator of the loop above. The pointers also keep each link alive while it is being
      // erased.
      std::vector<std::shared_ptr<const PhysicalLink>> selected;
      for (const auto &entry : s_links)
      {
         if (matches(entry.second->left) || matches(entry.second->right))
            selected.push_back(entry.second);
      }
      for (const auto &link : selected)
      {
         EraseLocked(*link);
         removed.push_back(link->id);
      }
   }
   // Queued after the lock is released; only the identifiers are needed by then.
   for (uint32_t linkId : removed)
      QueueDelete(linkId);
   if (!removed.empty())
      NotifyLinksChanged();
}

// For the ends a client asks for: an object that does not exist counts as refused.
bool MayModify(uint32_t objectId, uint32_t userId)
{
   std::shared_ptr<NetObj> object = FindObjectById(objectId);
   return (object != nullptr) && object->checkAccessRights(userId, OBJECT_ACCESS_MODIFY);
}

// An end object that no longer exists does not keep its link from change.
bool MayModifyOrGone(uint32_t objectId, uint32_t userId)
{
   std::shared_ptr<NetObj> object = FindObjectById(objectId);
   return (object == nullptr) || object->checkAccessRights(userId, OBJECT_ACCESS_MODIFY);
}

// A missing object counts as unreadable, so a link whose two end objects are both gone is not
// listed.
bool Readable(uint32_t objectId, uint32_t userId)
{
   std::shared_ptr<NetObj> object = FindObjectById(objectId);
   return (object != nullptr) && object->checkAccessRights(userId, OBJECT_ACCESS_READ);
}

// Writes the four fields of one end. A hidden end is sent as zeros, so the receiver learns that
// the cable exists but not where it leads.
void FillEnd(OVCPMessage *msg, uint32_t fieldId, const PhysicalLinkEnd &end, bool visible)
{
   msg->setField(fieldId, visible ? end.objectId : 0);
   msg->setField(fieldId + 1, visible ? end.patchPanelId : 0);
   msg->setField(fieldId + 2, visible ? end.portNumber : 0);
   msg->setField(fieldId + 3, static_cast<int16_t>((visible && end.front) ? 1 : 0));
}

// The object's id, and for a rack listed without a patch panel its nodes.
std::set<uint32_t> FilterSet(const NetObj &object, uint32_t patchPanelId)
{
   std::set<uint32_t> ids = {object.getId()};
   if ((object.getObjectClass() == OBJECT_RACK) && (patchPanelId == 0))
   {
      // The array returned is owned here and freed on leaving the block. With the nodes added, a
      // rack's listing includes cables on the interfaces of the equipment in it; with a patch
      // panel given, only the rack's own ends match.
      std::unique_ptr<SharedObjectArray<NetObj>> nodes(object.getChildren(OBJECT_NODE));
      for (int i = 0; i < nodes->size(); i++)
         ids.insert(nodes->get(i)->getId());
   }
   return ids;
}

// An interface end carries its node's identifier as well, so asking for a node finds the cables of
// its interfaces.
bool Touches(const PhysicalLinkEnd &end, const std::set<uint32_t> &ids)
{
   return (ids.count(end.objectId) > 0) || (ids.count(end.nodeId) > 0);
}

// Identifier 0 asks for a new link. The node and the rack flag come from MakeLinkEnd's lookup, not
// from the sender.
std::shared_ptr<PhysicalLink> LinkFromMessage(const OVCPMessage &msg)
{
   auto link = std::make_shared<PhysicalLink>();
   link->id = msg.getFieldAsUInt32(LINK_FIELDS_BASE);
   // The string is a separate allocation, or null when there is no such field; it is freed once
   // copied.
   wchar_t *description = msg.getFieldAsString(LINK_FIELDS_BASE + 1);
   link->description = (description != nullptr) ? description : L"";
   MemFree(description);
   link->left = MakeLinkEnd(msg.getFieldAsUInt32(LINK_FIELDS_BASE + 2), msg.getFieldAsUInt32(LINK_FIELDS_BASE + 3),
                            msg.getFieldAsUInt32(LINK_FIELDS_BASE + 4), msg.getFieldAsBoolean(LINK_FIELDS_BASE + 5));
   link->right = MakeLinkEnd(msg.getFieldAsUInt32(LINK_FIELDS_BASE + 6), msg.getFieldAsUInt32(LINK_FIELDS_BASE + 7),
                             msg.getFieldAsUInt32(LINK_FIELDS_BASE + 8), msg.getFieldAsBoolean(LINK_FIELDS_BASE + 9));
   return link;
}

// The pointer stays valid after the lock is released but may no longer be the current version.
// Callers that go on to change the index compare it again under the lock.
std::shared_ptr<const PhysicalLink> FindLink(uint32_t linkId)
{
   std::lock_guard<std::mutex> guard(s_linksLock);
   auto entry = s_links.find(linkId);
   return (entry != s_links.end()) ? entry->second : nullptr;
}

// Under s_linksLock: an end of the link already held by another link.
bool HasConflictLocked(const PhysicalLink &link)
{
   // A link's own sockets do not count, so a change that keeps an end or only edits the
   // description passes. A new link still has identifier 0 here and conflicts with the holder of
   // either socket.
   for (const PhysicalLinkEnd *end : {&link.left, &link.right})
   {
      auto holder = s_linksByEnd.find(SocketOf(*end));
      if ((holder != s_linksByEnd.end()) && (holder->second != link.id))
         return true;
   }
   return false;
}
} // namespace

// Returns a new reference that the caller has to release. An empty description becomes null.
json_t *PhysicalLink::toJson() const
{
   json_t *json = json_object();
   json_object_set_new(json, "id", json_integer(id));
   json_object_set_new(json, "description", description.isEmpty() ? json_null() : json_string_w(description.cstr()));
   for (auto [side, end] : {std::pair<const char *, const PhysicalLinkEnd *>{"left", &left}, {"right", &right}})
   {
      // The side gives the member names, such as "leftObjectId" and "rightPortNumber".
      std::string prefix(side);
      json_object_set_new(json, (prefix + "ObjectId").c_str(), json_integer(end->objectId));
      json_object_set_new(json, (prefix + "PatchPannelId").c_str(), json_integer(end->patchPanelId));
      json_object_set_new(json, (prefix + "PortNumber").c_str(), json_integer(end->portNumber));
      json_object_set_new(json, (prefix + "Front").c_str(), json_boolean(end->front));
   }
   return json;
}

// A null pointer turns the notifications off.
void SetPhysicalLinksChangeNotifier(void (*notifier)())
{
   s_notifier = notifier;
}

// Racks, interfaces and their nodes must be loaded before this runs: MakeLinkEnd looks them up
// here, and an end not found gets node 0 and no rack flag. A failed query returns false and leaves
// the index as it was.
bool LoadPhysicalLinks()
{
   ovlog_debug(1, L"Loading physical links");
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_result_t *result =
       DBSelect(hdb, L"SELECT id,description,left_object_id,left_patch_pannel_id,left_port_number,left_front,right_object_id,"
                     L"right_patch_pannel_id,right_port_number,right_front FROM physical_links");
   DBConnectionPoolReleaseConnection(hdb);
   if (result == nullptr)
      return false;
   std::vector<std::shared_ptr<const PhysicalLink>> links;
   int count = DBGetNumRows(result);
   for (int row = 0; row < count; row++)
   {
      auto link = std::make_shared<PhysicalLink>();
      link->id = DBGetFieldUInt32(result, row, 0);
      // Room for the 255 characters SaveLink binds and the terminator.
      wchar_t description[256] = L"";
      DBGetField(result, row, 1, description, 256);
      link->description = description;
      link->left = MakeLinkEnd(DBGetFieldUInt32(result, row, 2), DBGetFieldUInt32(result, row, 3), DBGetFieldUInt32(result, row, 4),
                               DBGetFieldInt32(result, row, 5) != 0);
      link->right = MakeLinkEnd(DBGetFieldUInt32(result, row, 6), DBGetFieldUInt32(result, row, 7), DBGetFieldUInt32(result, row, 8),
                                DBGetFieldInt32(result, row, 9) != 0);
      links.push_back(link);
   }
   DBFreeResult(result);
   // The lock is taken only when all rows are read, so other threads see either the old index or
   // the full new one.
   std::lock_guard<std::mutex> guard(s_linksLock);
   s_links.clear();
   s_linksByEnd.clear();
   for (const auto &link : links)
      InsertLocked(link);
   return true;
}

// Without an object the listing covers all links, subject to the patch panel filter and the user's
// rights.
void FillPhysicalLinksMessage(const NetObj *object, uint32_t userId, uint32_t patchPanelId, OVCPMessage *msg)
{
   std::set<uint32_t> ids;
   if (object != nullptr)
      ids = FilterSet(*object, patchPanelId);
   uint32_t fieldId = LINK_FIELDS_BASE;
   uint32_t count = 0;
   for (const auto &entry : SnapshotPhysicalLinks())
   {
      const PhysicalLink &link = *entry;
      // The end belonging to the requested object is sent first. For node 7, a link from an
      // interface of node 3 on the left to one of node 7 on the right goes out with its ends
      // exchanged. When both ends belong to the object, the right one comes first.
      bool reversed = (object != nullptr) && Touches(link.right, ids);
      if ((object != nullptr) && !reversed && !Touches(link.left, ids))
         continue;
      if ((patchPanelId != 0) && (link.left.patchPanelId != patchPanelId) && (link.right.patchPanelId != patchPanelId))
         continue;
      bool leftVisible = Readable(link.left.objectId, userId);
      bool rightVisible = Readable(link.right.objectId, userId);
      // One readable end is enough to list the link; FillEnd blanks the other.
      if (!leftVisible && !rightVisible)
         continue;
      msg->setField(fieldId, link.id);
      msg->setField(fieldId + 1, link.description.cstr());
      FillEnd(msg, fieldId + 2, reversed ? link.right : link.left, reversed ? rightVisible : leftVisible);
      FillEnd(msg, fieldId + 6, reversed ? link.left : link.right, reversed ? leftVisible : rightVisible);
      fieldId += LINK_FIELDS_STRIDE;
      count++;
   }
   // Set last, since skipped links use up neither a field range nor a count.
   msg->setField(VID_PHYSICAL_LINK_COUNT, count);
}

// Creates a link when the identifier is 0, otherwise replaces the stored one. Rights are checked
// before the lock is taken; the conflict check and the insertion then share one lock, so two
// requests cannot both take the same socket.
uint32_t UpdatePhysicalLinkFromMessage(const OVCPMessage &msg, uint32_t userId)
{
   std::shared_ptr<PhysicalLink> link = LinkFromMessage(msg);
   if (!MayModify(link->left.objectId, userId) || !MayModify(link->right.objectId, userId))
      return RCC_ACCESS_DENIED;
   std::shared_ptr<const PhysicalLink> stored;
   if (link->id != 0)
   {
      stored = FindLink(link->id);
      if (stored == nullptr)
         return RCC_INVALID_PHYSICAL_LINK_ID;
      // The ends being given up need the right too, or a user could pull a cable off objects they
      // may not modify.
      if (!MayModifyOrGone(stored->left.objectId, userId) || !MayModifyOrGone(stored->right.objectId, userId))
         return RCC_ACCESS_DENIED;
   }
   // The two faces of one port are different sockets and may be joined. Two ends on the same
   // interface are equal whatever panel or port they give, as SocketOf ignores those outside a
   // rack.
   if (SocketOf(link->left) == SocketOf(link->right))
      return RCC_INVALID_PHYSICAL_LINK_ID;
   {
      std::lock_guard<std::mutex> guard(s_linksLock);
      if (stored != nullptr)
      {
         // Changed or removed since its ends were checked.
         auto current = s_links.find(link->id);
         if ((current == s_links.end()) || (current->second != stored))
            return RCC_INVALID_PHYSICAL_LINK_ID;
      }
      // Tested before anything is erased, so a refused change leaves the index untouched.
      if (HasConflictLocked(*link))
         return RCC_INVALID_PHYSICAL_LINK_ID;
      // The old ends are freed before the new ones go in; otherwise an abandoned socket would
      // still point to this link.
      if (stored != nullptr)
         EraseLocked(*stored);
      else
         link->id = CreateUniqueId(IDG_PHYSICAL_LINK);
      // A new link whose identifier the database refused.
      if (link->id == 0)
         return RCC_DB_FAILURE;
      InsertLocked(link);
   }
   NotifyLinksChanged();
   QueueSave(link);
   return RCC_SUCCESS;
}

bool DeletePhysicalLink(uint32_t linkId, uint32_t userId)
{
   std::shared_ptr<const PhysicalLink> stored = FindLink(linkId);
   if ((stored == nullptr) || !MayModifyOrGone(stored->left.objectId, userId) || !MayModifyOrGone(stored->right.objectId, userId))
      return false;
   {
      std::lock_guard<std::mutex> guard(s_linksLock);
      auto current = s_links.find(linkId);
      // A replacement made since FindLink may have other ends, for which this user's rights were
      // not checked, so only the very version examined is deleted.
      if ((current == s_links.end()) || (current->second != stored))
         return false;
      EraseLocked(*stored);
   }
   NotifyLinksChanged();
   QueueDelete(linkId);
   return true;
}

// Compares the end's own object, not its node: passing a node's identifier does not select the
// cables of its interfaces.
void DeleteObjectPhysicalLinks(uint32_t objectId)
{
   DeleteMatching([objectId](const PhysicalLinkEnd &end) { return end.objectId == objectId; });
}

void DeletePatchPanelPhysicalLinks(uint32_t rackId, uint32_t patchPanelId)
{
   DeleteMatching([rackId, patchPanelId](const PhysicalLinkEnd &end)
                  { return (end.objectId == rackId) && (end.patchPanelId == patchPanelId); });
}

// Copies the link out; *link is left untouched when the result is false.
bool GetPhysicalLink(uint32_t linkId, PhysicalLink *link)
{
   std::shared_ptr<const PhysicalLink> stored = FindLink(linkId);
   if (stored == nullptr)
      return false;
   *link = *stored;
   return true;
}

// Copies pointers, not links, so the lock is held briefly and callers can look up objects and
// check rights without it.
std::vector<std::shared_ptr<const PhysicalLink>> SnapshotPhysicalLinks()
{
   std::lock_guard<std::mutex> guard(s_linksLock);
   std::vector<std::shared_ptr<const PhysicalLink>> links;
   links.reserve(s_links.size());
   for (const auto &entry : s_links)
      links.push_back(entry.second);
   return links;
}

std::map<PhysicalLinkSocket, uint32_t> SnapshotPhysicalLinkEnds()
{
   std::lock_guard<std::mutex> guard(s_linksLock);
   return s_linksByEnd;
}
