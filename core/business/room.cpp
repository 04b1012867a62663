// A room's settings: the names of its codes, creation with its default
// floor, client messages and JSON changes, and its configuration as JSON.
#include "ovcore-business-room.h"

#include "ovcore-kernel-ids.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovheap.h>
#include <ovjson.h>
#include <ovrcc.h>
#include <ovtext.h>

#include <ctime>

// Side length in millimetres that setRectangularOutline uses for a width or depth it cannot
// accept. With both sides defaulted the floor is 36 square metres.
static const int32_t DEFAULT_ROOM_SIZE = 6000;
// Distance between the first fields of two neighbouring elements in a message. An element uses
// offsets 0 to 7, so the third one has its identifier at base + 20 and its depth at base + 27.
// fillMessageLocked and modifyFromMessageInternal must step by the same amount.
static const uint32_t ROOM_ELEMENT_FIELD_STRIDE = 10;

// The position of a text in these three tables is the numeric code of its enum value, so the order
// has to follow the enums. The lengths 5, 3 and 6 are repeated as plain numbers in the FromName
// functions, and 5 and 3 also where JSON is read; a new name needs them raised as well.
static const char *const s_roomTypeNames[] = {"COMPUTER_ROOM", "ELECTRICAL", "MECHANICAL", "TELECOM", "OTHER"};
static const char *const s_gridLabelNames[] = {"NONE", "LETTERS_NUMBERS", "NUMBERS_NUMBERS"};
static const char *const s_elementTypeNames[] = {"COLUMN", "WALL", "RAMP", "STAIRS", "DOOR", "OTHER"};

// The position of name among count names, letter case ignored; -1 for none.
static int IndexOfName(const char *name, const char *const *names, int count)
{
   // The null test sits in the loop condition, so a null name skips the loop and yields -1.
   for (int i = 0; (name != nullptr) && (i < count); i++)
   {
      if (strcasecmp(name, names[i]) == 0)
         return i;
   }
   return -1;
}

// The range test keeps a value cast from a foreign number from indexing outside the table; such a
// value reads as "OTHER".
const char *RoomTypeName(RoomType type)
{
   return ((type >= 0) && (type <= ROOM_OTHER)) ? s_roomTypeNames[type] : "OTHER";
}

const char *RoomGridLabelsName(RoomGridLabels labels)
{
   return ((labels >= 0) && (labels <= ROOM_GRID_LABELS_NUMBERS_NUMBERS)) ? s_gridLabelNames[labels] : "NONE";
}

const char *RoomElementTypeName(RoomElementType type)
{
   return ((type >= 0) && (type <= ROOM_ELEMENT_OTHER)) ? s_elementTypeNames[type] : "OTHER";
}

// On an unknown name *type keeps its value, so a caller can preset a default and ignore the
// result. The two lookups below work the same way.
bool RoomTypeFromName(const char *name, RoomType *type)
{
   int index = IndexOfName(name, s_roomTypeNames, 5);
   if (index >= 0)
      *type = static_cast<RoomType>(index);
   return index >= 0;
}

bool RoomGridLabelsFromName(const char *name, RoomGridLabels *labels)
{
   int index = IndexOfName(name, s_gridLabelNames, 3);
   if (index >= 0)
      *labels = static_cast<RoomGridLabels>(index);
   return index >= 0;
}

bool RoomElementTypeFromName(const char *name, RoomElementType *type)
{
   int index = IndexOfName(name, s_elementTypeNames, 6);
   if (index >= 0)
      *type = static_cast<RoomElementType>(index);
   return index >= 0;
}

// The shoelace sum in square millimetres, halved and taken to square metres.
double CalculateRoomOutlineArea(const std::vector<RoomPoint> &outline)
{
   // Fewer than three points enclose no area.
   if (outline.size() < 3)
      return 0;
   int64_t sum = 0;
   for (size_t i = 0; i < outline.size(); i++)
   {
      const RoomPoint &point = outline[i];
      // The remainder leads from the last point back to the first, which closes the outline
      // without the first point being repeated in the list.
      const RoomPoint &next = outline[(i + 1) % outline.size()];
      // The factors are widened before multiplying, since 50000 * 50000 is already beyond 32 bits.
      // For the 6000 by 6000 square the four terms are 0, 36000000, 36000000 and 0, so the sum is
      // 72000000 and the area 36.
      sum += static_cast<int64_t>(point.x) * next.y - static_cast<int64_t>(next.x) * point.y;
   }
   // The sign only tells whether the points run clockwise or anticlockwise, so it is dropped. The
   // divisor joins the halving with the 1000000 square millimetres in a square metre.
   return static_cast<double>((sum < 0) ? -sum : sum) / 2000000.0;
}

