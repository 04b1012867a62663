// The plain, object and decoration elements of a network map, and the choice of an element's
// class by its type.
#include "ovcore-topology-networkmap-element.h"
#include "ovcore-topology-networkmap-fields.h"

#include <ovcp.h>
#include <ovjson.h>

namespace
{
constexpr int32_t DEFAULT_OBJECT_SIZE = 100;

int32_t ConfigNumber(json_t *config, const char *member, int64_t defaultValue = 0)
{
   return static_cast<int32_t>(json_object_get_integer_or(config, member, defaultValue));
}

} // namespace

NetworkMapElement::NetworkMapElement(uint32_t id, uint32_t flags)
    : m_id(id), m_type(MAP_ELEMENT_GENERIC), m_posX(0), m_posY(0), m_flags(flags)
{
}

NetworkMapElement::NetworkMapElement(uint32_t id, json_t *config, uint32_t flags)
    : m_id(id), m_type(ConfigNumber(config, "type")), m_posX(ConfigNumber(config, "posX")), m_posY(ConfigNumber(config, "posY")),
      m_flags(flags)
{
}

NetworkMapElement::NetworkMapElement(const OVCPMessage &msg, uint32_t base)
    : m_id(msg.getFieldAsUInt32(base)), m_type(msg.getFieldAsInt16(base + 1)), m_posX(msg.getFieldAsInt32(base + 2)),
      m_posY(msg.getFieldAsInt32(base + 3)), m_flags(0)
{
}

void NetworkMapElement::saveConfig(json_t *config) const
{
   json_object_set_new(config, "type", json_integer(m_type));
   json_object_set_new(config, "posX", json_integer(m_posX));
   json_object_set_new(config, "posY", json_integer(m_posY));
}

void NetworkMapElement::fillMessage(OVCPMessage *msg, uint32_t base) const
{
   msg->setField(base, m_id);
   msg->setField(base + 1, static_cast<int16_t>(m_type));
   msg->setField(base + 2, m_posX);
   msg->setField(base + 3, m_posY);
   msg->setField(base + 4, m_flags);
}

json_t *NetworkMapElement::toJson() const
{
   json_t *root = json_object();
   json_object_set_new(root, "id", json_integer(m_id));
   json_object_set_new(root, "type", json_integer(m_type));
   json_object_set_new(root, "posX", json_integer(m_posX));
   json_object_set_new(root, "posY", json_integer(m_posY));
   json_object_set_new(root, "flags", json_integer(m_flags));
   return root;
}

std::unique_ptr<NetworkMapElement> NetworkMapElement::clone() const
{
   return std::unique_ptr<NetworkMapElement>(new NetworkMapElement(*this));
}

void NetworkMapElement::setPosition(int32_t x, int32_t y)
{
   m_posX = x;
   m_posY = y;
}

std::string NetworkMapElement::getConfigText() const
{
   json_t *config = json_object();
   saveConfig(config);
   std::string text = json_document_text(config);
   json_decref(config);
   return text;
}

NetworkMapObject::NetworkMapObject(uint32_t id, uint32_t objectId, uint32_t flags)
    : NetworkMapElement(id, flags), m_objectId(objectId), m_width(DEFAULT_OBJECT_SIZE), m_height(DEFAULT_OBJECT_SIZE)
{
   m_type = MAP_ELEMENT_OBJECT;
}

NetworkMapObject::NetworkMapObject(uint32_t id, json_t *config, uint32_t flags)
    : NetworkMapElement(id, config, flags), m_objectId(ConfigNumber(config, "objectId")),
      m_width(ConfigNumber(config, "width", DEFAULT_OBJECT_SIZE)), m_height(ConfigNumber(config, "height", DEFAULT_OBJECT_SIZE))
{
}

NetworkMapObject::NetworkMapObject(const OVCPMessage &msg, uint32_t base)
    : NetworkMapElement(msg, base), m_objectId(msg.getFieldAsUInt32(base + 10)), m_width(msg.getFieldAsUInt32(base + 11)),
      m_height(msg.getFieldAsUInt32(base + 12))
{
}

void NetworkMapObject::saveConfig(json_t *config) const
{
   NetworkMapElement::saveConfig(config);
   json_object_set_new(config, "objectId", json_integer(m_objectId));
   json_object_set_new(config, "width", json_integer(m_width));
   json_object_set_new(config, "height", json_integer(m_height));
}

void NetworkMapObject::fillMessage(OVCPMessage *msg, uint32_t base) const
{
   NetworkMapElement::fillMessage(msg, base);
   msg->setField(base + 10, m_objectId);
   msg->setField(base + 11, m_width);
   msg->setField(base + 12, m_height);
}

