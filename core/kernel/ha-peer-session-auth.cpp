// What a peer channel session does with a received message: HELLO and AUTH
// prove the cluster secret over both nonces and this TLS session's keying
// material; everything else is refused before authentication and handed to
// the channel, the lease, the applier or the data feed after it.
#include "ha-applier.h"
#include "ha-channel-internal.h"
#include "ha-lease.h"
#include "ha-peer-session.h"

#include <ovcore-kernel-dblock.h>
#include <ovcore-kernel-ha-controller.h>
#include <ovcore-kernel-ha.h>
#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovlog.h>
#include <ovsignature.h>
#include <ovtls-keying.h>

#include <openssl/crypto.h>

#include <cstring>

// Fixed on both nodes; the label is 26 characters as the exporter asks.
static const char KEYING_MATERIAL_LABEL[] = "EXPORTER-orvane-ha-channel";
// sizeof counts the terminating NUL as well, so the array is 27 bytes and 26 remain. Changing the
// label changes the exported material, so two nodes with different labels would refuse each
// other's codes.
static_assert(sizeof(KEYING_MATERIAL_LABEL) - 1 == 26, "exporter label length");
static const size_t KEYING_MATERIAL_SIZE = 32;
// These two bytes must differ from each other and match on both nodes. They open the signed data
// and bind a code to the side that made it, so a code sent back to its own signer does not verify.
static const uint8_t DIRECTION_BYTE_DIALED = 0x44;
static const uint8_t DIRECTION_BYTE_ACCEPTED = 0x41;
// The signed data is one direction byte, 32 bytes of keying material and two 32-byte nonces, 97
// bytes in all.
static const size_t SIGNED_SIZE = 1 + KEYING_MATERIAL_SIZE + 2 * HA_CHANNEL_NONCE_SIZE;

static HAPeerDirection Opposite(HAPeerDirection direction)
{
   return (direction == HAPeerDirection::OUTBOUND) ? HAPeerDirection::INBOUND : HAPeerDirection::OUTBOUND;
}

// Null while there is no lease manager. processHello then skips its check for a connection to
// itself.
static uuid OwnNodeGuid()
{
   HALeaseManager *manager = HAGetLeaseManager();
   return (manager != nullptr) ? manager->getNodeGuid() : uuid::NULL_UUID;
}

static OVCPMessage ChannelMessage(uint16_t code)
{
   return OVCPMessage(code, 0, 5);
}

// Both ends must build the same bytes. With nonces D on the dialing side and A on the accepting
// side, the dialer signs 0x44, material, A, D. The accepting side checks that code by passing the
// opposite direction, its own nonce A as receiver and D as signer, which gives the same sequence.
bool HAPeerSession::computeCode(HAPeerDirection signer, const uint8_t *receiverNonce, const uint8_t *signerNonce, uint8_t *code)
{
   uint8_t data[SIGNED_SIZE];
   data[0] = (signer == HAPeerDirection::OUTBOUND) ? DIRECTION_BYTE_DIALED : DIRECTION_BYTE_ACCEPTED;
   // The export takes the TLS lock itself because senders on other threads may be using the same
   // TLS session. The material differs for each TLS session, so a code relayed from another
   // connection does not match.
   if (!ExportTLSKeyingMaterial(m_ssl, &m_tlsLock, KEYING_MATERIAL_LABEL, data + 1, KEYING_MATERIAL_SIZE))
      return false;
   memcpy(data + 1 + KEYING_MATERIAL_SIZE, receiverNonce, HA_CHANNEL_NONCE_SIZE);
   memcpy(data + 1 + KEYING_MATERIAL_SIZE + HA_CHANNEL_NONCE_SIZE, signerNonce, HA_CHANNEL_NONCE_SIZE);
   bool signedData = HAChannelSignWithSecret(data, sizeof(data), code);
   // The buffer holds exported keying material, so it is wiped before the stack is reused. A plain
   // memset of a dying buffer could be optimized away.
   OPENSSL_cleanse(data, sizeof(data));
   return signedData;
}

bool HAPeerSession::sendHello()
{
   OVCPMessage hello = ChannelMessage(CMD_HA_HELLO);
   hello.setField(VID_PROTOCOL_VERSION, static_cast<int16_t>(HA_CHANNEL_PROTOCOL_VERSION));
   hello.setField(VID_GUID, OwnNodeGuid());
   hello.setField(VID_SERVER_ID, static_cast<int64_t>(g_serverId));
   // The nonce was drawn in the constructor and stays the same for the whole session, since the
   // peer's code is later checked against it.
   hello.setField(VID_CHALLENGE, m_ownNonce, sizeof(m_ownNonce));
   hello.setField(VID_HOSTNAME, HAGetNodeName());
   hello.setField(VID_PRIMARY_NAME, HAGetNodeAddress());
   return sendMessage(hello);
}

