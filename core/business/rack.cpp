// A rack's own fields: creation with its default sizes, client messages and
// JSON changes, its room placement, the rule of one room and one cooling
// zone, and what it passes on to its mounted objects.
#include "ovcore-business-physical-links.h"
#include "ovcore-business-rack.h"
#include "ovcore-kernel-ids.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-changes.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovheap.h>
#include <ovjson.h>
#include <ovrcc.h>
#include <ovtext.h>

#include <memory>

// Holds a rack's sizes, numbering, room placement and passive elements, and moves them between
// requests, client messages and JSON. Changes come in through the two modify methods, which run
// with m_mutex held, set the rack's fields and then call DataCollectionTarget. validateParent
// limits the rack to one room and one cooling zone, and losing the last room clears the placed
// flag through onRoomLost. Maintenance mode is passed on to the children, and physical links are
// removed when patch panels are dropped or the rack is deleted.
static const uint32_t RACK_ELEMENT_FIELD_STRIDE = 10;

// Anything below 1 counts as not given: 0 and -5 both yield the default.
static int32_t RackSizeOr(int size, int32_t defaultSize)
{
   return (size >= 1) ? size : defaultSize;
}

Rack::Rack() : DataCollectionTarget(0), ContainerBase(this), m_height(42), m_width(600), m_depth(1000)
{
   m_runtimeFlags |= ODF_CONFIGURATION_POLL_PASSED;
}

Rack::Rack(const wchar_t *rackName, int height, int width, int depth)
    : DataCollectionTarget(rackName, 0), ContainerBase(this), m_height(RackSizeOr(height, 42)), m_width(RackSizeOr(width, 600)),
      m_depth(RackSizeOr(depth, 1000))
{
   m_runtimeFlags |= ODF_CONFIGURATION_POLL_PASSED;
}

// Brings an angle into 0 to 359. The remainder keeps the sign of the dividend, so -450 gives -90
// and then 270, while 720 gives 0.
int32_t Rack::normalizeRotation(int64_t degrees)
{
   int64_t rotation = degrees % 360;
   return static_cast<int32_t>((rotation < 0) ? rotation + 360 : rotation);
}

// Locks m_mutex, as the other getters here do, so code already holding the mutex reads the field
// directly.
int32_t Rack::getHeight() const
{
   LockGuard guard(m_mutex);
   return m_height;
}

int32_t Rack::getWidth() const
{
   LockGuard guard(m_mutex);
   return m_width;
}

int32_t Rack::getDepth() const
{
   LockGuard guard(m_mutex);
   return m_depth;
}

bool Rack::isTopBottomNumbering() const
{
   LockGuard guard(m_mutex);
   return m_topBottomNumbering;
}

int32_t Rack::getRoomX() const
{
   LockGuard guard(m_mutex);
   return m_roomX;
}

int32_t Rack::getRoomY() const
{
   LockGuard guard(m_mutex);
   return m_roomY;
}

int32_t Rack::getRoomRotation() const
{
   LockGuard guard(m_mutex);
   return m_roomRotation;
}

// Returns a copy, so the caller can walk the list without the lock; changes to it do not reach the
// rack.
std::vector<RackPassiveElement> Rack::getPassiveElements() const
{
   LockGuard guard(m_mutex);
   return m_passiveElements;
}

