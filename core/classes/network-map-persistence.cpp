// A network map in the database: its settings in network_maps beside its
// auto-bind settings, its elements, links, seeds and
// the places of objects taken off it in tables of their own, each rewritten only when its part
// changed. A map whose content cannot be read whole does not load at all.
#include "ovcore-classes-networkmap.h"

#include <ovdb.h>
#include <ovjson.h>
#include <ovlog.h>

#include <string>
#include <vector>

namespace
{
constexpr wchar_t LOAD_TAG[] = L"obj.init";

const wchar_t *const MAP_COLUMNS[] = {
    L"map_type", L"layout", L"radius", L"background", L"bg_latitude", L"bg_longitude", L"bg_zoom", L"link_color",
    L"link_color_source", L"link_routing", L"link_width", L"link_style", L"bg_color", L"object_display_mode", L"filter",
    L"link_styling_script", L"width", L"height", L"display_priority", L"canvas_type", L"initial_view_mode",
    L"link_merge_threshold", nullptr};

struct ElementRow
{
   uint32_t id;
   int32_t type;
   std::string config;
   uint32_t flags;
};

void BindUtf8(db_statement_t *statement, int position, const std::string &text)
{
   DBBind(statement, position, DB_SQLTYPE_TEXT, DB_CTYPE_UTF8_STRING, const_cast<char *>(text.c_str()), DB_BIND_TRANSIENT);
}

// PostgreSQL's integer is signed: an unsigned value is stored as the same bits, and
// DBGetFieldUInt32 reads it back unchanged.
void BindBits(db_statement_t *statement, int position, uint32_t value)
{
   DBBind(statement, position, DB_SQLTYPE_INTEGER, static_cast<int32_t>(value));
}

void BindText(db_statement_t *statement, int position, const String &text, int sqlType = DB_SQLTYPE_VARCHAR)
{
   DBBind(statement, position, sqlType, text.cstr(), DB_BIND_TRANSIENT);
}

bool LoadFailed(const NetObj &map, const wchar_t *part)
{
   ovlog_write_tag(OVLOG_ERROR, LOAD_TAG, L"Cannot load %ls of network map %ls [%u]; the map is not loaded", part, map.getName(),
                   map.getId());
   return false;
}

// Configuration text that does not parse reads as an empty object.
json_t *ElementConfig(db_result_t *result, int row)
{
   char *text = DBGetFieldUTF8(result, row, 2, nullptr, 0);
   json_t *config = json_loads(text, 0, nullptr);
   MemFree(text);
   return (config != nullptr) ? config : json_object();
}
} // namespace

bool NetworkMap::saveSettings(db_handle_t *hdb)
{
   return mergeClassRow(hdb, L"network_maps", MAP_COLUMNS,
                        [this](db_statement_t *s)
                        {
                           const NetworkMapSettings &m = m_settings;
                           DBBind(s, 1, DB_SQLTYPE_INTEGER, static_cast<int32_t>(m_mapType));
                           DBBind(s, 2, DB_SQLTYPE_INTEGER, static_cast<int32_t>(m.layout));
                           DBBind(s, 3, DB_SQLTYPE_INTEGER, static_cast<int32_t>(m_discoveryRadius));
                           DBBind(s, 4, DB_SQLTYPE_VARCHAR, m.background);
                           DBBind(s, 5, DB_SQLTYPE_DOUBLE, m.backgroundLatitude);
                           DBBind(s, 6, DB_SQLTYPE_DOUBLE, m.backgroundLongitude);
                           DBBind(s, 7, DB_SQLTYPE_INTEGER, static_cast<int32_t>(m.backgroundZoom));
                           BindBits(s, 8, m.defaultLinkColor);
                           DBBind(s, 9, DB_SQLTYPE_INTEGER, static_cast<int32_t>(m.defaultLinkColorSource));
                           DBBind(s, 10, DB_SQLTYPE_INTEGER, static_cast<int32_t>(m.defaultLinkRouting));
                           DBBind(s, 11, DB_SQLTYPE_INTEGER, static_cast<int32_t>(m.defaultLinkWidth));
                           DBBind(s, 12, DB_SQLTYPE_INTEGER, static_cast<int32_t>(m.defaultLinkStyle));
                           BindBits(s, 13, m.backgroundColor);
                           DBBind(s, 14, DB_SQLTYPE_INTEGER, static_cast<int32_t>(m.objectDisplayMode));
                           BindText(s, 15, m_filterSource);
                           BindText(s, 16, m_linkStylingScriptSource, DB_SQLTYPE_TEXT);
                           BindBits(s, 17, m.width);
                           BindBits(s, 18, m.height);
                           BindBits(s, 19, m.displayPriority);
                           DBBind(s, 20, DB_SQLTYPE_INTEGER, static_cast<int32_t>(m.canvasType));
                           DBBind(s, 21, DB_SQLTYPE_INTEGER, static_cast<int32_t>(m.initialViewMode));
                           DBBind(s, 22, DB_SQLTYPE_INTEGER, m.linkMergeThreshold);
                        });
}