static RoomType RoomTypeOrOther(int64_t code)
{
   return ((code >= 0) && (code <= ROOM_OTHER)) ? static_cast<RoomType>(code) : ROOM_OTHER;
}

// Takes 64 bits so that a large JSON number is tested before it is narrowed: 3000000000 gives the
// fallback instead of wrapping to a negative size. Zero gives the fallback too.
static int32_t RoomSizeOr(int64_t value, int32_t fallback)
{
   return ((value >= 1) && (value <= INT32_MAX)) ? static_cast<int32_t>(value) : fallback;
}

// False for a null pointer as well, so a missing member and one of the wrong kind are refused
// alike.
static bool FitsInt32(json_t *value)
{
   return json_is_integer(value) && (json_integer_value(value) >= INT32_MIN) && (json_integer_value(value) <= INT32_MAX);
}

// Valid only with an even number of values from 6 to 2048.
static bool OutlineFromMessage(const OVCPMessage &msg, std::vector<RoomPoint> *outline)
{
   // Has room for one value more than the limit, so that a list that is too long still counts as
   // more than 2048 and is refused instead of being cut to a valid length.
   uint32_t values[ROOM_MAX_OUTLINE_POINTS * 2 + 1];
   size_t count = msg.getFieldAsInt32Array(VID_ROOM_OUTLINE, ROOM_MAX_OUTLINE_POINTS * 2 + 1, values);
   if ((count < 6) || (count > ROOM_MAX_OUTLINE_POINTS * 2) || ((count % 2) != 0))
      return false;
   // The target is changed only after the count has passed, so a refused message leaves the
   // caller's outline as it was.
   outline->clear();
   // Values come in pairs, x before y. The conversion back to signed restores negative
   // coordinates, which fillMessageLocked sends as unsigned: 4294967291 becomes -5 again.
   for (size_t i = 0; i < count; i += 2)
      outline->push_back({static_cast<int32_t>(values[i]), static_cast<int32_t>(values[i + 1])});
   return true;
}

// Valid only as 3 to 1024 objects with integer "x" and "y".
static bool OutlineFromJson(json_t *points, std::vector<RoomPoint> *outline)
{
   if (!json_is_array(points) || (json_array_size(points) < 3) || (json_array_size(points) > ROOM_MAX_OUTLINE_POINTS))
      return false;
   // Points are gathered aside and moved over at the end, because a bad point may turn up after
   // good ones and the existing outline must survive that.
   std::vector<RoomPoint> read;
   size_t index;
   json_t *point;
   json_array_foreach(points, index, point)
   {
      json_t *x = json_object_get(point, "x");
      json_t *y = json_object_get(point, "y");
      if (!FitsInt32(x) || !FitsInt32(y))
         return false;
      read.push_back({static_cast<int32_t>(json_integer_value(x)), static_cast<int32_t>(json_integer_value(y))});
   }
   *outline = std::move(read);
   return true;
}

Room::Room() : DataCollectionContainer(POLL_TYPE_AUTOBIND) {}

// Creation is lenient where modification is strict: an unknown type becomes ROOM_OTHER, a height
// below 1 becomes 0, and an unusable outline is replaced by a rectangle instead of being reported
// as an error.
Room::Room(const wchar_t *roomName, const OVCPMessage &request) : DataCollectionContainer(roomName, POLL_TYPE_AUTOBIND)
{
   m_creationTime = time(nullptr);
   m_roomType = RoomTypeOrOther(request.getFieldAsInt16(VID_ROOM_TYPE));
   m_height = RoomSizeOr(request.getFieldAsInt32(VID_HEIGHT), 0);
   if (!OutlineFromMessage(request, &m_outline))
      setRectangularOutline(request.getFieldAsInt32(VID_WIDTH), request.getFieldAsInt32(VID_DEPTH));
}

