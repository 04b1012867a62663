// One script of the library: its identity, its source and what the
// compiler made of it.
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovsl-library.h>
#include <ovsl-program.h>
#include <algorithm>

// Pool block sizes of the empty program: it never holds a value.
static const uint64_t EMPTY_PROGRAM_POOL_BLOCK = 4;

OVSL_LibraryScript::OVSL_LibraryScript()
   : m_id(0), m_guid(uuid::NULL_UUID), m_source(nullptr),
     m_program(new OVSL_Program(EMPTY_PROGRAM_POOL_BLOCK, EMPTY_PROGRAM_POOL_BLOCK))
{
   m_diagnostic.errorLineNumber = -1;
}

OVSL_LibraryScript::OVSL_LibraryScript(uint32_t id, const uuid &guid, const wchar_t *name, wchar_t *source, OVSL_Environment *env)
   : m_id(id), m_guid(guid), m_name(name, std::min(wcslen(name), static_cast<size_t>(OVSL_MAX_LIBRARY_SCRIPT_NAME))),
     m_source(source)
{
   m_diagnostic.errorLineNumber = -1;
   // A script stored without source is an empty script, not a broken one.
   m_program = OVSLCompile((source != nullptr) ? source : L"", env, &m_diagnostic);
}

OVSL_LibraryScript::~OVSL_LibraryScript()
{
   MemFree(m_source);
   delete m_program;
}

void OVSL_LibraryScript::fillMessage(OVCPMessage *msg) const
{
   msg->setField(VID_SCRIPT_ID, m_id);
   msg->setField(VID_NAME, m_name);
   if (m_source != nullptr)
      msg->setField(VID_SCRIPT_CODE, m_source);
}

void OVSL_LibraryScript::fillMessage(OVCPMessage *msg, uint32_t baseId) const
{
   msg->setField(baseId, m_id);
   msg->setField(baseId + 1, m_name);
}
