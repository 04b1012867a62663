// A map link as the link styling pass hands it to scripts: a copy of the
// link whose ends name objects rather than elements, its configuration
// parsed once, and whether anything really changed, so that the map writes
// back only links a script or the server altered. Also the data sources of
// a link's configuration ("dciList") as records: those the server puts
// there for traffic ("system") and those operators or scripts put there.
//
// Thread-safety: none; one pass owns its containers.
#pragma once

#include "ovcore-topology-networkmap-link.h"

#include <ovstring.h>

#include <cstdint>
#include <vector>

#include <jansson.h>

class OVSL_Value;
class OVSL_VM;

// Where on the line a data source's value is drawn.
#define LINK_DATA_SOURCE_CENTER 0
#define LINK_DATA_SOURCE_OBJECT1 1
#define LINK_DATA_SOURCE_OBJECT2 2

// Which way the figure of a data source flows.
#define LINK_DATA_SOURCE_NONE 0
#define LINK_DATA_SOURCE_FORWARD 1
#define LINK_DATA_SOURCE_REVERSE 2

// A CSS colour ("#rgb", "#rrggbb", "rgb(r, g, b)" or one of the basic
// colour names) as red + green * 256 + blue * 65536; false for any other
// text.
bool ParseCSSColor(const wchar_t *text, uint32_t *color);
// The colour (red + green * 256 + blue * 65536) as CSS text "#rrggbb".
String CSSColorText(uint32_t color);

// One item of "dciList", read leniently.
struct LinkDataSource
{
   uint32_t nodeId = 0;
   uint32_t dciId = 0;
   String formatString;
   String name;
   bool system = false;
   int location = LINK_DATA_SOURCE_CENTER;
   int direction = LINK_DATA_SOURCE_NONE;

   static LinkDataSource fromJson(json_t *item);
};

class NetworkMapLinkContainer
{
 public:
   // link: a copy with the objects of its ends in element1 and element2.
   explicit NetworkMapLinkContainer(const NetworkMapLink &link) : m_link(link) {}
   ~NetworkMapLinkContainer();
   NetworkMapLinkContainer(const NetworkMapLinkContainer &) = delete;
   NetworkMapLinkContainer &operator=(const NetworkMapLinkContainer &) = delete;

   // Parsed on first use; text that does not parse (logged) and missing
   // text give {"routing":0,"dciList":[],"objectStatusList":[]}.
   json_t *getConfig() const;
   // A member read as a number (0 when absent), low 32 bits.
   uint32_t getConfigValue(const char *member) const;
   // A member read as a flag (false when absent; texts "true" and "false"
   // in any case, non-zero integers).
   bool getConfigFlag(const char *member) const;

   void setName(const wchar_t *name);
   void setConnectorName1(const wchar_t *name);
   void setConnectorName2(const wchar_t *name);
   void setInterface1(uint32_t interfaceId);
   void setInterface2(uint32_t interfaceId);
   // Routing above 3 and style above 5 are ignored.
   void setRoutingAlgorithm(uint32_t routing);
   void setWidth(uint32_t width);
   void setStyle(uint32_t style);
   void setColorSource(int source);
   void setColorSourceToObjectStatus(const std::vector<uint32_t> &objects, bool useActiveThresholds, bool useInterfaceUtilization);
   // Null means none.
   void setColorSourceToScript(const wchar_t *scriptName);
   void setColorSourceToCustomColor(uint32_t color);

   // Updates the item of the DCI, making it the user's, or appends one.
   void updateDataSource(uint32_t nodeId, uint32_t dciId, const wchar_t *formatString, int location, int direction);
   void clearDataSource();
   void removeDataSource(int index);
   std::vector<LinkDataSource> getDataSources() const;
   // Script arrays: the identifiers of "objectStatusList" as uint32, and one
   // "LinkDataSource" object per item of "dciList", each with its own copy.
   OVSL_Value *getColorObjectsForOVSL(OVSL_VM *vm) const;
   OVSL_Value *getDataSourcesForOVSL(OVSL_VM *vm) const;
   // Appended without looking for the DCI, as the server's own.
   void addSystemDataSource(uint32_t nodeId, uint32_t dciId, const wchar_t *formatString, int location, int direction);
   void removeSystemDataSources();

   bool isModified() const { return m_modified; }
   const NetworkMapLink &getLink() const { return m_link; }
   // The link with the configuration written back as compact JSON when it
   // was parsed.
   NetworkMapLink takeLink();

 private:
   // True when the member changed; an absent member reads as 0 or false.
   bool setInteger(const char *member, uint32_t value);
   bool setBoolean(const char *member, bool value);
   void setText(String *target, const wchar_t *text);
   void setInterface(uint32_t *target, uint32_t interfaceId);
   void appendDataSource(uint32_t nodeId, uint32_t dciId, const wchar_t *formatString, int location, int direction, bool system);

   NetworkMapLink m_link;
   mutable json_t *m_config = nullptr;
   bool m_modified = false;
};
