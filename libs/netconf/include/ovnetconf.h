// NETCONF client pieces that need no transport: the capability set and the
// hello exchange, the two message framings (end-of-message marker for 1.0,
// chunked for 1.1), request documents and reply parsing. The library has no
// threads: a caller feeds it the bytes read from its channel and writes out
// the bytes it produces. Elements are found by their local name, whatever
// namespace prefix the peer gave them.
//
// Thread-safety: none; a decoder, capability set, document or response
// belongs to one session and is used by one thread at a time.
// Diagnostics go to the debug tag "netconf" at level 6, never to the main log.
#pragma once

#include <ovarray.h>
#include <ovbytestream.h>
#include <ovstrlist.h>
#include <pugixml.hpp>

enum NetconfVersion : int32_t
{
   NETCONF_VERSION_1_0 = 0, // each message ends with "]]>]]>"
   NETCONF_VERSION_1_1 = 1  // chunked framing
};

// Capability URIs without duplicates, in the order added. A URI may carry
// parameters after a '?': name=value pairs separated by '&'.
class NETCONF_CapabilitySet : public StringList
{
 public:
   void add(const wchar_t *uri);
   void addFromUTF8String(const char *uri);

   // A capability equal to the URI, or the URI followed by '?' and parameters.
   bool containsBase(const wchar_t *uri) const;
   // The non-empty value of the first pair "name=..." of the first
   // capability that is the URI with parameters; empty when there is none.
   String getParameter(const wchar_t *uri, const wchar_t *name) const;
   // The whole URI of the first capability with the pair "module=<module>".
   String findModule(const wchar_t *module) const;
   NetconfVersion getProtocolVersion() const;

   // Replaces the set with the peer's capabilities. False, logged, when the
   // data is not a hello message; the set is then left as it was. The
   // session id is 0 when the hello has none.
   bool parseHelloMessage(const char *data, size_t size, uint32_t *sessionId);
};

// The client hello: both base versions, then the set's other URIs.
void NETCONF_BuildHelloMessage(pugi::xml_document &doc, const NETCONF_CapabilitySet *caps);

// Splits received bytes into messages. Hello messages always use the
// end-of-message framing, so a session starts at 1.0 and switches with
// setVersion once both sides offered 1.1. A framing violation or a message
// over the maximum size sets the error flag for good and drops the pending
// bytes: later input is ignored, messages completed before stay readable.
class NETCONF_MessageDecoder
{
   ByteStream m_input;
   ByteStream m_message; // chunk data of the 1.1 message being assembled
   ObjectArray<ByteStream> m_messages;
   NetconfVersion m_version;
   int32_t m_state;
   uint64_t m_chunkSize;    // size digits read so far, then the chunk bytes still due
   uint64_t m_searchOffset; // where the next search for "]]>]]>" starts
   uint64_t m_maxMessageSize;
   bool m_error;

   void decode();
   void decodeEndOfMessage();
   void decodeChunked();
   bool acceptFramingByte(uint8_t byte);
   void fail();

 public:
   NETCONF_MessageDecoder(NetconfVersion version, uint64_t maxMessageSize);

   void feed(const void *data, size_t size);
   // The oldest complete message as a new heap block (released with free)
   // with a NUL byte after it, its length without the NUL in size; null when
   // none is waiting.
   char *readMessage(uint64_t *size);
   // Bytes already received after the hello are decoded at once in the new framing.
   void setVersion(NetconfVersion version);
   void completeMessage(const void *data, size_t size);

   bool hasError() const { return m_error; }
};

// Appends the message framed for the version: 1.1 sends it as one chunk.
void NETCONF_EncodeMessage(const char *data, size_t size, NetconfVersion version, ByteStream &out);
// The document with an XML declaration, printed without indentation.
void NETCONF_EncodeMessage(const pugi::xml_document &doc, NetconfVersion version, ByteStream &out);

// Prints pugixml output into a stream it does not own.
class ByteStreamXmlWriter : public pugi::xml_writer
{
   ByteStream *m_stream;

 public:
   explicit ByteStreamXmlWriter(ByteStream *stream) : m_stream(stream) {}
   void write(const void *data, size_t size) override { m_stream->write(data, size); }
};

// The element name after its first ':'.
const char *NETCONF_LocalName(const pugi::xml_node &node);
// The first direct child element with the local name (case-sensitive).
pugi::xml_node NETCONF_FindChildByLocalName(const pugi::xml_node &node, const char *name);
// The string value of the expression with the node as context; empty, logged,
// when the expression does not compile.
String NETCONF_GetValueByXPath(const pugi::xml_node &node, const char *xpath);

