// Request documents: the rpc envelope and each operation (get, get-config, edit-config, lock,
// unlock, commit, validate, discard-changes, close-session) with its datastore, filter and options.
#include <ovnetconf.h>

#include <cstring>

// Builds each request as a small tree in a document the caller owns. Every builder begins with the
// rpc envelope, which wipes the document, then hangs one operation below it; operations that name
// a datastore share a helper for that step. Filters, configurations and free-form operations
// arrive as XML text and are parsed straight into the tree, and that parse is what can make a
// builder return false. Builders without such text cannot report failure and return nothing.
const char *NETCONF_DatastoreName(NetconfDatastore datastore)
{
   switch (datastore)
   {
      case NETCONF_DATASTORE_CANDIDATE:
         return "candidate";
      case NETCONF_DATASTORE_STARTUP:
         return "startup";
      default:
         return "running";
   }
}

// An option element's text; null for "not sent" and values out of range.
static const char *OptionText(int32_t option, const char *const texts[3])
{
   // Option values count from 1 and the table from 0, so each table must follow its enum's order:
   // test option 2 picks texts[1], "set".
   return (option >= 1 && option <= 3) ? texts[option - 1] : nullptr;
}

static void AppendOption(pugi::xml_node &parent, const char *name, const char *text)
{
   // With null the element is left out altogether rather than sent empty, which leaves the choice
   // to the server.
   if (text != nullptr)
      parent.append_child(name).text() = text;
}

static bool IsEmptyText(const char *text)
{
   // Null is tested before the dereference. Text made only of spaces does not count as empty and
   // goes on to the parser.
   return text == nullptr || *text == 0;
}

// Appends the fragment's top-level nodes to the element; false when it does not parse.
static bool AppendFragment(pugi::xml_node &element, const char *fragment)
{
   // The strlen needs a non-null fragment, so each caller tests IsEmptyText first. A failed parse
   // does not remove the elements built before it, so the document still holds a partial request.
   return element.append_buffer(fragment, strlen(fragment));
}

// The operation element with an empty element named after the datastore in
// its "target" or "source".
static pugi::xml_node AppendOperationOnDatastore(pugi::xml_document &doc, uint32_t messageId, const char *operation,
                                                 const char *role, NetconfDatastore datastore)
{
   pugi::xml_node element = NETCONF_CreateRpcEnvelope(doc, messageId).append_child(operation);
   // For "lock", "target" and the candidate datastore this gives
   // <lock><target><candidate/></target></lock>. The outer element is returned so that callers can
   // append siblings after the role element.
   element.append_child(role).append_child(NETCONF_DatastoreName(datastore));
   return element;
}

static bool AppendFilter(pugi::xml_node &operation, NetconfFilterType filterType, const char *filterText)
{
   if (filterType == NETCONF_FILTER_NONE)
      return true;
   pugi::xml_node filter = operation.append_child("filter");
   if (filterType == NETCONF_FILTER_XPATH)
   {
      filter.append_attribute("type") = "xpath";
      // The expression is stored as given and not checked here, so this branch succeeds even for a
      // malformed one. Null becomes an empty string because the attribute needs a real one.
      filter.append_attribute("select") = (filterText != nullptr) ? filterText : "";
      return true;
   }
   filter.append_attribute("type") = "subtree";
   // Empty text is accepted and leaves an empty filter element, which is not the same request as
   // NETCONF_FILTER_NONE, where no filter element is sent.
   return IsEmptyText(filterText) || AppendFragment(filter, filterText);
}

pugi::xml_node NETCONF_CreateRpcEnvelope(pugi::xml_document &doc, uint32_t messageId)
{
   // The reset invalidates node handles taken from the document earlier, so a document holds one
   // request at a time.
   doc.reset();
   pugi::xml_node rpc = doc.append_child("rpc");
   rpc.append_attribute("message-id") = messageId;
   // Declared once on the root: unprefixed elements below inherit it, including those of a
   // caller's fragment that declares no default namespace of its own.
   rpc.append_attribute("xmlns") = "urn:ietf:params:xml:ns:netconf:base:1.0";
   return rpc;
}

