// Every change of the asset attribute schema told to all client sessions: the saved definition
// as an attribute update, a deleted one by its name.
#include "ovcore-business-asset-schema-messages.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>

static void NotifyAssetSchemaChange(const AssetAttribute *changed, const wchar_t *deletedName)
{
   if (changed != nullptr)
   {
      OVCPMessage msg(CMD_UPDATE_ASSET_ATTRIBUTE, 0);
      FillAssetAttributeMessage(*changed, &msg, VID_AM_ATTRIBUTES_BASE);
      NotifyClientSessions(msg, nullptr);
      return;
   }
   OVCPMessage msg(CMD_DELETE_ASSET_ATTRIBUTE, 0);
   msg.setField(VID_NAME, deletedName);
   NotifyClientSessions(msg, nullptr);
}

static const bool s_assetSchemaNotifierRegistered = (SetAssetSchemaNotifier(NotifyAssetSchemaChange), true);
