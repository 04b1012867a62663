// Reading the members of a JSON creation request leniently: numbers given as numbers or texts,
// booleans, texts cut to their limit and addresses, with the default for anything else; and a
// client message's text field cut to its limit.
#include "ovcore-objects-create-readings.h"

#include <ovcp.h>
#include <ovjson.h>

#include <cstdlib>
#include <cwchar>

int32_t ReadIntegerMember(json_t *request, const char *name, int32_t defaultValue)
{
   return static_cast<int32_t>(json_object_get_integer_or(request, name, defaultValue));
}

bool ReadBooleanMember(json_t *request, const char *name)
{
   return json_boolean_or(json_object_get(request, name), false);
}

String ReadTextMember(json_t *request, const char *name, size_t maxLength)
{
   String text = json_object_get_text(request, name);
   return (text.length() > maxLength) ? String(text.cstr(), maxLength) : text;
}

InetAddress ReadAddressMember(json_t *request, const char *name)
{
   String text = ReadTextMember(request, name);
   const wchar_t *slash = wcschr(text.cstr(), L'/');
   if (slash == nullptr)
      return InetAddress::parse(text.cstr());
   InetAddress address = InetAddress::parse(String(text.cstr(), slash - text.cstr()).cstr());
   wchar_t *end;
   long bits = wcstol(slash + 1, &end, 10);
   if (!address.isValid() || (slash[1] == 0) || (*end != 0) || (bits < 0) || (bits > address.getMaxMaskBits()))
      return InetAddress();
   address.setMaskBits(static_cast<int>(bits));
   return address;
}

String ReadTextField(const OVCPMessage &request, uint32_t fieldId, size_t maxLength)
{
   wchar_t *text = request.getFieldAsString(fieldId);
   String value((text != nullptr) ? text : L"");
   free(text);
   return value.left(maxLength);
}
