// A rack: an equipment rack in which nodes and chassis are mounted, with
// passive elements (patch panels, filler panels, organisers) that take
// units without being monitored, placed at a spot of its room's floor plan.
//
// Its sizes, numbering, room placement and passive elements are stored in
// `racks` and `rack_passive_elements`, written on every save; a rack
// without its `racks` row does not load. Whether it stands in a room is the
// object flag RACK_PLACED_IN_ROOM. It stands in at most one room and one
// cooling zone.
//
// Thread-safety: as DataCollectionTarget; the fields and the passive
// elements are guarded by the object's mutex. Physical links of removed
// patch panels are deleted after the mutex is released.
#pragma once

#include "ovcore-classes-container.h"
#include "ovcore-datacoll-target.h"

#include <ovstring.h>
#include <ovuuid.h>

#include <jansson.h>

#include <memory>
#include <vector>

class OVCPMessage;

// The object flag of a rack that stands in a room.
#define RACK_PLACED_IN_ROOM 0x00020000

// Most passive elements a client may send in one change.
#define RACK_MAX_PASSIVE_ELEMENTS 4096

enum RackElementType
{
   RACK_PATCH_PANEL = 0,
   RACK_FILLER_PANEL = 1,
   RACK_ORGANISER = 2,
   RACK_OTHER_ELEMENT = 3
};

// "FILL" (the whole depth), "FRONT" or "REAR"; "FILL" for any other code.
const char *RackElementOrientationName(int32_t orientation);

struct RackPassiveElement
{
   uint32_t id = 0; // unique across all racks
   String name;     // empty: none
   int32_t type = RACK_FILLER_PANEL;
   int16_t position = 0;
   int16_t height = 1;
   int32_t orientation = 0;
   int32_t portCount = 0; // patch panels only
   uuid imageFront;       // null: none
   uuid imageRear;

   bool isPatchPanel() const { return type == RACK_PATCH_PANEL; }
   // {"id", "name" (null when empty), "type", "position", "height",
   // "orientation", "portCount" (patch panels only), "imageFront" and
   // "imageRear" (only when set)}; the caller's.
   json_t *toJson() const;
   // "FRONT 12/1 (A)": orientation, position/height and name.
   String describe() const;
};

class Rack : public DataCollectionTarget, public ContainerBase
{
 public:
   // For the tree load.
   Rack();
   // A size below 1 takes the default: 42 units, 600 and 1000 mm.
   Rack(const wchar_t *name, int height, int width, int depth);

   int getObjectClass() const override { return OBJECT_RACK; }
   void prepareForDeletion() override;
   void onObjectDelete(const NetObj &object) override;
   void onParentRemove(const NetObj &parent) override;
   void fillMessageLocked(OVCPMessage *msg, uint32_t userId) override;
   // Sizes below 1 and more than 4096 elements refuse the change with the
   // fields before them applied.
   uint32_t modifyFromMessageInternal(const OVCPMessage &msg, ClientSession *session) override;
   // "width", "depth" (integers, null as 0, both at least 1) and
   // "roomPlacement" ({"x", "y", "rotation", "placed"}); RCC_INVALID_ARGUMENT
   // for the first key of a wrong form, earlier keys staying applied.
   uint32_t modifyFromJSONInternal(json_t *data, GenericClientSession *session) override;
   bool saveToDatabase(db_handle_t *hdb) override;
   bool deleteFromDatabase(db_handle_t *hdb) override;
   bool loadFromDatabase(db_handle_t *hdb, uint32_t id, db_statement_t **preparedStatements) override;
   void postLoad() override;
   void enterMaintenanceMode(uint32_t userId, const wchar_t *comments) override;
   void leaveMaintenanceMode(uint32_t userId) override;
   // An empty rack whose status came out unknown shows normal.
   void calculateCompoundStatus(bool forcedRecalc) override;
   OVSL_Value *createOVSLObject(OVSL_VM *vm) override;
   bool showThresholdSummary() const override { return true; }
   // RCC_HIERARCHY_VIOLATION for a second room or a second cooling zone.
   uint32_t validateParent(const NetObj &parent) const override;
   json_t *toJson(uint32_t flags) override;
   // Through the prototype's source node, or the object itself.
   StringMap *getInstanceList(DCObject *prototype) override { return getInstanceListFromSourceNodeOrSelf(prototype); }

   // In units.
   int32_t getHeight() const;
   // In millimetres.
   int32_t getWidth() const;
   int32_t getDepth() const;
   bool isTopBottomNumbering() const;
   // Its place on the room's floor plan: millimetres and degrees.
   int32_t getRoomX() const;
   int32_t getRoomY() const;
   int32_t getRoomRotation() const;
   bool isPlacedInRoom() const { return (getFlags() & RACK_PLACED_IN_ROOM) != 0; }
   std::vector<RackPassiveElement> getPassiveElements() const;

   // {"rackId", "name", "height", "topBottomNumbering", "passiveElements",
   // "objects"}: the mounted children the user may read; the caller's.
   json_t *getRackLayout(uint32_t userId);
   // {"placed", "x", "y", "rotation"}; the caller's.
   json_t *roomPlacementToJson() const;
   // Results are client codes; on success *element is the element's JSON,
   // the caller's.
   uint32_t createPassiveElementFromJson(json_t *definition, json_t **element);
   uint32_t updatePassiveElementFromJson(uint32_t elementId, json_t *definition, json_t **element);
   uint32_t deletePassiveElement(uint32_t elementId);
   // The element's description, or "[id]" for one the rack does not have.
   String getRackPasiveElementDescription(uint32_t elementId) const;
   // A room other than excludedRoomId among the parents.
   bool hasRoomParent(uint32_t excludedRoomId) const;

   // Degrees into 0..359.
   static int32_t normalizeRotation(int64_t degrees);

 private:
   bool saveRackRow(db_handle_t *hdb);
   bool savePassiveElements(db_handle_t *hdb);
   bool loadPassiveElements(db_handle_t *hdb, db_statement_t **preparedStatements);
   void onRoomLost(uint32_t roomId);
   void forEachManagedChild(const std::function<void(NetObj &)> &operation);
   void deletePatchPanelLinks(const std::vector<uint32_t> &patchPanels) const;

   int32_t m_height;
   bool m_topBottomNumbering = false;
   int32_t m_width;
   int32_t m_depth;
   int32_t m_roomX = 0;
   int32_t m_roomY = 0;
   int32_t m_roomRotation = 0;
   std::vector<RackPassiveElement> m_passiveElements;
};
