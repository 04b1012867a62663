// The map elements whose content the client keeps as a configuration text: DCI containers and
// images, of whose DCI list the server reads only the identifiers, and text boxes.
#include "ovcore-topology-networkmap-element.h"
#include "ovcore-topology-networkmap-fields.h"

#include <ovcp.h>
#include <ovjson.h>
#include <ovlog.h>

namespace
{
constexpr wchar_t ELEMENT_DEBUG_TAG[] = L"netmap";

void CountDci(CountingHashSet<uint32_t> *dciSet, uint32_t elementId, json_t *dci, bool add)
{
   uint32_t dciId = static_cast<uint32_t>(json_object_get_integer_or(dci, "dciId", 0));
   ovlog_debug_tag(ELEMENT_DEBUG_TAG, 7, L"NetworkMapDCIElement::updateDciList(%u): found DCI ID %u", elementId, dciId);
   MapCount(dciSet, dciId, add);
}
} // namespace

NetworkMapDCIElement::NetworkMapDCIElement(uint32_t id, json_t *config, uint32_t flags)
    : NetworkMapElement(id, config, flags), m_config(json_object_get_text(config, "DCIList"))
{
}

NetworkMapDCIElement::NetworkMapDCIElement(const OVCPMessage &msg, uint32_t base)
    : NetworkMapElement(msg, base), m_config(MapMessageText(msg, base + 10))
{
}

void NetworkMapDCIElement::saveConfig(json_t *config) const
{
   NetworkMapElement::saveConfig(config);
   json_object_set_new(config, "DCIList", MapTextOrNull(m_config));
}

void NetworkMapDCIElement::fillMessage(OVCPMessage *msg, uint32_t base) const
{
   NetworkMapElement::fillMessage(msg, base);
   msg->setField(base + 10, m_config);
}

json_t *NetworkMapDCIElement::toJson() const
{
   json_t *root = NetworkMapElement::toJson();
   json_object_set_new(root, "dciList", MapTextOrNull(m_config));
   return root;
}

std::unique_ptr<NetworkMapElement> NetworkMapDCIElement::clone() const
{
   return std::make_unique<NetworkMapDCIElement>(*this);
}

void NetworkMapDCIElement::updateDciList(CountingHashSet<uint32_t> *dciSet, bool add) const
{
   ovlog_debug_tag(ELEMENT_DEBUG_TAG, 7, L"NetworkMapDCIElement::updateDciList(%u): element configuration: %ls", m_id, m_config.cstr());
   char *utf8 = m_config.getUTF8String();
   json_t *root = json_loads(utf8, 0, nullptr);
   MemFree(utf8);
   if (root == nullptr)
   {
      ovlog_debug_tag(ELEMENT_DEBUG_TAG, 6, L"NetworkMapDCIElement::updateDciList(%u): Failed to load JSON", m_id);
      return;
   }
   json_t *items = json_object_get(root, "dciList");
   if (json_is_array(items))
   {
      size_t index;
      json_t *item;
      json_array_foreach(items, index, item)
      {
         CountDci(dciSet, m_id, item, add);
      }
   }
   else
   {
      CountDci(dciSet, m_id, json_object_get(root, "dci"), add);
   }
   json_decref(root);
}

NetworkMapTextBox::NetworkMapTextBox(uint32_t id, json_t *config, uint32_t flags)
    : NetworkMapElement(id, config, flags), m_config(json_object_get_text(config, "TextBox"))
{
}

NetworkMapTextBox::NetworkMapTextBox(const OVCPMessage &msg, uint32_t base)
    : NetworkMapElement(msg, base), m_config(MapMessageText(msg, base + 10))
{
}

void NetworkMapTextBox::saveConfig(json_t *config) const
{
   NetworkMapElement::saveConfig(config);
   json_object_set_new(config, "TextBox", MapTextOrNull(m_config));
}

void NetworkMapTextBox::fillMessage(OVCPMessage *msg, uint32_t base) const
{
   NetworkMapElement::fillMessage(msg, base);
   if (!m_config.isEmpty())
      msg->setField(base + 10, m_config);
}

json_t *NetworkMapTextBox::toJson() const
{
   json_t *root = NetworkMapElement::toJson();
   json_object_set_new(root, "config", MapTextOrNull(m_config));
   return root;
}

std::unique_ptr<NetworkMapElement> NetworkMapTextBox::clone() const
{
   return std::make_unique<NetworkMapTextBox>(*this);
}
