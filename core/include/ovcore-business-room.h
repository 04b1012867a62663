// A room: a physical room of a site (computer room, electrical or
// mechanical plant room, telecom room) with its floor outline, reference
// grid, background picture and fixed building elements; the racks that
// stand in it are its children. It is a data collection container.
//
// Its settings are stored in `rooms` and its building elements in
// `room_passive_elements`, written when CHANGE_CLASS_DATA is set; a room
// without its `rooms` row does not load. Lengths are in millimetres, the
// area in square metres.
//
// Thread-safety: as DataCollectionContainer; the fields and elements are
// guarded by the object's mutex.
#pragma once

class OVCPMessage;

#include "ovcore-classes-dc-container.h"

#include <ovstring.h>
#include <ovuuid.h>

#include <jansson.h>

#include <vector>

enum RoomType
{
   ROOM_COMPUTER_ROOM = 0,
   ROOM_ELECTRICAL = 1,
   ROOM_MECHANICAL = 2,
   ROOM_TELECOM = 3,
   ROOM_OTHER = 4
};

enum RoomGridLabels
{
   ROOM_GRID_LABELS_NONE = 0,
   ROOM_GRID_LABELS_LETTERS_NUMBERS = 1,
   ROOM_GRID_LABELS_NUMBERS_NUMBERS = 2
};

enum RoomElementType
{
   ROOM_ELEMENT_COLUMN = 0,
   ROOM_ELEMENT_WALL = 1,
   ROOM_ELEMENT_RAMP = 2,
   ROOM_ELEMENT_STAIRS = 3,
   ROOM_ELEMENT_DOOR = 4,
   ROOM_ELEMENT_OTHER = 5
};

// The texts of the codes: an unknown room type or element type is "OTHER",
// unknown grid labels "NONE".
const char *RoomTypeName(RoomType type);
const char *RoomGridLabelsName(RoomGridLabels labels);
const char *RoomElementTypeName(RoomElementType type);
// Exactly the texts, in any letter case; false for any other text, leaving
// the code as it was.
bool RoomTypeFromName(const char *name, RoomType *type);
bool RoomGridLabelsFromName(const char *name, RoomGridLabels *labels);
bool RoomElementTypeFromName(const char *name, RoomElementType *type);

// Most corners an outline set by a client holds, and most building
// elements one change may send.
#define ROOM_MAX_OUTLINE_POINTS 1024
#define ROOM_MAX_PASSIVE_ELEMENTS 4096

struct RoomPoint
{
   int32_t x;
   int32_t y;
};

// The shoelace area of the polygon in square metres; 0 below three corners.
double CalculateRoomOutlineArea(const std::vector<RoomPoint> &outline);

struct RoomPassiveElement
{
   uint32_t id = 0;
   String name; // empty: none
   RoomElementType type = ROOM_ELEMENT_OTHER;
   int32_t x = 0;
   int32_t y = 0;
   int32_t rotation = 0;
   int32_t width = 0;
   int32_t depth = 0;

   // {"id", "name" (null when empty), "type" (text), "x", "y", "rotation",
   // "width", "depth"}; the caller's.
   json_t *toJson() const;
};

class Room : public DataCollectionContainer
{
 public:
   // For the tree load: type other, no outline.
   Room();
   // Type from its field, height (below 1: not set), the outline when its
   // field is valid, else the rectangle of VID_WIDTH and VID_DEPTH.
   Room(const wchar_t *name, const OVCPMessage &request);
   // Reads "roomType" (a code or its text; anything else is OTHER),
   // "height" (below 1: not set) and "outline" (3 to 1024 points with
   // integer "x" and "y") of a creation request; without a valid outline
   // the floor is the rectangle of "width" and "depth".
   Room(const wchar_t *name, json_t *request);

   int getObjectClass() const override { return OBJECT_ROOM; }
   bool passesPortStopListDown() const override { return true; }
   void fillMessageLocked(OVCPMessage *msg, uint32_t userId) override;
   // Values are applied as they are checked: a refusal leaves the earlier
   // ones in place.
   uint32_t modifyFromMessageInternal(const OVCPMessage &msg, ClientSession *session) override;
   // The sub-object "room"; RCC_INVALID_ARGUMENT for the first key of a
   // wrong form.
   uint32_t modifyFromJSONInternal(json_t *data, GenericClientSession *session) override;
   bool saveToDatabase(db_handle_t *hdb) override;
   bool deleteFromDatabase(db_handle_t *hdb) override;
   bool loadFromDatabase(db_handle_t *hdb, uint32_t id, db_statement_t **preparedStatements) override;
   // Adds "room": roomConfigToJson().
   json_t *toJson(uint32_t flags) override;
   OVSL_Value *createOVSLObject(OVSL_VM *vm) override;

   RoomType getRoomType() const;
   // 0: not set.
   int32_t getHeight() const;
   int32_t getGridOriginX() const;
   int32_t getGridOriginY() const;
   // 0: no grid.
   int32_t getGridTileSize() const;
   RoomGridLabels getGridLabels() const;
   // The null uuid when there is none.
   uuid getBackgroundImage() const;
   // The corners of the floor in order, copied.
   std::vector<RoomPoint> getOutline() const;
   // In square metres; 0 for fewer than three corners.
   double getArea() const;
   std::vector<RoomPassiveElement> getPassiveElements() const;
   // (0,0), (width,0), (width,depth), (0,depth); a size below 1 is 6000.
   void setRectangularOutline(int width, int depth);

   // The settings and elements; the caller's.
   json_t *roomConfigToJson() const;
   // The settings with "roomId", "name" and "racks": the placement of each
   // child rack the user may read; the caller's.
   json_t *getFloorPlan(uint32_t userId);
   // Results are client codes; on success *element is the element's JSON,
   // the caller's.
   uint32_t createPassiveElementFromJson(json_t *definition, json_t **element);
   uint32_t updatePassiveElementFromJson(uint32_t elementId, json_t *definition, json_t **element);
   uint32_t deletePassiveElement(uint32_t elementId);

 private:
   bool saveRoomRow(db_handle_t *hdb);
   bool savePassiveElements(db_handle_t *hdb);
   bool loadPassiveElements(db_handle_t *hdb, db_statement_t **preparedStatements);
   uint32_t modifyFromJSONConfig(json_t *config);

   RoomType m_roomType = ROOM_OTHER;
   std::vector<RoomPoint> m_outline;
   int32_t m_height = 0;
   int32_t m_gridOriginX = 0;
   int32_t m_gridOriginY = 0;
   int32_t m_gridTileSize = 0;
   RoomGridLabels m_gridLabels = ROOM_GRID_LABELS_NONE;
   uuid m_backgroundImage;
   int32_t m_backgroundScale = 0;
   int32_t m_backgroundX = 0;
   int32_t m_backgroundY = 0;
   std::vector<RoomPassiveElement> m_passiveElements;
};