// Takes no lock of its own while reading the fields and the list, so the caller must hold m_mutex.
void Rack::fillMessageLocked(OVCPMessage *msg, uint32_t userId)
{
   DataCollectionTarget::fillMessageLocked(msg, userId);
   msg->setField(VID_HEIGHT, static_cast<int16_t>(m_height));
   msg->setField(VID_TOP_BOTTOM_NUMBERING, static_cast<int16_t>(m_topBottomNumbering ? 1 : 0));
   msg->setField(VID_WIDTH, m_width);
   msg->setField(VID_DEPTH, m_depth);
   msg->setField(VID_ROOM_X, m_roomX);
   msg->setField(VID_ROOM_Y, m_roomY);
   msg->setField(VID_ROOM_ROTATION, m_roomRotation);
   msg->setField(VID_NUM_ELEMENTS, static_cast<uint32_t>(m_passiveElements.size()));
   // Each element gets a block of ten field ids and uses offsets 0 to 8, so the third starts at
   // base + 20. RackElementFromMessage reads the same offsets; the two must change together.
   uint32_t fieldId = VID_ELEMENT_LIST_BASE;
   for (const RackPassiveElement &e : m_passiveElements)
   {
      msg->setField(fieldId, e.id);
      // An empty name is not sent; the reading side turns a null name back into an empty one.
      if (!e.name.isEmpty())
         msg->setField(fieldId + 1, e.name.cstr());
      msg->setField(fieldId + 2, static_cast<int16_t>(e.type));
      msg->setField(fieldId + 3, e.position);
      msg->setField(fieldId + 4, e.height);
      msg->setField(fieldId + 5, static_cast<int16_t>(e.orientation));
      msg->setField(fieldId + 6, e.portCount);
      msg->setField(fieldId + 7, e.imageFront);
      msg->setField(fieldId + 8, e.imageRear);
      fieldId += RACK_ELEMENT_FIELD_STRIDE;
   }
}

static RackPassiveElement RackElementFromMessage(const OVCPMessage &msg, uint32_t fieldId)
{
   RackPassiveElement e;
   e.id = msg.getFieldAsUInt32(fieldId);
   // Identifier 0 marks an element the client has just added. It can still be 0 after this, which
   // the caller must check.
   if (e.id == 0)
      e.id = CreateUniqueId(IDG_RACK_ELEMENT);
   wchar_t *name = msg.getFieldAsString(fieldId + 1);
   e.name = (name != nullptr) ? name : L"";
   // The string belongs to this function, so it is released once the name has been taken from it.
   MemFree(name);
   e.type = msg.getFieldAsInt16(fieldId + 2);
   e.position = msg.getFieldAsInt16(fieldId + 3);
   e.height = msg.getFieldAsInt16(fieldId + 4);
   e.orientation = msg.getFieldAsInt16(fieldId + 5);
   e.portCount = msg.getFieldAsInt32(fieldId + 6);
   e.imageFront = msg.getFieldAsGUID(fieldId + 7);
   e.imageRear = msg.getFieldAsGUID(fieldId + 8);
   return e;
}

// The patch panels of before that the new list no longer holds.
static std::vector<uint32_t> DroppedPatchPanels(const std::vector<RackPassiveElement> &before, const std::vector<RackPassiveElement> &after)
{
   // Elements are matched by identifier alone. With panels 5 and 7 before and only 7 after, the
   // result is {5}; a dropped element of another type is not reported.
   std::vector<uint32_t> dropped;
   for (const RackPassiveElement &old : before)
   {
      bool kept = false;
      for (const RackPassiveElement &e : after)
         kept = kept || (e.id == old.id);
      if (old.isPatchPanel() && !kept)
         dropped.push_back(old.id);
   }
   return dropped;
}