// A nonce or code of another length than 32 bytes cannot come from a peer
// of this version; reading 32 bytes of it regardless would sign or compare
// whatever lies beside it.
static bool HasExactBinary(const OVCPMessage &message, uint32_t fieldId, size_t expected, const wchar_t *what,
                           const wchar_t *direction)
{
   size_t size = 0;
   const uint8_t *bytes = message.getBinaryFieldPtr(fieldId, &size);
   if ((bytes != nullptr) && (size == expected))
      return true;
   ovlog_write_tag(OVLOG_WARNING, HA_CHANNEL_DEBUG_TAG, L"Peer channel closed: %ls of %d bytes instead of %d (%ls)", what,
                   static_cast<int>((bytes != nullptr) ? size : 0), static_cast<int>(expected), direction);
   return false;
}

void HAPeerSession::processHello(const OVCPMessage &message)
{
   if (m_helloReceived)
   {
      ovlog_write_tag(OVLOG_WARNING, HA_CHANNEL_DEBUG_TAG, L"Peer channel closed: duplicate HELLO (%ls)", getDirectionText());
      close();
      return;
   }
   // Set before the checks, so a second HELLO can never replace the peer's nonce once a code has
   // been computed over it.
   m_helloReceived = true;
   // A HELLO without the field counts as version 1, so such a peer is refused here with the
   // version message instead of failing later on its challenge.
   int version = message.isFieldExist(VID_PROTOCOL_VERSION) ? message.getFieldAsInt16(VID_PROTOCOL_VERSION) : 1;
   if (version != HA_CHANNEL_PROTOCOL_VERSION)
   {
      ovlog_write_tag(OVLOG_WARNING, HA_CHANNEL_DEBUG_TAG,
                      L"Peer channel rejected: channel protocol version mismatch (local %d, peer %d); both cluster nodes must run the same server version",
                      HA_CHANNEL_PROTOCOL_VERSION, version);
      close();
      return;
   }
   uint64_t serverId = message.getFieldAsUInt64(VID_SERVER_ID);
   if (serverId != g_serverId)
   {
      ovlog_write_tag(OVLOG_WARNING, HA_CHANNEL_DEBUG_TAG, L"Peer channel rejected: peer belongs to a different cluster (server ID %016llX)",
                      static_cast<unsigned long long>(serverId));
      close();
      return;
   }
   uuid ownGuid = OwnNodeGuid();
   if (!ownGuid.isNull() && (message.getFieldAsGUID(VID_GUID) == ownGuid))
   {
      ovlog_write_tag(OVLOG_WARNING, HA_CHANNEL_DEBUG_TAG, L"Peer channel rejected: connected to self (check PeerAddress configuration)");
      close();
      return;
   }
   if (!HasExactBinary(message, VID_CHALLENGE, HA_CHANNEL_NONCE_SIZE, L"challenge", getDirectionText()))
   {
      close();
      return;
   }
   // Copied only after the length check, so all 32 bytes come from the peer. processAuth reads
   // this nonce again to verify the peer's code.
   message.getFieldAsBinary(VID_CHALLENGE, m_peerNonce, sizeof(m_peerNonce));
   message.getFieldAsString(VID_HOSTNAME, m_peerName, 64);
   message.getFieldAsString(VID_PRIMARY_NAME, m_peerAddress, 256);

   uint8_t code[MESSAGE_SIGNATURE_SIZE];
   // This side signs as itself: the peer's nonce is the receiver's and its own is the signer's.
   // processAuth swaps both roles.
   if (!computeCode(m_direction, m_peerNonce, m_ownNonce, code))
   {
      ovlog_debug_tag(HA_CHANNEL_DEBUG_TAG, 4, L"Cannot export TLS keying material for peer channel authentication");
      close();
      return;
   }
   OVCPMessage auth = ChannelMessage(CMD_HA_AUTH);
   auth.setField(VID_SIGNATURE, code, sizeof(code));
   sendMessage(auth);
}

