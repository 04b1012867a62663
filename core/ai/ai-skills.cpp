// The assistant's skills and functions, none registered yet, and the
// disabled list kept by type letter and name.
#include "ovcore-ai-skills.h"

#include <ovcp-fields.h>
#include <ovcp.h>

#include <mutex>
#include <set>
#include <string>
#include <utility>

namespace
{
std::mutex s_disabledLock;
std::set<std::pair<wchar_t, std::wstring>> s_disabled;
} // namespace

void FillAISkillsAndFunctionsMessage(OVCPMessage *message)
{
   message->setField(VID_NUM_ELEMENTS, static_cast<uint32_t>(0));
}

bool AddAIDisabledItem(wchar_t type, const wchar_t *name)
{
   std::lock_guard<std::mutex> lock(s_disabledLock);
   s_disabled.emplace(type, name);
   return true;
}

bool RemoveAIDisabledItem(wchar_t type, const wchar_t *name)
{
   std::lock_guard<std::mutex> lock(s_disabledLock);
   s_disabled.erase({type, name});
   return true;
}
