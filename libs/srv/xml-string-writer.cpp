// The text of a printed XML document, decoded from its gathered UTF-8 bytes.
#include <ovsrv-xml-string-writer.h>

String xml_string_writer::wideText() const
{
   StringBuffer buffer;
   buffer.appendUtf8String(text.c_str(), text.size());
   return String(buffer);
}