bool NetworkMap::saveContent(db_handle_t *hdb)
{
   std::vector<ElementRow> elements;
   std::vector<NetworkMapLink> links;
   {
      LockGuard guard(m_mutex);
      for (const std::unique_ptr<NetworkMapElement> &e : m_content.elements)
         elements.push_back({e->getId(), e->getType(), e->getConfigText(), e->getFlags()});
      links = m_content.links;
   }
   return ExecuteQueryOnObject(hdb, id, L"DELETE FROM network_map_elements WHERE map_id=?") &&
          insertRows(hdb, L"INSERT INTO network_map_elements (map_id,element_id,element_type,element_data,flags) VALUES (?,?,?,?,?)",
                     static_cast<int>(elements.size()),
                     [&elements](db_statement_t *s, int i)
                     {
                        DBBind(s, 2, DB_SQLTYPE_INTEGER, elements[i].id);
                        DBBind(s, 3, DB_SQLTYPE_INTEGER, elements[i].type);
                        BindUtf8(s, 4, elements[i].config);
                        BindBits(s, 5, elements[i].flags);
                     }) &&
          ExecuteQueryOnObject(hdb, id, L"DELETE FROM network_map_links WHERE map_id=?") &&
          insertRows(hdb,
                     L"INSERT INTO network_map_links (map_id,link_id,element1,interface1,element2,interface2,link_type,link_name,"
                     L"connector_name1,connector_name2,element_data,flags,color_source,color,color_provider) "
                     L"VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                     static_cast<int>(links.size()),
                     [&links](db_statement_t *s, int i)
                     {
                        const NetworkMapLink &l = links[i];
                        DBBind(s, 2, DB_SQLTYPE_INTEGER, l.id);
                        DBBind(s, 3, DB_SQLTYPE_INTEGER, l.element1);
                        DBBind(s, 4, DB_SQLTYPE_INTEGER, l.interface1);
                        DBBind(s, 5, DB_SQLTYPE_INTEGER, l.element2);
                        DBBind(s, 6, DB_SQLTYPE_INTEGER, l.interface2);
                        DBBind(s, 7, DB_SQLTYPE_INTEGER, static_cast<int32_t>(l.type));
                        BindText(s, 8, l.name);
                        BindText(s, 9, l.connectorName1);
                        BindText(s, 10, l.connectorName2);
                        BindText(s, 11, l.config, DB_SQLTYPE_TEXT);
                        BindBits(s, 12, l.flags);
                        DBBind(s, 13, DB_SQLTYPE_INTEGER, static_cast<int32_t>(l.colorSource));
                        BindBits(s, 14, l.color);
                        BindText(s, 15, l.colorProvider);
                     });
}

bool NetworkMap::saveSeeds(db_handle_t *hdb)
{
   IntegerArray<uint32_t> seeds = getSeedObjects();
   return ExecuteQueryOnObject(hdb, id, L"DELETE FROM network_map_seed_nodes WHERE map_id=?") &&
          insertRows(hdb, L"INSERT INTO network_map_seed_nodes (map_id,seed_node_id) VALUES (?,?)", seeds.size(),
                     [&seeds](db_statement_t *s, int i) { DBBind(s, 2, DB_SQLTYPE_INTEGER, seeds.get(i)); });
}

bool NetworkMap::saveDeletedObjects(db_handle_t *hdb)
{
   std::vector<NetworkMapObjectLocation> deleted = getDeletedObjects();
   return ExecuteQueryOnObject(hdb, id, L"DELETE FROM network_map_deleted_nodes WHERE map_id=?") &&
          insertRows(hdb,
                     L"INSERT INTO network_map_deleted_nodes (map_id,object_id,element_index,position_x,position_y) VALUES (?,?,?,?,?)",
                     static_cast<int>(deleted.size()),
                     [&deleted](db_statement_t *s, int i)
                     {
                        DBBind(s, 2, DB_SQLTYPE_INTEGER, deleted[i].objectId);
                        DBBind(s, 3, DB_SQLTYPE_INTEGER, static_cast<int32_t>(i));
                        DBBind(s, 4, DB_SQLTYPE_INTEGER, deleted[i].posX);
                        DBBind(s, 5, DB_SQLTYPE_INTEGER, deleted[i].posY);
                     });
}

