// Configuration backup of Junos devices: over NETCONF as XML with the
// device's own annotations removed, otherwise through the command line
// with its trailing status line ("{master:0}") cut.
#include "juniper.h"

#include <ndd-console.h>
#include <ovbytestream.h>
#include <ovlog.h>
#include <ovnetconf.h>
#include <ovtypes.h>

#include <cstring>

namespace
{
// Works on the element itself and then on its child elements by recursion, so the whole subtree is
// covered. The namespace declaration goes together with the prefixed attributes that depend on it.
void RemoveJunosAttributes(pugi::xml_node element)
{
   for (pugi::xml_attribute attribute = element.first_attribute(); attribute;)
   {
      // Fetched before the removal, because a removed attribute can no longer lead to its
      // successor.
      pugi::xml_attribute next = attribute.next_attribute();
      if (strncmp(attribute.name(), "junos:", 6) == 0 || strcmp(attribute.name(), "xmlns:junos") == 0)
         element.remove_attribute(attribute);
      attribute = next;
   }
   for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling())
   {
      if (child.type() == pugi::node_element)
         RemoveJunosAttributes(child);
   }
}

// Prints the configuration element of the device's reply; false when there is none.
bool WriteConfiguration(const char *reply, ByteStream *output)
{
   NETCONF_Response response;
   if (!response.parse(reply, strlen(reply)) || !response.isSuccess())
   {
      ovlog_debug_tag(DEBUG_TAG_JUNIPER, 5, L"GetRunningConfigViaNETCONF: device returned error (%ls)", response.getErrorText().cstr());
      return false;
   }
   pugi::xml_node configuration = NETCONF_FindChildByLocalName(response.getData(), "configuration");
   if (!configuration)
   {
      ovlog_debug_tag(DEBUG_TAG_JUNIPER, 5, L"GetRunningConfigViaNETCONF: no configuration element in device reply");
      return false;
   }
   // The tree is changed in place before it is printed; nothing reaches the output until the reply
   // has passed both checks above.
   RemoveJunosAttributes(configuration);
   ByteStreamXmlWriter writer(output);
   configuration.print(writer, "    ");
   return true;
}

// On failure the output is left as it was, which lets getRunningConfig append the command line's
// text to the same stream.
bool GetRunningConfigViaNETCONF(DeviceContext *context, ByteStream *output)
{
   const char *requests[] = {"<get-config><source><running/></source></get-config>"};
   char *responses[1] = {nullptr};
   if (context->executeNETCONFRequests(1, requests, responses, 0) != 1 || responses[0] == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG_JUNIPER, 5, L"GetRunningConfigViaNETCONF: RPC execution failed");
      MemFree(responses[0]);
      return false;
   }
   // The stream may already hold data, so success is judged by growth and not by the size alone.
   size_t before = output->size();
   bool written = WriteConfiguration(responses[0], output);
   MemFree(responses[0]);
   return written && output->size() > before;
}
} // namespace

void RemoveTrailingStatusLine(ByteStream *output)
{
   const uint8_t *text = output->buffer();
   size_t end = output->size();
   while (end > 0 && IsBlank(text[end - 1]))
      end--;
   size_t start = end;
   while (start > 0 && text[start - 1] != '\n')
      start--;
   // The length test comes first: it also covers empty output, where text[start] must not be read.
   // A lone "}" that closes a configuration block is too short to match, and a line with a space
   // in it, such as "{ a }", is kept. "{master:0}" has 10 characters, both braces and no space, so
   // it is cut.
   if (end - start <= 2 || text[start] != '{' || text[end - 1] != '}' || memchr(text + start, ' ', end - start) != nullptr)
      return;
   ovlog_debug_tag(DEBUG_TAG_JUNIPER, 6, L"RemoveTrailingStatusLine: status line removed from command output");
   // Blanks in front of the status line go too, and one newline is written back in their place.
   size_t keep = start;
   while (keep > 0 && IsBlank(text[keep - 1]))
      keep--;
   // The kept part is copied to a second stream first, since text points into the buffer of the
   // output that is about to be cleared.
   ByteStream trimmed(keep + 1);
   trimmed.write(text, keep);
   trimmed.writeByte('\n');
   output->clear();
   output->write(trimmed.buffer(), trimmed.size());
}

bool JuniperDriver::isConfigBackupSupported()
{
   return true;
}

bool JuniperDriver::getRunningConfig(DeviceContext *context, ByteStream *output)
{
   if (context->isNETCONFAvailable())
   {
      if (GetRunningConfigViaNETCONF(context, output))
         return true;
      ovlog_debug_tag(DEBUG_TAG_JUNIPER, 5, L"getRunningConfig: NETCONF configuration read failed, falling back to CLI");
   }
   if (!ReadCommandOutput(context, "show configuration", output))
      return false;
   // Only command line output carries the status line, so the NETCONF path returns before this
   // step.
   RemoveTrailingStatusLine(output);
   return true;
}
