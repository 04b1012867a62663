// The names of the cloud connectors the loaded modules registered, for
// any signed-in client choosing one.
#include "chat-bots-and-exports.h"
#include "result-answers.h"

#include <ovcore-classes-cloud-connector.h>

#include <ovjson.h>

#include <memory>

int H_CloudConnectors(Context *context)
{
   std::unique_ptr<StringList> names(GetCloudConnectorNames());
   json_t *list = json_array();
   for (int i = 0; i < names->size(); i++)
      json_array_append_new(list, json_string_w(names->get(i)));
   return AnswerWithDocument(context, list, 200);
}
