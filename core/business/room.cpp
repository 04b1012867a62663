// A room as creation makes it: its kind, ceiling height and floor outline, a rectangle of the
// given or default size when no valid outline is given.
#include "ovcore-business-room.h"

#include <ovjson.h>
#include <ovtext.h>

static const char *const s_roomTypeNames[] = {"COMPUTER_ROOM", "ELECTRICAL", "MECHANICAL", "TELECOM", "OTHER"};

static const int32_t DEFAULT_ROOM_SIZE = 6000;

static int32_t Height(json_t *request)
{
   auto height = static_cast<int32_t>(json_object_get_integer_or(request, "height", 0));
   return (height >= 1) ? height : 0;
}

static int32_t RoomSize(json_t *request, const char *member)
{
   auto size = static_cast<int32_t>(json_object_get_integer_or(request, member, DEFAULT_ROOM_SIZE));
   return (size >= 1) ? size : DEFAULT_ROOM_SIZE;
}

// Empty when the member is no valid outline.
static std::vector<RoomPoint> OutlineMember(json_t *request)
{
   json_t *points = json_object_get(request, "outline");
   if (!json_is_array(points) || (json_array_size(points) < 3) || (json_array_size(points) > 1024))
      return {};
   std::vector<RoomPoint> outline;
   size_t index;
   json_t *point;
   json_array_foreach(points, index, point)
   {
      json_t *x = json_object_get(point, "x");
      json_t *y = json_object_get(point, "y");
      if (!json_is_integer(x) || !json_is_integer(y))
         return {};
      outline.push_back({static_cast<int32_t>(json_integer_value(x)), static_cast<int32_t>(json_integer_value(y))});
   }
   return outline;
}

static std::vector<RoomPoint> Outline(json_t *request)
{
   std::vector<RoomPoint> outline = OutlineMember(request);
   if (!outline.empty())
      return outline;
   int32_t width = RoomSize(request, "width");
   int32_t depth = RoomSize(request, "depth");
   return {{0, 0}, {width, 0}, {width, depth}, {0, depth}};
}

Room::Room(const wchar_t *roomName, json_t *request)
    : DataCollectionTarget(roomName, 0), AutoBindTarget(this),
      m_roomType(static_cast<RoomType>(json_enum_or(json_object_get(request, "roomType"), s_roomTypeNames, 5, ROOM_OTHER))),
      m_height(Height(request)), m_outline(Outline(request))
{
}

const char *RoomTypeName(RoomType type)
{
   return ((type >= 0) && (type <= ROOM_OTHER)) ? s_roomTypeNames[type] : "OTHER";
}

const char *RoomGridLabelsName(RoomGridLabels labels)
{
   static const char *const names[] = {"NONE", "LETTERS_NUMBERS", "NUMBERS_NUMBERS"};
   return ((labels >= 0) && (labels <= ROOM_GRID_LABELS_NUMBERS_NUMBERS)) ? names[labels] : "NONE";
}

std::vector<RoomPoint> Room::getOutline() const
{
   return m_outline;
}

// The shoelace sum in square millimetres, halved and taken to square metres.
double Room::getArea() const
{
   if (m_outline.size() < 3)
      return 0;
   int64_t sum = 0;
   for (size_t i = 0; i < m_outline.size(); i++)
   {
      const RoomPoint &point = m_outline[i];
      const RoomPoint &next = m_outline[(i + 1) % m_outline.size()];
      sum += static_cast<int64_t>(point.x) * next.y - static_cast<int64_t>(next.x) * point.y;
   }
   return static_cast<double>((sum < 0) ? -sum : sum) / 2000000.0;
}