bool NETCONF_BuildGetRequest(pugi::xml_document &doc, uint32_t messageId, NetconfFilterType filterType, const char *filter)
{
   pugi::xml_node get = NETCONF_CreateRpcEnvelope(doc, messageId).append_child("get");
   return AppendFilter(get, filterType, filter);
}

bool NETCONF_BuildGetConfigRequest(pugi::xml_document &doc, uint32_t messageId, NetconfDatastore datastore,
                                   NetconfFilterType filterType, const char *filter)
{
   // Reading takes the datastore as "source"; edit-config, lock and unlock use "target".
   pugi::xml_node getConfig = AppendOperationOnDatastore(doc, messageId, "get-config", "source", datastore);
   return AppendFilter(getConfig, filterType, filter);
}

bool NETCONF_BuildEditConfigRequest(pugi::xml_document &doc, uint32_t messageId, NetconfDatastore datastore, const char *config,
                                    NetconfDefaultOperation defaultOperation, NetconfTestOption testOption,
                                    NetconfErrorOption errorOption)
{
   // Entry order mirrors the enum values 1 to 3; a new enum value needs a new entry here and a
   // wider range in OptionText.
   static const char *const defaultOperations[3] = {"merge", "replace", "none"};
   static const char *const testOptions[3] = {"test-then-set", "set", "test-only"};
   static const char *const errorOptions[3] = {"stop-on-error", "continue-on-error", "rollback-on-error"};

   // The children are appended in the order the protocol's schema lists them: target, the three
   // options, then config.
   pugi::xml_node editConfig = AppendOperationOnDatastore(doc, messageId, "edit-config", "target", datastore);
   AppendOption(editConfig, "default-operation", OptionText(defaultOperation, defaultOperations));
   AppendOption(editConfig, "test-option", OptionText(testOption, testOptions));
   AppendOption(editConfig, "error-option", OptionText(errorOption, errorOptions));
   pugi::xml_node configElement = editConfig.append_child("config");
   // Unlike an empty subtree filter, an empty configuration is refused. The config element is
   // already in the document by then, so only the result tells the caller not to send it.
   return !IsEmptyText(config) && AppendFragment(configElement, config);
}

void NETCONF_BuildLockRequest(pugi::xml_document &doc, uint32_t messageId, NetconfDatastore datastore)
{
   AppendOperationOnDatastore(doc, messageId, "lock", "target", datastore);
}

void NETCONF_BuildUnlockRequest(pugi::xml_document &doc, uint32_t messageId, NetconfDatastore datastore)
{
   AppendOperationOnDatastore(doc, messageId, "unlock", "target", datastore);
}

void NETCONF_BuildCommitRequest(pugi::xml_document &doc, uint32_t messageId)
{
   // Takes no datastore: the protocol fixes commit to copy candidate into running.
   NETCONF_CreateRpcEnvelope(doc, messageId).append_child("commit");
}

void NETCONF_BuildValidateRequest(pugi::xml_document &doc, uint32_t messageId, NetconfDatastore datastore)
{
   // The datastore is only read and checked, hence "source".
   AppendOperationOnDatastore(doc, messageId, "validate", "source", datastore);
}

void NETCONF_BuildDiscardChangesRequest(pugi::xml_document &doc, uint32_t messageId)
{
   NETCONF_CreateRpcEnvelope(doc, messageId).append_child("discard-changes");
}

void NETCONF_BuildCloseSessionRequest(pugi::xml_document &doc, uint32_t messageId)
{
   NETCONF_CreateRpcEnvelope(doc, messageId).append_child("close-session");
}

// The operation is a whole XML element such as "<get/>", not a bare name, and becomes the direct
// child of rpc. Its content is not checked beyond parsing.
bool NETCONF_BuildRpcRequest(pugi::xml_document &doc, uint32_t messageId, const char *operation)
{
   pugi::xml_node rpc = NETCONF_CreateRpcEnvelope(doc, messageId);
   return !IsEmptyText(operation) && AppendFragment(rpc, operation);
}