Room::Room(const wchar_t *roomName, json_t *request) : DataCollectionContainer(roomName, POLL_TYPE_AUTOBIND)
{
   m_creationTime = time(nullptr);
   m_roomType = static_cast<RoomType>(json_enum_or(json_object_get(request, "roomType"), s_roomTypeNames, 5, ROOM_OTHER));
   m_height = RoomSizeOr(json_object_get_integer_or(request, "height", 0), 0);
   // The explicit outline wins, and width and depth count only when it is absent or invalid. An
   // unusable side is turned into 0 here and then into 6000 by setRectangularOutline, so a width
   // of 4000 without a depth gives 4000 by 6000.
   if (!OutlineFromJson(json_object_get(request, "outline"), &m_outline))
      setRectangularOutline(RoomSizeOr(json_object_get_integer_or(request, "width", 0), 0),
                            RoomSizeOr(json_object_get_integer_or(request, "depth", 0), 0));
}

// Each side falls back on its own. The corners start at the origin and go round the rectangle in
// order, as CalculateRoomOutlineArea needs neighbouring points to be joined by a wall. The method
// locks m_mutex itself.
void Room::setRectangularOutline(int width, int depth)
{
   int32_t w = RoomSizeOr(width, DEFAULT_ROOM_SIZE);
   int32_t d = RoomSizeOr(depth, DEFAULT_ROOM_SIZE);
   LockGuard guard(m_mutex);
   m_outline = {{0, 0}, {w, 0}, {w, d}, {0, d}};
}

// This getter and those that follow copy the value out under m_mutex, so a caller never sees a
// field halfway through a change made under that lock.
RoomType Room::getRoomType() const
{
   LockGuard guard(m_mutex);
   return m_roomType;
}

int32_t Room::getHeight() const
{
   LockGuard guard(m_mutex);
   return m_height;
}

int32_t Room::getGridOriginX() const
{
   LockGuard guard(m_mutex);
   return m_gridOriginX;
}

int32_t Room::getGridOriginY() const
{
   LockGuard guard(m_mutex);
   return m_gridOriginY;
}

int32_t Room::getGridTileSize() const
{
   LockGuard guard(m_mutex);
   return m_gridTileSize;
}

RoomGridLabels Room::getGridLabels() const
{
   LockGuard guard(m_mutex);
   return m_gridLabels;
}

uuid Room::getBackgroundImage() const
{
   LockGuard guard(m_mutex);
   return m_backgroundImage;
}

// Returns a copy, so the caller can walk the points without the lock and does not see later
// changes.
std::vector<RoomPoint> Room::getOutline() const
{
   LockGuard guard(m_mutex);
   return m_outline;
}

double Room::getArea() const
{
   LockGuard guard(m_mutex);
   return CalculateRoomOutlineArea(m_outline);
}

// Also a copy: altering the returned elements has no effect on the room.
std::vector<RoomPassiveElement> Room::getPassiveElements() const
{
   LockGuard guard(m_mutex);
   return m_passiveElements;
}

// Takes no lock of its own, so the caller has to hold m_mutex while the fields and lists are read.
// For the same reason the area is computed straight from m_outline and not through getArea, which
// would lock.
void Room::fillMessageLocked(OVCPMessage *msg, uint32_t userId)
{
   DataCollectionContainer::fillMessageLocked(msg, userId);
   msg->setField(VID_ROOM_TYPE, static_cast<int16_t>(m_roomType));
   // The outline travels as one flat array, x0, y0, x1, y1 and so on, which is the form
   // OutlineFromMessage splits into pairs again.
   std::vector<uint32_t> values;
   for (const RoomPoint &point : m_outline)
   {
      values.push_back(static_cast<uint32_t>(point.x));
      values.push_back(static_cast<uint32_t>(point.y));
   }
   msg->setFieldFromInt32Array(VID_ROOM_OUTLINE, values.size(), values.data());
   msg->setField(VID_ROOM_AREA, CalculateRoomOutlineArea(m_outline));
   msg->setField(VID_HEIGHT, m_height);
   msg->setField(VID_GRID_ORIGIN_X, m_gridOriginX);
   msg->setField(VID_GRID_ORIGIN_Y, m_gridOriginY);
   msg->setField(VID_GRID_TILE_SIZE, m_gridTileSize);
   msg->setField(VID_GRID_LABELS, static_cast<int16_t>(m_gridLabels));
   msg->setField(VID_IMAGE, m_backgroundImage);
   msg->setField(VID_BACKGROUND_SCALE, m_backgroundScale);
   msg->setField(VID_BACKGROUND_X, m_backgroundX);
   msg->setField(VID_BACKGROUND_Y, m_backgroundY);
   msg->setField(VID_NUM_ELEMENTS, static_cast<uint32_t>(m_passiveElements.size()));
   uint32_t fieldId = VID_ELEMENT_LIST_BASE;
   for (const RoomPassiveElement &e : m_passiveElements)
   {
      msg->setField(fieldId, e.id);
      // An empty name is not sent at all; RoomElementFromMessage reads a missing name back as an
      // empty one.
      if (!e.name.isEmpty())
         msg->setField(fieldId + 1, e.name.cstr());
      msg->setField(fieldId + 2, static_cast<int16_t>(e.type));
      msg->setField(fieldId + 3, e.x);
      msg->setField(fieldId + 4, e.y);
      msg->setField(fieldId + 5, e.rotation);
      msg->setField(fieldId + 6, e.width);
      msg->setField(fieldId + 7, e.depth);
      fieldId += ROOM_ELEMENT_FIELD_STRIDE;
   }
}