enum NetconfDatastore : int32_t
{
   NETCONF_DATASTORE_RUNNING = 0,
   NETCONF_DATASTORE_CANDIDATE = 1,
   NETCONF_DATASTORE_STARTUP = 2
};

// Any value other than none and XPath filters by subtree.
enum NetconfFilterType : int32_t
{
   NETCONF_FILTER_NONE = 0,
   NETCONF_FILTER_SUBTREE = 1,
   NETCONF_FILTER_XPATH = 2
};

// For these three, UNSET and any value out of range send no element.
enum NetconfDefaultOperation : int32_t
{
   NETCONF_DEFAULT_OPERATION_UNSET = 0,
   NETCONF_DEFAULT_OPERATION_MERGE = 1,
   NETCONF_DEFAULT_OPERATION_REPLACE = 2,
   NETCONF_DEFAULT_OPERATION_NONE = 3
};

enum NetconfTestOption : int32_t
{
   NETCONF_TEST_OPTION_UNSET = 0,
   NETCONF_TEST_OPTION_TEST_THEN_SET = 1,
   NETCONF_TEST_OPTION_SET = 2,
   NETCONF_TEST_OPTION_TEST_ONLY = 3
};

enum NetconfErrorOption : int32_t
{
   NETCONF_ERROR_OPTION_UNSET = 0,
   NETCONF_ERROR_OPTION_STOP_ON_ERROR = 1,
   NETCONF_ERROR_OPTION_CONTINUE_ON_ERROR = 2,
   NETCONF_ERROR_OPTION_ROLLBACK_ON_ERROR = 3
};

// "running", "candidate" or "startup"; an unknown datastore is "running".
const char *NETCONF_DatastoreName(NetconfDatastore datastore);

// Request builders: each resets the document to one "rpc" element with the
// message id. XML texts (filters, configurations, operations) are UTF-8
// fragments that may hold several top-level elements; a builder that returns
// false was given a missing or unparsable fragment, and its request is not
// to be sent.
pugi::xml_node NETCONF_CreateRpcEnvelope(pugi::xml_document &doc, uint32_t messageId);
bool NETCONF_BuildGetRequest(pugi::xml_document &doc, uint32_t messageId, NetconfFilterType filterType, const char *filter);
bool NETCONF_BuildGetConfigRequest(pugi::xml_document &doc, uint32_t messageId, NetconfDatastore datastore,
                                   NetconfFilterType filterType, const char *filter);
bool NETCONF_BuildEditConfigRequest(pugi::xml_document &doc, uint32_t messageId, NetconfDatastore datastore, const char *config,
                                    NetconfDefaultOperation defaultOperation, NetconfTestOption testOption,
                                    NetconfErrorOption errorOption);
void NETCONF_BuildLockRequest(pugi::xml_document &doc, uint32_t messageId, NetconfDatastore datastore);
void NETCONF_BuildUnlockRequest(pugi::xml_document &doc, uint32_t messageId, NetconfDatastore datastore);
void NETCONF_BuildCommitRequest(pugi::xml_document &doc, uint32_t messageId);
void NETCONF_BuildValidateRequest(pugi::xml_document &doc, uint32_t messageId, NetconfDatastore datastore);
void NETCONF_BuildDiscardChangesRequest(pugi::xml_document &doc, uint32_t messageId);
void NETCONF_BuildCloseSessionRequest(pugi::xml_document &doc, uint32_t messageId);
bool NETCONF_BuildRpcRequest(pugi::xml_document &doc, uint32_t messageId, const char *operation);

// One rpc-error of a reply; a missing child element gives an empty text.
struct NETCONF_Error
{
   String errorType;
   String errorTag;
   String errorSeverity;
   String errorAppTag;
   String errorPath;
   String errorMessage;

   explicit NETCONF_Error(const pugi::xml_node &rpcError);
};

// A received rpc-reply. A reply that holds errors still parses; callers ask
// isSuccess or isOk. Until a parse succeeds every query gives false or empty.
class NETCONF_Response
{
   pugi::xml_document m_document;
   pugi::xml_node m_reply;
   uint32_t m_messageId;
   bool m_parsed;
   ObjectArray<NETCONF_Error> m_errors;

 public:
   NETCONF_Response();

   bool parse(const char *data, size_t size);

   uint32_t getMessageId() const { return m_messageId; }
   const ObjectArray<NETCONF_Error> &getErrors() const { return m_errors; }
   bool isOk() const;
   // True when every error is only a warning.
   bool isSuccess() const;
   // Each error's message, or its tag when it has no message, joined with "; ".
   String getErrorText() const;
   pugi::xml_node getData() const;
   String getValueByXPath(const char *xpath) const;
};
