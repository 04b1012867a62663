// The Redmine module's start: the link made from the configuration and
// registered with the server.
#include "redmine-link.h"

#include <ovcurl.h>
#include <ovlog.h>

bool InitRedmineModule(Config *)
{
   if (!InitializeLibCURL())
   {
      ovlog_debug_tag(REDMINE_DEBUG_TAG, 1, L"Redmine: cURL initialization failed");
      ovlog_write_tag(OVLOG_ERROR, REDMINE_DEBUG_TAG, L"Redmine helpdesk link initialization failed");
      return false;
   }
   auto *link = new RedmineLink();
   ovlog_debug_tag(REDMINE_DEBUG_TAG, 5, L"Redmine: server URL set to %hs", link->serverUrl().c_str());
   if (!RegisterHelpDeskLink(link))
      delete link;
   return true;
}