// Reads the offsets that fillMessageLocked writes. An identifier of 0 marks a new element and gets
// a fresh one, while any other is kept as sent. If no identifier can be created the element comes
// back with 0, which the caller has to test for.
static RoomPassiveElement RoomElementFromMessage(const OVCPMessage &msg, uint32_t fieldId)
{
   RoomPassiveElement e;
   e.id = msg.getFieldAsUInt32(fieldId);
   if (e.id == 0)
      e.id = CreateUniqueId(IDG_ROOM_ELEMENT);
   wchar_t *name = msg.getFieldAsString(fieldId + 1);
   e.name = (name != nullptr) ? name : L"";
   // The text fetched from the message belongs to this function and is released once e.name has
   // been set from it.
   MemFree(name);
   int16_t type = msg.getFieldAsInt16(fieldId + 2);
   e.type = ((type >= 0) && (type <= ROOM_ELEMENT_DOOR)) ? static_cast<RoomElementType>(type) : ROOM_ELEMENT_OTHER;
   e.x = msg.getFieldAsInt32(fieldId + 3);
   e.y = msg.getFieldAsInt32(fieldId + 4);
   e.rotation = msg.getFieldAsInt32(fieldId + 5);
   // A width or depth below 1 is stored as 0 and not refused, unlike the sizes of the room itself.
   e.width = RoomSizeOr(msg.getFieldAsInt32(fieldId + 6), 0);
   e.depth = RoomSizeOr(msg.getFieldAsInt32(fieldId + 7), 0);
   return e;
}

// Changes just the settings whose fields are present in the message, so a client can send a single
// one. Sizes and the outline are refused when invalid, while unknown type and label codes fall
// back to a default.
uint32_t Room::modifyFromMessageInternal(const OVCPMessage &msg, ClientSession *session)
{
   if (msg.isFieldExist(VID_ROOM_OUTLINE) && !OutlineFromMessage(msg, &m_outline))
      return RCC_INVALID_ARGUMENT;
   // These three may be 0 but not negative. The origins and background offsets further down are
   // positions, so they take any sign.
   for (auto [field, value] : {std::pair<uint32_t, int32_t *>{VID_HEIGHT, &m_height},
                               {VID_GRID_TILE_SIZE, &m_gridTileSize},
                               {VID_BACKGROUND_SCALE, &m_backgroundScale}})
   {
      if (!msg.isFieldExist(field))
         continue;
      int32_t size = msg.getFieldAsInt32(field);
      if (size < 0)
         return RCC_INVALID_ARGUMENT;
      *value = size;
   }
   if (msg.isFieldExist(VID_ROOM_TYPE))
      m_roomType = RoomTypeOrOther(msg.getFieldAsInt16(VID_ROOM_TYPE));
   if (msg.isFieldExist(VID_GRID_ORIGIN_X))
      m_gridOriginX = msg.getFieldAsInt32(VID_GRID_ORIGIN_X);
   if (msg.isFieldExist(VID_GRID_ORIGIN_Y))
      m_gridOriginY = msg.getFieldAsInt32(VID_GRID_ORIGIN_Y);
   if (msg.isFieldExist(VID_GRID_LABELS))
   {
      int16_t labels = msg.getFieldAsInt16(VID_GRID_LABELS);
      m_gridLabels =
          ((labels >= 0) && (labels <= ROOM_GRID_LABELS_NUMBERS_NUMBERS)) ? static_cast<RoomGridLabels>(labels) : ROOM_GRID_LABELS_NONE;
   }
   if (msg.isFieldExist(VID_IMAGE))
      m_backgroundImage = msg.getFieldAsGUID(VID_IMAGE);
   if (msg.isFieldExist(VID_BACKGROUND_X))
      m_backgroundX = msg.getFieldAsInt32(VID_BACKGROUND_X);
   if (msg.isFieldExist(VID_BACKGROUND_Y))
      m_backgroundY = msg.getFieldAsInt32(VID_BACKGROUND_Y);
   // The list in the message replaces the old one entirely: an element that is not sent is
   // removed, and a count of 0 removes them all.
   if (msg.isFieldExist(VID_NUM_ELEMENTS))
   {
      uint32_t count = msg.getFieldAsUInt32(VID_NUM_ELEMENTS);
      // The limit is tested before the loop, as the count comes from the client and decides how
      // many elements are built.
      if (count > ROOM_MAX_PASSIVE_ELEMENTS)
         return RCC_INVALID_ARGUMENT;
      // Built aside, so that a failure to create an identifier halfway through leaves the current
      // elements in place.
      std::vector<RoomPassiveElement> elements;
      for (uint32_t i = 0; i < count; i++)
      {
         elements.push_back(RoomElementFromMessage(msg, VID_ELEMENT_LIST_BASE + i * ROOM_ELEMENT_FIELD_STRIDE));
         // A new element whose identifier the database refused.
         if (elements.back().id == 0)
            return RCC_DB_FAILURE;
      }
      m_passiveElements = std::move(elements);
   }
   return DataCollectionContainer::modifyFromMessageInternal(msg, session);
}

