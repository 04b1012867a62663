// Feeds arbitrary bodies to the Jira web hook's event handling after the
// secret passed, as the route hands them over: comments and status changes
// go through the link's own-comment filter and the resolved-status list to
// the alarms of the fuzz targets' server core. The hook answers 400 exactly
// when the body is no JSON document, 200 otherwise, and only reads the
// document.
#include "jira-link.h"

#include <fuzz-server.h>

#include <ovcore-kernel-configvars.h>

#include <jansson.h>

#include <cstdlib>

namespace
{
JiraLink *Prepare()
{
   StartFuzzServer();
   if (!ConfigWriteStr(L"Jira.ResolvedStatus", L"Done, Closed ,resolved", true))
      abort();
   return new JiraLink();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   static JiraLink *link = Prepare();
   json_t *document = json_loadb(reinterpret_cast<const char *>(data), size, 0, nullptr);
   json_t *copy = json_deep_copy(document);
   int status = ProcessJiraWebhookEvent(link, document);
   if (status != ((document != nullptr) ? 200 : 400))
      abort();
   if ((document != nullptr) && !json_equal(document, copy))
      abort();
   json_decref(copy);
   json_decref(document);
   CollectFuzzOutput();
   return 0;
}
