// The components of the Jira project that receives new issues, and the
// "id" of the one whose name the configuration gives.
#include "jira-link.h"

#include <ovlog.h>
#include <ovunicode-string.h>

#include <cstdlib>
#include <cwctype>
#include <vector>

namespace
{
// Finds the id of a project component by name. componentMember requests the project's component
// list, ReadComponents checks the reply and turns it into id and name pairs, and the first name
// that matches without regard to case gives the id as decimal text. A failed request, an unusable
// reply and a missing name all end in an empty string, which openIssue takes as no component, so
// the issue is still created.
struct ProjectComponent
{
   int64_t id;
   std::wstring name;
};

// A string with automatic base, an integer as it is, true as 1.
int64_t ComponentId(json_t *value)
{
   // Base 0 lets the prefix decide: "10200" gives 10200, "0x10" gives 16 and "010" gives 8. Text
   // without a leading number gives 0.
   if (json_is_string(value))
      return strtoll(json_string_value(value), nullptr, 0);
   if (json_is_integer(value))
      return json_integer_value(value);
   return json_is_true(value) ? 1 : 0;
}

bool SameNameIgnoringCase(const std::wstring &a, const wchar_t *b)
{
   return wcscasecmp(a.c_str(), b) == 0;
}

bool ReadComponents(const std::string &projectCode, const CurlReply &reply, std::vector<ProjectComponent> *components)
{
   if (reply.status != 200)
   {
      ovlog_debug_tag(JIRA_DEBUG_TAG, 4, L"Cannot get components for Jira project %hs (HTTP response code %03d)", projectCode.c_str(),
                      static_cast<int>(reply.status));
      return false;
   }
   json_error_t error;
   json_t *root = json_loads(reply.body.c_str(), 0, &error);
   if (root == nullptr)
   {
      ovlog_debug_tag(JIRA_DEBUG_TAG, 4, L"Cannot get components for Jira project %hs (JSON parse error: %hs)", projectCode.c_str(),
                      error.text);
      return false;
   }
   if (!json_is_array(root))
   {
      ovlog_debug_tag(JIRA_DEBUG_TAG, 4, L"Cannot get components for Jira project %hs (JSON root element is not an array)",
                      projectCode.c_str());
      json_decref(root);
      return false;
   }
   ovlog_debug_tag(JIRA_DEBUG_TAG, 4, L"Got components list for Jira project %hs", projectCode.c_str());
   size_t index;
   json_t *element;
   json_array_foreach(root, index, element)
   {
      json_t *id = json_object_get(element, "id");
      json_t *name = json_object_get(element, "name");
      // json_object_get returns borrowed references, and null for an element that is no object, so
      // such an element is skipped. A name that is not a string is kept as an empty one.
      if ((id != nullptr) && (name != nullptr))
         components->push_back(ProjectComponent{ComponentId(id), json_is_string(name) ? UTF8ToWide(json_string_value(name)) : L""});
   }
   json_decref(root);
   return true;
}
} // namespace

// Uses the shared m_http, so the caller must hold m_lock, as openIssue does.
std::string JiraLink::componentMember(const std::string &projectCode, const wchar_t *componentName)
{
   CurlReply reply = m_http.get(JiraServerUrl() + "/rest/api/2/project/" + CurlEscape(projectCode) + "/components");
   if (!reply.completed)
   {
      ovlog_debug_tag(JIRA_DEBUG_TAG, 4, L"Call to curl_easy_perform() failed (%hs)", m_http.errorText());
      return std::string();
   }
   ovlog_debug_tag(JIRA_DEBUG_TAG, 7, L"POST request completed, data: %hs", reply.body.c_str());
   std::vector<ProjectComponent> components;
   if (!ReadComponents(projectCode, reply, &components))
      return std::string();
   for (const ProjectComponent &component : components)
   {
      if (SameNameIgnoringCase(component.name, componentName))
         return std::to_string(component.id);
   }
   return std::string();
}