void HAPeerSession::processAuth(const OVCPMessage &message)
{
   // The peer's code covers its nonce, which is known only after its HELLO. A repeated AUTH on an
   // authenticated session also ends here, so admission runs at most once per session.
   if (!m_helloReceived || m_authenticated)
   {
      ovlog_write_tag(OVLOG_WARNING, HA_CHANNEL_DEBUG_TAG, L"Peer channel closed: unexpected AUTH (%ls)", getDirectionText());
      close();
      return;
   }
   if (!HasExactBinary(message, VID_SIGNATURE, MESSAGE_SIGNATURE_SIZE, L"signature", getDirectionText()))
   {
      close();
      return;
   }
   size_t size;
   const uint8_t *received = message.getBinaryFieldPtr(VID_SIGNATURE, &size);
   uint8_t expected[MESSAGE_SIGNATURE_SIZE];
   // The comparison takes the same time wherever the bytes differ, so timing reveals nothing about
   // how much of a code was right. If the expected code cannot be computed, the peer is refused
   // like one with a wrong code.
   bool valid = computeCode(Opposite(m_direction), m_ownNonce, m_peerNonce, expected) &&
                (CRYPTO_memcmp(expected, received, MESSAGE_SIGNATURE_SIZE) == 0);
   OPENSSL_cleanse(expected, sizeof(expected));
   if (!valid)
   {
      ovlog_write_tag(OVLOG_WARNING, HA_CHANNEL_DEBUG_TAG, L"Peer channel authentication failed; re-reading cluster secret");
      // The stored secret may have changed since this node loaded it. The reload serves later
      // sessions; this one is closed whatever it returns.
      HALoadClusterSecret();
      close();
      return;
   }
   // A valid code alone does not open the session. The channel may still refuse it, and until it
   // is admitted dispatch passes on no other message.
   if (!HAChannelAdmitAuthenticatedSession(this))
   {
      close();
      return;
   }
   ovlog_write_tag(OVLOG_INFO, HA_CHANNEL_DEBUG_TAG, L"Peer channel established (%ls)", getDirectionText());
   HAChannelRequestClusterObjectUpdate();
   // Sent right after admission, so the peer learns how far this standby has applied without
   // waiting for further progress.
   if (HAIsStandbyNode())
      HAChannelReportAppliedWatermark();
}

// Runs on the reader thread, called from readMessages. That is why the HELLO flag and the peer's
// nonce need no lock.
void HAPeerSession::dispatch(const OVCPMessage &message)
{
   uint16_t code = message.getCode();
   // HELLO and AUTH are matched before the authentication test, so late duplicates reach their
   // handlers, which close the session.
   if (code == CMD_HA_HELLO)
      processHello(message);
   else if (code == CMD_HA_AUTH)
      processAuth(message);
   else if (m_authenticated)
      DispatchAuthenticatedPeerMessage(message);
   else
   {
      ovlog_write_tag(OVLOG_WARNING, HA_CHANNEL_DEBUG_TAG, L"Peer channel closed: message 0x%04X received before authentication (%ls)",
                      static_cast<unsigned>(code), getDirectionText());
      close();
   }
}

void DispatchAuthenticatedPeerMessage(const OVCPMessage &message)
{
   switch (message.getCode())
   {
      case CMD_HA_HEARTBEAT:
         // Bit 0 set means the peer is not ready: flags 0 and 2 report ready, 1 and 3 report not
         // ready. The applier status below uses the same bit.
         HAChannelSetPeerReady((message.getFieldAsUInt32(VID_FLAGS) & 1) == 0);
         break;
      case CMD_HA_JOURNAL_UPDATE:
         // The new head is recorded before the wake, so the applier finds it when it runs.
         HAChannelRaisePeerJournalHead(message.getFieldAsInt64(VID_SEQUENCE_NUMBER));
         HAApplierWake();
         break;
      case CMD_HA_APPLIER_STATUS:
         HAChannelSetPeerWatermark(message.getFieldAsInt64(VID_SEQUENCE_NUMBER));
         HAChannelSetPeerReady((message.getFieldAsUInt32(VID_FLAGS) & 1) == 0);
         break;
      case CMD_HA_DEMOTE:
      {
         ovlog_write_tag(OVLOG_INFO, HA_CHANNEL_DEBUG_TAG, L"Peer node announced demotion");
         HALeaseManager *manager = HAGetLeaseManager();
         if (manager != nullptr)
            manager->requestFastPoll();
         break;
      }
      case CMD_HA_DCI_VALUES:
         HADataFeedReceive(message);
         break;
      // An unknown code is dropped without closing the session, unlike a message that arrives
      // before authentication.
      default:
         ovlog_debug_tag(HA_CHANNEL_DEBUG_TAG, 4, L"Unexpected message 0x%04X on peer channel", static_cast<unsigned>(message.getCode()));
         break;
   }
}
