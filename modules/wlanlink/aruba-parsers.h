// The readings of an Aruba controller's "show summary", "show aps" and
// "show clients" output: the tables of one call, built from the printed
// text, and the records they make.
//
// Pure functions on the caller's texts; safe from any thread.
#pragma once

#include <ovsrv-wireless.h>

#include <string>
#include <vector>

struct ApMacMapping
{
   std::string name;
   MacAddress mac;
};

struct ClientApMapping
{
   MacAddress clientMac;
   std::string apName;
};

struct ApRadioMapping
{
   std::string name;
   int channels[3];
};

std::vector<ApMacMapping> ParseApMacMappings(const std::string &summary);
std::vector<std::string> ParseSsidList(const std::string &summary);
std::vector<ClientApMapping> ParseClientApMappings(const std::string &summary);
std::vector<ApRadioMapping> ParseApRadioMappings(const std::string &aps);
// Null when the output lists no access point.
ObjectArray<AccessPointInfo> *ParseAccessPointList(const std::string &aps, const std::vector<ApMacMapping> *macs,
                                                    const std::vector<std::string> *ssids);
// Null when the output lists no station.
ObjectArray<WirelessStationInfo> *ParseStationList(const std::string &clients, const std::vector<ApMacMapping> &macs,
                                                   const std::vector<ClientApMapping> &clientMappings,
                                                   const std::vector<ApRadioMapping> &radios);
