// OTLP/HTTP bodies in and out: protobuf or the standard JSON mapping, by the
// request's content type, and the ids that OTLP JSON writes in hexadecimal.
#include "otlp-codec.h"

#include <ovcore-sessions-webapi.h>
#include <ovbase64.h>
#include <ovlog.h>
#include <ovtext.h>

#include <google/protobuf/util/json_util.h>

#include <cstdlib>
#include <cstring>

// A missing header counts as protobuf, and so does any type but the exact lower-case one at its
// end or before a semicolon: "application/json; charset=utf-8" is JSON, "application/jsonx" is
// not. Parsing and answering both ask here, so a reply goes out in the encoding of its request.
bool IsJsonRequest(Context *context)
{
   const char *contentType = context->getRequestHeader("Content-Type");
   if (contentType == nullptr)
      return false;
   static const char json[] = "application/json";
   size_t length = sizeof(json) - 1;
   return !strncmp(contentType, json, length) && ((contentType[length] == 0) || (contentType[length] == ';'));
}

bool ParseOtlpBody(const char *data, size_t size, bool json, google::protobuf::Message *message)
{
   // Zero bytes are a valid protobuf message with no field set, so without this check an empty
   // body would be accepted as an empty request.
   if (size == 0)
      return false;
   if (!json)
      return message->ParseFromArray(data, static_cast<int>(size));

   google::protobuf::util::JsonParseOptions options;
   options.ignore_unknown_fields = true;
   options.case_insensitive_enum_parsing = false;
   auto status = google::protobuf::util::JsonStringToMessage(google::protobuf::StringPiece(data, size), message, options);
   if (status.ok())
      return true;
   std::string reason = status.ToString();
   ovlog_debug_tag(OTLP_DEBUG_TAG, 4, L"Cannot parse OTLP JSON payload (%hs)", reason.c_str());
   return false;
}

bool ParseOtlpRequest(Context *context, google::protobuf::Message *message)
{
   return ParseOtlpBody(reinterpret_cast<const char *>(context->getRequestData()), context->getRequestDataSize(), IsJsonRequest(context),
                        message);
}

// On false the error body is already in the context and the caller has only to return its status,
// which is not set here.
bool ParseOtlpRequestOrReject(Context *context, google::protobuf::Message *message)
{
   if (ParseOtlpRequest(context, message))
      return true;
   ovlog_debug_tag(OTLP_DEBUG_TAG, 4, L"Failed to parse OTLP %hs", message->GetDescriptor()->name().c_str());
   SetErrorResponse(context, "Invalid request payload");
   return false;
}

void SendOtlpResponse(Context *context, const google::protobuf::Message &message)
{
   std::string body;
   if (IsJsonRequest(context))
   {
      // If the conversion fails, the client still gets a valid JSON object.
      if (!google::protobuf::util::MessageToJsonString(message, &body, google::protobuf::util::JsonPrintOptions()).ok())
         body = "{}";
      context->setResponseData(body.data(), body.size(), "application/json");
   }
   else
   {
      message.SerializeToString(&body);
      context->setResponseData(body.data(), body.size(), "application/x-protobuf");
   }
}

void SetErrorResponse(Context *context, const char *reason)
{
   json_t *body = json_object();
   // The object takes over the string's reference, so the single json_decref below releases both.
   json_object_set_new(body, "reason", json_string(reason));
   char *text = json_dumps(body, 0);
   json_decref(body);
   context->setResponseData(text, strlen(text), "application/json");
   free(text);
}

// The JSON parser reads a bytes field as base64, so 32 hexadecimal digits of a 16-byte id arrive
// as 24 bytes. Encoding them again gives the digits back, which are then read as hexadecimal. The
// length test picks out that case: 24 * 2 equals 16 * 3, while an id that really was base64 has 16
// bytes and stays as it is.
void RestoreHexId(std::string *field, size_t byteCount)
{
   if (field->size() * 2 != byteCount * 3)
      return;
   char *text = Base64Encode(reinterpret_cast<const BYTE *>(field->data()), field->size());
   std::string bytes(byteCount, '\0');
   bool isHex = (strlen(text) == byteCount * 2) && (StrToBinA(text, reinterpret_cast<BYTE *>(&bytes[0]), byteCount) == byteCount);
   MemFree(text);
   if (isHex)
      *field = std::move(bytes);
}