uint32_t Rack::modifyFromMessageInternal(const OVCPMessage &msg, ClientSession *session)
{
   if (msg.isFieldExist(VID_HEIGHT))
      m_height = msg.getFieldAsUInt16(VID_HEIGHT);
   if (msg.isFieldExist(VID_TOP_BOTTOM_NUMBERING))
      m_topBottomNumbering = msg.getFieldAsBoolean(VID_TOP_BOTTOM_NUMBERING);
   // Width and depth share one check: a value below 1 ends the change before it is stored.
   for (auto [field, size] : {std::pair<uint32_t, int32_t *>{VID_WIDTH, &m_width}, {VID_DEPTH, &m_depth}})
   {
      if (!msg.isFieldExist(field))
         continue;
      int32_t value = msg.getFieldAsInt32(field);
      if (value < 1)
         return RCC_INVALID_ARGUMENT;
      *size = value;
   }
   if (msg.isFieldExist(VID_ROOM_X))
      m_roomX = msg.getFieldAsInt32(VID_ROOM_X);
   if (msg.isFieldExist(VID_ROOM_Y))
      m_roomY = msg.getFieldAsInt32(VID_ROOM_Y);
   if (msg.isFieldExist(VID_ROOM_ROTATION))
      m_roomRotation = normalizeRotation(msg.getFieldAsInt32(VID_ROOM_ROTATION));
   if (msg.isFieldExist(VID_NUM_ELEMENTS))
   {
      uint32_t count = msg.getFieldAsUInt32(VID_NUM_ELEMENTS);
      // Checked before the loop, which may draw a new identifier for each element.
      if (count > RACK_MAX_PASSIVE_ELEMENTS)
         return RCC_INVALID_ARGUMENT;
      // The new list is built aside, so a failure halfway leaves m_passiveElements as it was. The
      // message gives the whole list: an element it does not repeat is removed.
      std::vector<RackPassiveElement> elements;
      for (uint32_t i = 0; i < count; i++)
      {
         elements.push_back(RackElementFromMessage(msg, VID_ELEMENT_LIST_BASE + i * RACK_ELEMENT_FIELD_STRIDE));
         // A new element whose identifier the database refused.
         if (elements.back().id == 0)
            return RCC_DB_FAILURE;
      }
      // Must come before the move, while the old list is still there to compare with.
      std::vector<uint32_t> dropped = DroppedPatchPanels(m_passiveElements, elements);
      m_passiveElements = std::move(elements);
      // The mutex is held on entry and must be held again on return. It is released just for the
      // link deletion, and since the new list is already in place, other threads see that one
      // meanwhile. Fields read before this point may have changed after it.
      m_mutex.unlock();
      deletePatchPanelLinks(dropped);
      m_mutex.lock();
   }
   return DataCollectionTarget::modifyFromMessageInternal(msg, session);
}

// An integer member, null counting as 0; false for any other form.
static bool RackIntegerOrNull(json_t *value, int64_t *result)
{
   // Null is turned into 0 here and judged by the caller: fine for a coordinate, refused for a
   // width or depth.
   if (json_is_null(value))
   {
      *result = 0;
      return true;
   }
   if (!json_is_integer(value))
      return false;
   *result = json_integer_value(value);
   return true;
}

// The room coordinates are kept in 32 bits; a rotation of any size is taken
// modulo a full turn.
static bool FitsRoomCoordinate(int64_t value)
{
   return (value >= INT32_MIN) && (value <= INT32_MAX);
}

uint32_t Rack::modifyFromJSONInternal(json_t *data, GenericClientSession *session)
{
   json_t *width = json_object_get(data, "width");
   json_t *depth = json_object_get(data, "depth");
   if ((width != nullptr) || (depth != nullptr))
   {
      // Starting from the current sizes lets an absent member pass the checks unchanged. Both are
      // checked before either is stored, so width 800 with depth 0 changes neither.
      int64_t newWidth = m_width, newDepth = m_depth;
      if (((width != nullptr) && !RackIntegerOrNull(width, &newWidth)) || ((depth != nullptr) && !RackIntegerOrNull(depth, &newDepth)) ||
          (newWidth < 1) || (newDepth < 1) || (newWidth > INT32_MAX) || (newDepth > INT32_MAX))
         return RCC_INVALID_ARGUMENT;
      m_width = static_cast<int32_t>(newWidth);
      m_depth = static_cast<int32_t>(newDepth);
   }
   json_t *placement = json_object_get(data, "roomPlacement");
   if (placement != nullptr)
   {
      if (!json_is_object(placement))
         return RCC_INVALID_ARGUMENT;
      // Seeded with the current placement, so a request giving only "x" keeps y and rotation.
      int64_t values[3] = {m_roomX, m_roomY, m_roomRotation};
      const char *const members[3] = {"x", "y", "rotation"};
      for (int i = 0; i < 3; i++)
      {
         json_t *value = json_object_get(placement, members[i]);
         if ((value != nullptr) && !RackIntegerOrNull(value, &values[i]))
            return RCC_INVALID_ARGUMENT;
      }
      // Only x and y are checked; the rotation needs no limit, as 725 is stored as 5.
      if (!FitsRoomCoordinate(values[0]) || !FitsRoomCoordinate(values[1]))
      {
         return RCC_INVALID_ARGUMENT;
      }
      json_t *placed = json_object_get(placement, "placed");
      if ((placed != nullptr) && !json_is_boolean(placed))
         return RCC_INVALID_ARGUMENT;
      // Nothing of the placement is stored until all its members have passed, so a bad "placed"
      // leaves the coordinates alone.
      m_roomX = static_cast<int32_t>(values[0]);
      m_roomY = static_cast<int32_t>(values[1]);
      m_roomRotation = normalizeRotation(values[2]);
      // Without "placed" the flag stays as it is; giving coordinates does not by itself place the
      // rack.
      if (placed != nullptr)
         updateFlags(json_is_true(placed) ? RACK_PLACED_IN_ROOM : 0, RACK_PLACED_IN_ROOM);
   }
   return DataCollectionTarget::modifyFromJSONInternal(data, session);
}