bool NetworkMap::saveToDatabase(db_handle_t *hdb)
{
   bool properties = isModified(CHANGE_CLASS_DATA);
   bool content = isModified(CHANGE_MAP_CONTENT);
   return NetObj::saveToDatabase(hdb) && (!properties || (AutoBindTarget::saveToDatabase(hdb) && saveSettings(hdb))) &&
          (!content || saveContent(hdb)) &&
          (!properties || saveSeeds(hdb)) && (!content || saveDeletedObjects(hdb));
}

bool NetworkMap::deleteFromDatabase(db_handle_t *hdb)
{
   return NetObj::deleteFromDatabase(hdb) && ExecuteQueryOnObject(hdb, id, L"DELETE FROM network_maps WHERE id=?") &&
          ExecuteQueryOnObject(hdb, id, L"DELETE FROM network_map_elements WHERE map_id=?") &&
          ExecuteQueryOnObject(hdb, id, L"DELETE FROM network_map_links WHERE map_id=?") &&
          ExecuteQueryOnObject(hdb, id, L"DELETE FROM network_map_seed_nodes WHERE map_id=?") &&
          ExecuteQueryOnObject(hdb, id, L"DELETE FROM network_map_deleted_nodes WHERE map_id=?") && AutoBindTarget::deleteFromDatabase(hdb);
}

bool NetworkMap::loadSettings(db_handle_t *hdb)
{
   db_result_t *result = SelectOnObject(hdb, id,
                                        L"SELECT map_type,layout,radius,background,bg_latitude,bg_longitude,bg_zoom,link_color,"
                                        L"link_color_source,link_routing,link_width,link_style,bg_color,object_display_mode,filter,"
                                        L"link_styling_script,width,height,display_priority,canvas_type,initial_view_mode,"
                                        L"link_merge_threshold FROM network_maps WHERE id=?");
   if (result == nullptr)
      return false;
   if (DBGetNumRows(result) > 0)
   {
      NetworkMapSettings &m = m_settings;
      m_mapType = DBGetFieldInt32(result, 0, 0);
      m.layout = static_cast<uint16_t>(DBGetFieldInt32(result, 0, 1));
      m_discoveryRadius = DBGetFieldInt32(result, 0, 2);
      m.background = DBGetFieldGUID(result, 0, 3);
      m.backgroundLatitude = DBGetFieldDouble(result, 0, 4);
      m.backgroundLongitude = DBGetFieldDouble(result, 0, 5);
      m.backgroundZoom = static_cast<int16_t>(DBGetFieldInt32(result, 0, 6));
      m.defaultLinkColor = DBGetFieldUInt32(result, 0, 7);
      m.defaultLinkColorSource = static_cast<uint16_t>(DBGetFieldInt32(result, 0, 8));
      m.defaultLinkRouting = static_cast<uint16_t>(DBGetFieldInt32(result, 0, 9));
      m.defaultLinkWidth = static_cast<uint16_t>(DBGetFieldInt32(result, 0, 10));
      m.defaultLinkStyle = static_cast<uint16_t>(DBGetFieldInt32(result, 0, 11));
      m.backgroundColor = DBGetFieldUInt32(result, 0, 12);
      m.objectDisplayMode = static_cast<uint16_t>(DBGetFieldInt32(result, 0, 13));
      m_filterSource = DBGetFieldAsString(result, 0, 14);
      m_linkStylingScriptSource = DBGetFieldAsString(result, 0, 15);
      compileScripts();
      m.width = DBGetFieldUInt32(result, 0, 16);
      m.height = DBGetFieldUInt32(result, 0, 17);
      m.displayPriority = DBGetFieldUInt32(result, 0, 18);
      m.canvasType = static_cast<uint16_t>(DBGetFieldInt32(result, 0, 19));
      m.initialViewMode = static_cast<uint16_t>(DBGetFieldInt32(result, 0, 20));
      m.linkMergeThreshold = DBGetFieldInt32(result, 0, 21);
   }
   DBFreeResult(result);
   return true;
}

