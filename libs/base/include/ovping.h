// Reachability checks: ICMP echo ("ping") and TCP connect ("TCP ping").
//
// Both block the calling thread for at most their time-out per attempt and
// share no state, so any number of threads may ping at once.
//
// IcmpPing needs a raw ICMP socket (root or CAP_NET_RAW). Without that right
// it falls back to the kernel's unprivileged ICMP datagram socket, which is
// open to the groups in net.ipv4.ping_group_range; when neither can be had
// it returns ICMP_RAW_SOCK_FAILED.
#pragma once

#include "ovinetaddr.h"

#include <functional>

#define ICMP_SUCCESS 0
#define ICMP_UNREACHABLE 1
#define ICMP_TIMEOUT 2
#define ICMP_RAW_SOCK_FAILED 3
#define ICMP_API_ERROR 4

// Packet sizes count the IP header (20 bytes IPv4, 40 bytes IPv6) and the
// 8-byte ICMP header; sizes outside the range are brought into it.
#define ICMP_MIN_PACKET_SIZE 28
#define ICMP_MAX_PACKET_SIZE 8192

// Sends up to `attempts` echo requests, each waiting up to timeoutMs, and
// stops at the first reply. rtt (when given) receives the round-trip time in
// milliseconds of the reply. The result of the last attempt is returned:
// ICMP_SUCCESS, ICMP_UNREACHABLE (an ICMP error came back or the route is
// missing), ICMP_TIMEOUT, ICMP_RAW_SOCK_FAILED or ICMP_API_ERROR (bad
// address or a failing system call).
uint32_t IcmpPing(const InetAddress &address, int attempts, uint32_t timeoutMs, uint32_t *rtt, uint32_t packetSize, bool dontFragment);

// What IcmpPing would return for the echo, and its round-trip time in
// milliseconds (0 unless ICMP_SUCCESS).
typedef std::function<void(uint32_t result, uint32_t rtt)> IcmpPingCallback;

// IcmpPing without a waiting thread: the requests go out on one ICMP socket
// per address family that all such pings of the process share, whose own
// thread matches the answers to the requests and tells the time-outs. The
// callback runs once, on that thread (at once, on the caller's, with
// ICMP_RAW_SOCK_FAILED or ICMP_API_ERROR when nothing can be sent); it must
// hand longer work elsewhere. Fragmentation is allowed.
void IcmpPingAsync(const InetAddress &address, int attempts, uint32_t timeoutMs, uint32_t packetSize, IcmpPingCallback callback);

#define TCP_PING_SUCCESS 0
#define TCP_PING_SOCKET_ERROR 1
#define TCP_PING_TIMEOUT 2
#define TCP_PING_REJECT 3

// Opens and closes a TCP connection within timeoutMs: TCP_PING_SUCCESS when
// the connection was accepted, TCP_PING_REJECT when the peer refused it,
// TCP_PING_TIMEOUT when the time ran out, TCP_PING_SOCKET_ERROR otherwise.
uint32_t TcpPing(const InetAddress &address, uint16_t port, uint32_t timeoutMs);