// Locks m_mutex itself and returns a new object that the caller owns.
json_t *Rack::roomPlacementToJson() const
{
   LockGuard guard(m_mutex);
   json_t *placement = json_object();
   json_object_set_new(placement, "placed", json_boolean((m_flags & RACK_PLACED_IN_ROOM) != 0));
   json_object_set_new(placement, "x", json_integer(m_roomX));
   json_object_set_new(placement, "y", json_integer(m_roomY));
   json_object_set_new(placement, "rotation", json_integer(m_roomRotation));
   return placement;
}

static json_t *RackElementsToJson(const std::vector<RackPassiveElement> &elements)
{
   json_t *array = json_array();
   for (const RackPassiveElement &e : elements)
      json_array_append_new(array, e.toJson());
   return array;
}

json_t *Rack::toJson(uint32_t flags)
{
   json_t *json = DataCollectionTarget::toJson(flags);
   json_object_set_new(json, "roomPlacement", roomPlacementToJson());
   // Taken only now because roomPlacementToJson above locks the same mutex. The placement and the
   // sizes are therefore read under separate locks.
   LockGuard guard(m_mutex);
   json_object_set_new(json, "height", json_integer(m_height));
   json_object_set_new(json, "topBottomNumbering", json_boolean(m_topBottomNumbering));
   json_object_set_new(json, "width", json_integer(m_width));
   json_object_set_new(json, "depth", json_integer(m_depth));
   json_object_set_new(json, "passiveElements", RackElementsToJson(m_passiveElements));
   return json;
}

json_t *Rack::getRackLayout(uint32_t userId)
{
   json_t *layout = json_object();
   json_object_set_new(layout, "rackId", json_integer(id));
   json_object_set_new(layout, "name", json_string_w(getName()));
   {
      // Covers the rack's own fields only; the children are asked for their placement after it is
      // released.
      LockGuard guard(m_mutex);
      json_object_set_new(layout, "height", json_integer(m_height));
      json_object_set_new(layout, "topBottomNumbering", json_boolean(m_topBottomNumbering));
      json_object_set_new(layout, "passiveElements", RackElementsToJson(m_passiveElements));
   }
   json_t *objects = json_array();
   for (const std::shared_ptr<NObject> &entry : childListSnapshot())
   {
      auto child = std::static_pointer_cast<NetObj>(entry);
      // Children the user may not read are left out without a trace in the result.
      if (!child->checkAccessRights(userId, OBJECT_ACCESS_READ))
         continue;
      json_t *placement = json_object();
      // A result of 0 means the child has no place to show. The object made for it has not been
      // handed to the array yet, so it must be released here.
      if (child->getRackPlacement(placement) == 0)
      {
         json_decref(placement);
         continue;
      }
      json_object_set_new(placement, "id", json_integer(child->getId()));
      json_object_set_new(placement, "objectClass", json_integer(child->getObjectClass()));
      json_object_set_new(placement, "name", json_string_w(child->getName()));
      json_object_set_new(placement, "status", json_integer(child->getStatus()));
      json_array_append_new(objects, placement);
   }
   json_object_set_new(layout, "objects", objects);
   return layout;
}

// Tells whether a room other than the excluded one is among the parents, so the answer is the same
// whether or not the room being lost is still listed.
bool Rack::hasRoomParent(uint32_t excludedRoomId) const
{
   std::unique_ptr<SharedObjectArray<NetObj>> rooms(getParents(OBJECT_ROOM));
   for (int i = 0; i < rooms->size(); i++)
   {
      if (rooms->get(i)->getId() != excludedRoomId)
         return true;
   }
   return false;
}

