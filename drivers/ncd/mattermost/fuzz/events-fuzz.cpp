// Feeds arbitrary frames of the Mattermost event stream to what the chat
// bot reads from them: a "posted" event's direct message. A message the
// bot hands on has an author and a text.
#include "mattermost-chatbot.h"

#include <jansson.h>

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   json_error_t error;
   json_t *frame = json_loadb(reinterpret_cast<const char *>(data), size, 0, &error);
   json_t *event = json_object_get(frame, "event");
   MattermostDirectMessage message;
   if (json_is_string(event) && (strcmp(json_string_value(event), "posted") == 0) &&
       ReadMattermostDirectMessage(json_object_get(frame, "data"), &message) && (message.userId.empty() || message.text.empty()))
      abort();
   json_decref(frame);
   return 0;
}