// An integer, null counting as 0; false for any other form.
static bool RoomIntegerOrNull(json_t *value, int32_t *result)
{
   if (json_is_null(value))
   {
      *result = 0;
      return true;
   }
   if (!FitsInt32(value))
      return false;
   *result = static_cast<int32_t>(json_integer_value(value));
   return true;
}

// An integer code from 0 to count - 1 or one of the texts.
template <typename T> static bool ReadCode(json_t *value, const char *const *names, int count, T *code)
{
   // An integer outside the range drops through to the text branch, where it is not a string and
   // ends as -1. With the three label names, 1 and "letters_numbers" both select the second,
   // whereas 3 and the text "1" are refused.
   if (json_is_integer(value) && (json_integer_value(value) >= 0) && (json_integer_value(value) < count))
   {
      *code = static_cast<T>(json_integer_value(value));
      return true;
   }
   int index = json_is_string(value) ? IndexOfName(json_string_value(value), names, count) : -1;
   if (index < 0)
      return false;
   *code = static_cast<T>(index);
   return true;
}

// An absent member leaves its setting alone. JSON null is a value of its own: it sets a number to
// 0 and clears the background image, but is refused for roomType, gridLabels and outline. Takes no
// lock here.
uint32_t Room::modifyFromJSONConfig(json_t *config)
{
   json_t *value;
   if (((value = json_object_get(config, "roomType")) != nullptr) && !ReadCode(value, s_roomTypeNames, 5, &m_roomType))
      return RCC_INVALID_ARGUMENT;
   if (((value = json_object_get(config, "gridLabels")) != nullptr) && !ReadCode(value, s_gridLabelNames, 3, &m_gridLabels))
      return RCC_INVALID_ARGUMENT;
   if (((value = json_object_get(config, "outline")) != nullptr) && !OutlineFromJson(value, &m_outline))
      return RCC_INVALID_ARGUMENT;
   struct IntegerMember
   {
      const char *name;
      int32_t *field;
      bool size; // never negative
   };
   // Pairs each member with the field it sets and tells sizes from positions, so that one loop
   // handles them all. A height of -1 is refused, while a gridOriginX of -1 is stored.
   const IntegerMember members[] = {{"height", &m_height, true},
                                    {"gridTileSize", &m_gridTileSize, true},
                                    {"backgroundScale", &m_backgroundScale, true},
                                    {"gridOriginX", &m_gridOriginX, false},
                                    {"gridOriginY", &m_gridOriginY, false},
                                    {"backgroundX", &m_backgroundX, false},
                                    {"backgroundY", &m_backgroundY, false}};
   for (const IntegerMember &m : members)
   {
      int32_t read;
      if ((value = json_object_get(config, m.name)) == nullptr)
         continue;
      // The value goes into a local first, so a member that is refused does not overwrite its
      // field.
      if (!RoomIntegerOrNull(value, &read) || (m.size && (read < 0)))
         return RCC_INVALID_ARGUMENT;
      *m.field = read;
   }
   if ((value = json_object_get(config, "backgroundImage")) != nullptr)
   {
      // Serves only to test that the text is a well-formed identifier; the value stored is parsed
      // again by the uuid class.
      uuid_t parsed;
      if (json_is_null(value))
         m_backgroundImage = uuid();
      else if (json_is_string(value) && _uuid_parseA(json_string_value(value), parsed))
         m_backgroundImage = uuid::parseA(json_string_value(value));
      else
         return RCC_INVALID_ARGUMENT;
   }
   return RCC_SUCCESS;
}