json_t *NetworkMapObject::toJson() const
{
   json_t *root = NetworkMapElement::toJson();
   json_object_set_new(root, "objectId", json_integer(m_objectId));
   json_object_set_new(root, "width", json_integer(m_width));
   json_object_set_new(root, "height", json_integer(m_height));
   return root;
}

std::unique_ptr<NetworkMapElement> NetworkMapObject::clone() const
{
   return std::make_unique<NetworkMapObject>(*this);
}

void NetworkMapObject::setSize(uint32_t width, uint32_t height)
{
   m_width = width;
   m_height = height;
}

NetworkMapDecoration::NetworkMapDecoration(uint32_t id, json_t *config, uint32_t flags)
    : NetworkMapElement(id, config, flags), m_decorationType(ConfigNumber(config, "decorationType")),
      m_color(static_cast<uint32_t>(ConfigNumber(config, "color"))), m_title(json_object_get_text(config, "title")),
      m_width(ConfigNumber(config, "width")), m_height(ConfigNumber(config, "height"))
{
}

NetworkMapDecoration::NetworkMapDecoration(const OVCPMessage &msg, uint32_t base)
    : NetworkMapElement(msg, base), m_decorationType(msg.getFieldAsInt32(base + 10)), m_color(msg.getFieldAsUInt32(base + 11)),
      m_title(MapMessageText(msg, base + 12)), m_width(msg.getFieldAsInt32(base + 13)), m_height(msg.getFieldAsInt32(base + 14))
{
}

void NetworkMapDecoration::saveConfig(json_t *config) const
{
   NetworkMapElement::saveConfig(config);
   json_object_set_new(config, "decorationType", json_integer(m_decorationType));
   json_object_set_new(config, "color", json_integer(m_color));
   json_object_set_new(config, "title", json_string_w(m_title.cstr()));
   json_object_set_new(config, "width", json_integer(m_width));
   json_object_set_new(config, "height", json_integer(m_height));
}

void NetworkMapDecoration::fillMessage(OVCPMessage *msg, uint32_t base) const
{
   NetworkMapElement::fillMessage(msg, base);
   msg->setField(base + 10, m_decorationType);
   msg->setField(base + 11, m_color);
   msg->setField(base + 12, m_title);
   msg->setField(base + 13, m_width);
   msg->setField(base + 14, m_height);
}

json_t *NetworkMapDecoration::toJson() const
{
   json_t *root = NetworkMapElement::toJson();
   json_object_set_new(root, "decorationType", json_integer(m_decorationType));
   json_object_set_new(root, "color", json_integer(m_color));
   json_object_set_new(root, "title", MapTextOrNull(m_title));
   json_object_set_new(root, "width", json_integer(m_width));
   json_object_set_new(root, "height", json_integer(m_height));
   return root;
}

std::unique_ptr<NetworkMapElement> NetworkMapDecoration::clone() const
{
   return std::make_unique<NetworkMapDecoration>(*this);
}

void NetworkMapDecoration::setSize(int32_t width, int32_t height)
{
   m_width = width;
   m_height = height;
}

std::unique_ptr<NetworkMapElement> CreateMapElement(int type, uint32_t id, json_t *config, uint32_t flags)
{
   if (config == nullptr)
      return std::make_unique<NetworkMapElement>(id, flags);
   switch (type)
   {
      case MAP_ELEMENT_OBJECT:
         return std::make_unique<NetworkMapObject>(id, config, flags);
      case MAP_ELEMENT_DECORATION:
         return std::make_unique<NetworkMapDecoration>(id, config, flags);
      case MAP_ELEMENT_DCI_CONTAINER:
      case MAP_ELEMENT_DCI_IMAGE:
         return std::make_unique<NetworkMapDCIElement>(id, config, flags);
      case MAP_ELEMENT_TEXT_BOX:
         return std::make_unique<NetworkMapTextBox>(id, config, flags);
      default:
         return std::make_unique<NetworkMapElement>(id, config, flags);
   }
}

std::unique_ptr<NetworkMapElement> CreateMapElementFromMessage(const OVCPMessage &msg, uint32_t base)
{
   switch (msg.getFieldAsInt16(base + 1))
   {
      case MAP_ELEMENT_OBJECT:
         return std::make_unique<NetworkMapObject>(msg, base);
      case MAP_ELEMENT_DECORATION:
         return std::make_unique<NetworkMapDecoration>(msg, base);
      case MAP_ELEMENT_DCI_CONTAINER:
      case MAP_ELEMENT_DCI_IMAGE:
         return std::make_unique<NetworkMapDCIElement>(msg, base);
      case MAP_ELEMENT_TEXT_BOX:
         return std::make_unique<NetworkMapTextBox>(msg, base);
      default:
         return std::make_unique<NetworkMapElement>(msg, base);
   }
}
