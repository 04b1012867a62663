// The installed user directory of the object model.
#include "ovcore-objects-user-directory.h"

#include <cwchar>

// Both callbacks may be null; each reader below checks its own before calling it.
static UserDirectory s_userDirectory = {nullptr, nullptr};

void SetUserDirectory(const UserDirectory &directory)
{
   s_userDirectory = directory;
}

bool IsUserInGroup(uint32_t userId, uint32_t groupId)
{
   // Without a callback no user belongs to any group.
   return (s_userDirectory.isMember != nullptr) && s_userDirectory.isMember(userId, groupId);
}

const wchar_t *NameOfUser(uint32_t id, wchar_t *buffer)
{
   if (s_userDirectory.resolveUserId != nullptr)
      return s_userDirectory.resolveUserId(id, buffer, true);
   // The fallback needs a buffer of 64 characters; identifier 5 gives "{5}".
   swprintf(buffer, 64, L"{%u}", id);
   return buffer;
}
