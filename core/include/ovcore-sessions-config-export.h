// The configuration export's document: what a client's export request
// writes, built from the request's selections, so that it can be built and
// measured without a session. The caller has checked the user's rights to
// every selected template.
//
// Thread-safety: any thread; it reads the registries under their own locks.
#pragma once

#include <memory>
#include <vector>

class OVCPMessage;
class StringList;
class Template;
typedef struct json_t json_t;

// Every registry's selected items in one document the caller owns; what a
// template cannot export goes to problems.
json_t *BuildConfigurationExport(const OVCPMessage &request, const std::vector<std::shared_ptr<Template>> &templates, StringList *problems);
// The document's text as the export file holds it; the caller frees it.
char *ConfigurationExportText(const json_t *document);