bool NetworkMap::loadElements(db_handle_t *hdb)
{
   db_result_t *result = SelectOnObject(hdb, id, L"SELECT element_id,element_type,element_data,flags FROM network_map_elements WHERE map_id=?");
   if (result == nullptr)
      return false;
   int count = DBGetNumRows(result);
   for (int i = 0; i < count; i++)
   {
      uint32_t elementId = DBGetFieldUInt32(result, i, 0);
      uint32_t flags = DBGetFieldUInt32(result, i, 3);
      if (DBIsNull(result, i, 2))
      {
         addElement(std::make_unique<NetworkMapElement>(elementId, flags));
         continue;
      }
      json_t *config = ElementConfig(result, i);
      addElement(CreateMapElement(DBGetFieldInt32(result, i, 1), elementId, config, flags));
      json_decref(config);
   }
   DBFreeResult(result);
   return true;
}

bool NetworkMap::loadLinks(db_handle_t *hdb)
{
   db_result_t *result = SelectOnObject(hdb, id,
                                        L"SELECT link_id,element1,interface1,element2,interface2,link_type,link_name,connector_name1,"
                                        L"connector_name2,element_data,flags,color_source,color,color_provider FROM network_map_links "
                                        L"WHERE map_id=?");
   if (result == nullptr)
      return false;
   int count = DBGetNumRows(result);
   for (int i = 0; i < count; i++)
   {
      NetworkMapLink link(DBGetFieldUInt32(result, i, 0), DBGetFieldUInt32(result, i, 1), DBGetFieldUInt32(result, i, 2),
                          DBGetFieldUInt32(result, i, 3), DBGetFieldUInt32(result, i, 4), DBGetFieldInt32(result, i, 5));
      link.name = DBGetFieldAsString(result, i, 6).left(255);
      link.connectorName1 = DBGetFieldAsString(result, i, 7).left(255);
      link.connectorName2 = DBGetFieldAsString(result, i, 8).left(255);
      link.config = DBGetFieldAsString(result, i, 9);
      link.flags = DBGetFieldUInt32(result, i, 10);
      link.colorSource = DBGetFieldInt32(result, i, 11);
      link.color = DBGetFieldUInt32(result, i, 12);
      link.colorProvider = DBGetFieldAsString(result, i, 13).left(4095);
      addLink(std::move(link));
   }
   DBFreeResult(result);
   return true;
}

bool NetworkMap::loadSeeds(db_handle_t *hdb)
{
   db_result_t *result = SelectOnObject(hdb, id, L"SELECT seed_node_id FROM network_map_seed_nodes WHERE map_id=?");
   if (result == nullptr)
      return false;
   m_seedObjects.clear();
   int count = DBGetNumRows(result);
   for (int i = 0; i < count; i++)
      m_seedObjects.add(DBGetFieldUInt32(result, i, 0));
   DBFreeResult(result);
   return true;
}

bool NetworkMap::loadDeletedObjects(db_handle_t *hdb)
{
   db_result_t *result = SelectOnObject(
       hdb, id, L"SELECT object_id,position_x,position_y FROM network_map_deleted_nodes WHERE map_id=? ORDER BY element_index");
   if (result == nullptr)
      return false;
   int count = DBGetNumRows(result);
   for (int i = 0; i < count; i++)
      m_deletedObjects.push_back({DBGetFieldUInt32(result, i, 0), DBGetFieldInt32(result, i, 1), DBGetFieldInt32(result, i, 2)});
   DBFreeResult(result);
   return true;
}

bool NetworkMap::loadFromDatabase(db_handle_t *hdb, uint32_t objectId, db_statement_t **preparedStatements)
{
   if (!loadCommonPart(hdb, objectId, preparedStatements) || !AutoBindTarget::loadFromDatabase(hdb, objectId) ||
       !Pollable::loadFromDatabase(hdb, objectId))
      return false;
   if (isDeleted())
      return true;
   LockGuard guard(m_mutex);
   if (!loadSettings(hdb))
      return LoadFailed(*this, L"settings");
   return (loadElements(hdb) || LoadFailed(*this, L"elements")) && (loadLinks(hdb) || LoadFailed(*this, L"links")) &&
          (loadSeeds(hdb) || LoadFailed(*this, L"seed objects")) && (loadDeletedObjects(hdb) || LoadFailed(*this, L"deleted objects"));
}
