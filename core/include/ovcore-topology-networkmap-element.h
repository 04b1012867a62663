// The things drawn on a network map: objects, decorations, DCI containers
// and images, and text boxes, with their three forms: the configuration
// JSON stored in the database and taken by a JSON modification, the API
// JSON, and the client message.
//
// The identifier and flags are not part of the configuration JSON: the
// database keeps them in columns of their own. The configuration names the
// DCI list "DCIList" and the text box text "TextBox", the API JSON names
// them "dciList" and "config".
//
// Thread-safety: none; an element lives inside its map, under the map's
// mutex.
#pragma once

#include <ovhash.h>
#include <ovstring.h>

#include <cstdint>
#include <memory>

#include <jansson.h>

// Element types; any other value is a plain element.
#define MAP_ELEMENT_GENERIC 0
#define MAP_ELEMENT_OBJECT 1
#define MAP_ELEMENT_DECORATION 2
#define MAP_ELEMENT_DCI_CONTAINER 3
#define MAP_ELEMENT_DCI_IMAGE 4
#define MAP_ELEMENT_TEXT_BOX 5

// Element flag: placed by the automatic map update, which alone removes it.
#define MAP_ELEMENT_AUTO_GENERATED 0x01

// A map message carries element k from this base, 100 fields each.
#define MAP_ELEMENT_MESSAGE_BASE 0x10000000u
#define MAP_ELEMENT_MESSAGE_FIELDS 100u

class OVCPMessage;

class NetworkMapElement
{
 public:
   // A plain element at 0,0.
   NetworkMapElement(uint32_t id, uint32_t flags);
   NetworkMapElement(uint32_t id, json_t *config, uint32_t flags);
   // As a client sends it: flags 0 until it takes them from the element it
   // replaces.
   NetworkMapElement(const OVCPMessage &msg, uint32_t base);
   virtual ~NetworkMapElement() = default;

   void copyInternalFields(const NetworkMapElement &from) { m_flags = from.m_flags; }
   virtual void saveConfig(json_t *config) const;
   virtual void fillMessage(OVCPMessage *msg, uint32_t base) const;
   virtual json_t *toJson() const;
   virtual std::unique_ptr<NetworkMapElement> clone() const;

   uint32_t getId() const { return m_id; }
   int getType() const { return m_type; }
   int32_t getPosX() const { return m_posX; }
   int32_t getPosY() const { return m_posY; }
   uint32_t getFlags() const { return m_flags; }
   void setPosition(int32_t x, int32_t y);
   // The configuration JSON as stored text.
   std::string getConfigText() const;

 protected:
   NetworkMapElement(const NetworkMapElement &) = default;

   uint32_t m_id;
   int m_type;
   int32_t m_posX;
   int32_t m_posY;
   uint32_t m_flags;
};

class NetworkMapObject : public NetworkMapElement
{
 public:
   // Placed by the map update: at 0,0, 100 by 100.
   NetworkMapObject(uint32_t id, uint32_t objectId, uint32_t flags);
   NetworkMapObject(uint32_t id, json_t *config, uint32_t flags);
   NetworkMapObject(const OVCPMessage &msg, uint32_t base);

   void saveConfig(json_t *config) const override;
   void fillMessage(OVCPMessage *msg, uint32_t base) const override;
   json_t *toJson() const override;
   std::unique_ptr<NetworkMapElement> clone() const override;

   uint32_t getObjectId() const { return m_objectId; }
   uint32_t getWidth() const { return m_width; }
   uint32_t getHeight() const { return m_height; }
   void setSize(uint32_t width, uint32_t height);

 private:
   uint32_t m_objectId;
   uint32_t m_width;
   uint32_t m_height;
};

class NetworkMapDecoration : public NetworkMapElement
{
 public:
   NetworkMapDecoration(uint32_t id, json_t *config, uint32_t flags);
   NetworkMapDecoration(const OVCPMessage &msg, uint32_t base);

   void saveConfig(json_t *config) const override;
   void fillMessage(OVCPMessage *msg, uint32_t base) const override;
   json_t *toJson() const override;
   std::unique_ptr<NetworkMapElement> clone() const override;

   int32_t getWidth() const { return m_width; }
   int32_t getHeight() const { return m_height; }
   void setSize(int32_t width, int32_t height);

 private:
   int32_t m_decorationType;
   // 0x00BBGGRR.
   uint32_t m_color;
   // Empty when none.
   String m_title;
   int32_t m_width;
   int32_t m_height;
};

// A DCI container or image: the client's DCI list configuration, of which
// the server reads only the DCI identifiers.
class NetworkMapDCIElement : public NetworkMapElement
{
 public:
   NetworkMapDCIElement(uint32_t id, json_t *config, uint32_t flags);
   NetworkMapDCIElement(const OVCPMessage &msg, uint32_t base);

   void saveConfig(json_t *config) const override;
   void fillMessage(OVCPMessage *msg, uint32_t base) const override;
   json_t *toJson() const override;
   std::unique_ptr<NetworkMapElement> clone() const override;

   // Counts (add) or uncounts the DCIs the configuration shows.
   void updateDciList(CountingHashSet<uint32_t> *dciSet, bool add) const;

 private:
   // Empty when none.
   String m_config;
};

class NetworkMapTextBox : public NetworkMapElement
{
 public:
   NetworkMapTextBox(uint32_t id, json_t *config, uint32_t flags);
   NetworkMapTextBox(const OVCPMessage &msg, uint32_t base);

   void saveConfig(json_t *config) const override;
   void fillMessage(OVCPMessage *msg, uint32_t base) const override;
   json_t *toJson() const override;
   std::unique_ptr<NetworkMapElement> clone() const override;

 private:
   // Empty when none.
   String m_config;
};

// The element of the class its type names, from its configuration JSON;
// a plain element of type 0 when there is no configuration.
std::unique_ptr<NetworkMapElement> CreateMapElement(int type, uint32_t id, json_t *config, uint32_t flags);
// The element of the class b+1 names, as a client sends it.
std::unique_ptr<NetworkMapElement> CreateMapElementFromMessage(const OVCPMessage &msg, uint32_t base);
