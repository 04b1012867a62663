// Message encoding in either framing: the end-of-message marker after the text, or the text as
// one chunk followed by the end of chunks.
#include <ovnetconf.h>

#include <cstdio>

void NETCONF_EncodeMessage(const char *data, size_t size, NetconfVersion version, ByteStream &out)
{
   if (version == NETCONF_VERSION_1_0)
   {
      out.write(data, size);
      out.write("]]>]]>", 6);
      return;
   }
   char header[16];
   int headerLength = snprintf(header, sizeof(header), "\n#%u\n", static_cast<uint32_t>(size));
   out.write(header, headerLength);
   out.write(data, size);
   out.write("\n##\n", 4);
}

void NETCONF_EncodeMessage(const pugi::xml_document &doc, NetconfVersion version, ByteStream &out)
{
   static const char declaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

   ByteStream message(4096);
   message.write(declaration, sizeof(declaration) - 1);
   ByteStreamXmlWriter writer(&message);
   doc.save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
   NETCONF_EncodeMessage(reinterpret_cast<const char *>(message.buffer()), message.size(), version, out);
}