// The "room" object is optional, and without it the data goes straight to the base class. When it
// is present but refused, the base class part is not applied.
uint32_t Room::modifyFromJSONInternal(json_t *data, GenericClientSession *session)
{
   json_t *config = json_object_get(data, "room");
   if (config != nullptr)
   {
      if (!json_is_object(config))
         return RCC_INVALID_ARGUMENT;
      uint32_t rcc = modifyFromJSONConfig(config);
      if (rcc != RCC_SUCCESS)
         return rcc;
   }
   return DataCollectionContainer::modifyFromJSONInternal(data, session);
}

// Gives the type as text, which createPassiveElementFromJson accepts back. The caller owns the new
// object.
json_t *RoomPassiveElement::toJson() const
{
   json_t *json = json_object();
   json_object_set_new(json, "id", json_integer(id));
   // An unnamed element shows null here and not an empty text.
   json_object_set_new(json, "name", name.isEmpty() ? json_null() : json_string_w(name.cstr()));
   json_object_set_new(json, "type", json_string(RoomElementTypeName(type)));
   json_object_set_new(json, "x", json_integer(x));
   json_object_set_new(json, "y", json_integer(y));
   json_object_set_new(json, "rotation", json_integer(rotation));
   json_object_set_new(json, "width", json_integer(width));
   json_object_set_new(json, "depth", json_integer(depth));
   return json;
}

// Holds m_mutex until the object is complete, so the outline, its area and the elements belong
// together. The names match those modifyFromJSONConfig reads, except that "area" and
// "passiveElements" are output only.
json_t *Room::roomConfigToJson() const
{
   LockGuard guard(m_mutex);
   json_t *config = json_object();
   json_object_set_new(config, "roomType", json_string(RoomTypeName(m_roomType)));
   json_t *outline = json_array();
   for (const RoomPoint &point : m_outline)
      json_array_append_new(outline, json_pack("{s:i,s:i}", "x", point.x, "y", point.y));
   json_object_set_new(config, "outline", outline);
   // Derived from the outline on each call and not stored, so it cannot fall out of step with the
   // points.
   json_object_set_new(config, "area", json_real(CalculateRoomOutlineArea(m_outline)));
   json_object_set_new(config, "height", json_integer(m_height));
   json_object_set_new(config, "gridOriginX", json_integer(m_gridOriginX));
   json_object_set_new(config, "gridOriginY", json_integer(m_gridOriginY));
   json_object_set_new(config, "gridTileSize", json_integer(m_gridTileSize));
   json_object_set_new(config, "gridLabels", json_string(RoomGridLabelsName(m_gridLabels)));
   // A room without an image gives null, the same value that clears the image when sent back.
   json_object_set_new(config, "backgroundImage", m_backgroundImage.isNull() ? json_null() : json_string_w(m_backgroundImage.toString()));
   json_object_set_new(config, "backgroundScale", json_integer(m_backgroundScale));
   json_object_set_new(config, "backgroundX", json_integer(m_backgroundX));
   json_object_set_new(config, "backgroundY", json_integer(m_backgroundY));
   json_t *elements = json_array();
   for (const RoomPassiveElement &e : m_passiveElements)
      json_array_append_new(elements, e.toJson());
   json_object_set_new(config, "passiveElements", elements);
   return config;
}

json_t *Room::toJson(uint32_t flags)
{
   json_t *json = DataCollectionContainer::toJson(flags);
   // Nested under the member name that modifyFromJSONInternal looks for, so the settings can be
   // sent back in the shape they were received.
   json_object_set_new(json, "room", roomConfigToJson());
   return json;
}