// Only parents of the same class are compared, so a room and a cooling zone do not stand in each
// other's way. A rack in room 10 may be bound to 10 again, but 11 is a violation.
uint32_t Rack::validateParent(const NetObj &parent) const
{
   int parentClass = parent.getObjectClass();
   if ((parentClass != OBJECT_ROOM) && (parentClass != OBJECT_COOLINGZONE))
      return RCC_SUCCESS;
   std::unique_ptr<SharedObjectArray<NetObj>> parents(getParents(parentClass));
   for (int i = 0; i < parents->size(); i++)
   {
      if (parents->get(i)->getId() != parent.getId())
         return RCC_HIERARCHY_VIOLATION;
   }
   return RCC_SUCCESS;
}

void Rack::onRoomLost(uint32_t roomId)
{
   // A rack that still has another room keeps its flag.
   if (!isPlacedInRoom() || hasRoomParent(roomId))
      return;
   {
      // Only the flag is cleared; the coordinates and rotation stay. The guard ends before
      // setModified is called.
      LockGuard guard(m_mutex);
      updateFlags(0, RACK_PLACED_IN_ROOM);
   }
   setModified(CHANGE_PROPERTIES);
}

// Unbinding a room and deleting one arrive through separate hooks, this and onObjectDelete, and
// both must lead to onRoomLost.
void Rack::onParentRemove(const NetObj &parent)
{
   if (parent.getObjectClass() == OBJECT_ROOM)
      onRoomLost(parent.getId());
   DataCollectionTarget::onParentRemove(parent);
}

void Rack::onObjectDelete(const NetObj &object)
{
   if (object.getObjectClass() == OBJECT_ROOM)
      onRoomLost(object.getId());
   DataCollectionTarget::onObjectDelete(object);
}

void Rack::calculateCompoundStatus(bool forcedRecalc)
{
   NetObj::calculateCompoundStatus(forcedRecalc);
   // With no children to take a status from, an unknown result becomes normal; a rack with
   // children keeps what was calculated.
   if ((getStatus() == STATUS_UNKNOWN) && (getChildrenCount(-1) == 0))
      setCompoundStatus(STATUS_NORMAL);
}

// Walks a snapshot of the child list, so the operation does not run over the live list. Unmanaged
// children are skipped.
void Rack::forEachManagedChild(const std::function<void(NetObj &)> &operation)
{
   for (const std::shared_ptr<NObject> &entry : childListSnapshot())
   {
      auto child = std::static_pointer_cast<NetObj>(entry);
      if (child->getStatus() != STATUS_UNMANAGED)
         operation(*child);
   }
}

// The rack goes first, then its managed children; leaving follows the same order. A child that is
// unmanaged at that moment is not reached.
void Rack::enterMaintenanceMode(uint32_t userId, const wchar_t *comments)
{
   DataCollectionTarget::enterMaintenanceMode(userId, comments);
   forEachManagedChild([userId, comments](NetObj &child) { child.enterMaintenanceMode(userId, comments); });
}

void Rack::leaveMaintenanceMode(uint32_t userId)
{
   DataCollectionTarget::leaveMaintenanceMode(userId);
   forEachManagedChild([userId](NetObj &child) { child.leaveMaintenanceMode(userId); });
}

// Call it without m_mutex: modifyFromMessageInternal unlocks around it, and deleteFromDatabase
// does not hold the lock.
void Rack::deletePatchPanelLinks(const std::vector<uint32_t> &patchPanels) const
{
   for (uint32_t patchPanelId : patchPanels)
      DeletePatchPanelPhysicalLinks(id, patchPanelId);
}

void Rack::prepareForDeletion()
{
   // Takes the links by the rack's identifier alone, not panel by panel, and before the base
   // prepares for deletion.
   DeleteObjectPhysicalLinks(id);
   DataCollectionTarget::prepareForDeletion();
}

// Both bases have a postLoad of their own, so each is called by name.
void Rack::postLoad()
{
   DataCollectionTarget::postLoad();
   ContainerBase::postLoad();
}
