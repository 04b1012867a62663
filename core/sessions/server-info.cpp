// The server information every client asks for first, before encryption
// and login: versions, identity, the protocol versions it speaks, the login
// challenge, the time zone and the display defaults.
#include "ovcore-kernel-components.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-kernel-dblock.h"
#include "ovcore-kernel-timezone.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrandom.h>
#include <ovrcc.h>
#include <ovversion.h>

namespace
{
constexpr uint32_t CLIENT_PROTOCOL_VERSION = 62;
// The base version again, then the versions of the components a client checks.
constexpr uint32_t PROTOCOL_COMPONENT_VERSIONS[] = {CLIENT_PROTOCOL_VERSION, 4, 1, 1, 1, 60, 2, 2};
constexpr size_t DISPLAY_FORMAT_SIZE = 256;
} // namespace

void ClientSession::sendServerInfo(const OVCPMessage &request)
{
   // A certificate login signs the challenge of the last server information.
   GenerateRandomBytes(m_challenge, sizeof(m_challenge));

   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   response.setField(VID_RCC, static_cast<uint32_t>(RCC_SUCCESS));
   response.setField(VID_SERVER_VERSION, ORVANE_VERSION_STRING);
   response.setField(VID_SERVER_BUILD, ORVANE_BUILD_TAG);
   response.setField(VID_SERVER_ID, g_serverId);
   response.setField(VID_PROTOCOL_VERSION, CLIENT_PROTOCOL_VERSION);
   response.setFieldFromInt32Array(VID_PROTOCOL_COMPONENT_VERSIONS, std::size(PROTOCOL_COMPONENT_VERSIONS), PROTOCOL_COMPONENT_VERSIONS);
   response.setField(VID_CHALLENGE, m_challenge, sizeof(m_challenge));
   response.setField(VID_TIMESTAMP, static_cast<uint32_t>(time(nullptr)));

   wchar_t timeZone[2000];
   GetSystemTimeZone(timeZone, 2000);
   response.setField(VID_TIMEZONE, timeZone);
   debugPrintf(2, L"Server time zone: %ls", timeZone);

   wchar_t text[DISPLAY_FORMAT_SIZE];
   ConfigReadStr(L"Client.TileServerURL", text, DISPLAY_FORMAT_SIZE, L"https://tile.openstreetmap.org/");
   response.setField(VID_TILE_SERVER_URL, text);
   ConfigReadStr(L"Client.DefaultConsoleDateFormat", text, DISPLAY_FORMAT_SIZE, L"dd.MM.yyyy");
   response.setField(VID_DATE_FORMAT, text);
   ConfigReadStr(L"Client.DefaultConsoleTimeFormat", text, DISPLAY_FORMAT_SIZE, L"HH:mm:ss");
   response.setField(VID_TIME_FORMAT, text);
   ConfigReadStr(L"Client.DefaultConsoleShortTimeFormat", text, DISPLAY_FORMAT_SIZE, L"HH:mm");
   response.setField(VID_SHORT_TIME_FORMAT, text);

   FillComponentsMessage(&response);
   sendMessage(response);
}
