// What the rules see of a Windows event's XML beyond its message: the
// record id and the event data as named attributes.
#include "windows-event-service.h"

#include <ovlog.h>
#include <ovunicode.h>

#include <pugixml.hpp>

#include <cstring>
#include <string>
#include <vector>

static const size_t WINEVT_MAX_DATA_NAME = 255;
static const size_t WINEVT_MAX_DATA_VALUE = 4095;
static const size_t WINEVT_MAX_BINARY_DATA = 8191;

// At most maxLength characters of the UTF-8 text.
static std::wstring EventDataText(const char *text, size_t maxLength)
{
   std::vector<wchar_t> buffer(maxLength + 1);
   size_t length = utf8_to_wchar(text, -1, buffer.data(), buffer.size());
   return std::wstring(buffer.data(), length);
}

static void AddWindowsEventData(const pugi::xml_node &eventData, StringMap *attributes)
{
   int position = 0;
   for (const pugi::xml_node &child : eventData.children())
   {
      if (child.type() != pugi::node_element)
         continue;
      position++;
      if (!strcmp(child.name(), "Data"))
      {
         pugi::xml_attribute name = child.attribute("Name");
         std::wstring key = name ? EventDataText(name.value(), WINEVT_MAX_DATA_NAME) : L"wevt" + std::to_wstring(position);
         attributes->set(key.c_str(), EventDataText(child.text().get(), WINEVT_MAX_DATA_VALUE).c_str());
      }
      else if (!strcmp(child.name(), "Binary"))
      {
         attributes->set(L"wevtBinaryData", EventDataText(child.text().get(), WINEVT_MAX_BINARY_DATA).c_str());
      }
   }
}

bool ExtractEventDataFromXml(const std::string &xml, uint64_t *recordId, StringMap *attributes)
{
   *recordId = 0;
   pugi::xml_document document;
   if (!document.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_auto))
   {
      ovlog_debug_tag(WINEVT_DEBUG_TAG, 5, L"ExtractEventDataFromXml: failed to parse event XML");
      return false;
   }
   pugi::xml_node event = document.child("Event");
   *recordId = event.child("System").child("EventRecordID").text().as_ullong(0);
   pugi::xml_node eventData = event.child("EventData");
   if (eventData)
      AddWindowsEventData(eventData, attributes);
   return true;
}
