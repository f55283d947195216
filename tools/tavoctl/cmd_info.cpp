// tavoctl info and tavoctl reset.
#include <cstdio>
#include <vector>

#include <tavolink.h>

#include "commands.h"

namespace tavoctl {

const char* const kInfoHelp =
    "Usage: tavoctl [-d DEVICE] info\n"
    "Prints the versions of the library and the device, its serial and ident\n"
    "numbers, MAC address, host name, stored network settings, its axes and\n"
    "the TCP connections it has open.\n";

const char* const kResetHelp =
    "Usage: tavoctl [-d DEVICE] reset\n"
    "Makes the device restart. It drops every connection and listens again\n"
    "after a moment.\n";

namespace {

std::string Text(uint32_t (*get)(int32_t, char*, uint32_t), int32_t handle, const char* what) {
  char buffer[64] = "";
  Check(get(handle, buffer, sizeof buffer), std::string("reading the ") + what);
  return buffer;
}

void PrintNetwork(int32_t handle) {
  uint32_t ip = 0, mask = 0, gateway = 0;
  int32_t dhcp = 0;
  const uint32_t rc = TavoGetNetwork(handle, &ip, &mask, &gateway, &dhcp);
  if (rc == Tavo_NoCustNetwork) {
    std::printf("network:      none stored (device default)\n");
    return;
  }
  Check(rc, "reading the network settings");
  if (dhcp != 0) std::printf("network:      DHCP\n");
  else
    std::printf("network:      %s netmask %s gateway %s\n", DottedAddress(ip).c_str(),
                DottedAddress(mask).c_str(), DottedAddress(gateway).c_str());
}

void PrintAxes(Device& device) {
  uint32_t connected = 0;
  Check(TavoGetNumberOfConnectedAxis(device.handle(), &connected), "reading the number of axes");
  std::printf("axes:         %u connected\n", connected);
  const auto axes = device.axes();
  static const char* const kInterface[] = {"?", "incremental", "Venor 2.1", "Venor 2.2"};
  for (std::size_t i = 0; i < axes.size(); ++i) {
    int32_t iface = 0, encoder = 0, marks = 0;
    const uint32_t rc = TavoGetAxisInfo(axes[i], &iface, &encoder, &marks);
    if (rc == Tavo_InvChannel) {
      std::printf("  axis %zu:     none\n", i);
      continue;
    }
    Check(rc, "reading the axis information");
    std::printf("  axis %zu:     %s (interface %d, encoder type %d, reference marks %d)\n", i,
                iface >= 1 && iface <= 3 ? kInterface[iface] : "unknown", iface, encoder, marks);
  }
}

void PrintConnections(int32_t handle) {
  std::vector<ConnectionEntry> entries(8);
  uint32_t number = 0;
  Check(TavoConnectionInfo(handle, entries.data(), static_cast<uint32_t>(entries.size()), &number),
        "listing the device's connections");
  std::printf("connections:  %u open\n", number);
  for (uint32_t i = 0; i < number && i < entries.size(); ++i) {
    const ConnectionEntry& e = entries[i];
    std::printf("  id %-3u      %s:%u <- %s:%u\n", e.id, DottedAddress(e.localIP).c_str(),
                e.localPort, DottedAddress(e.remoteIP).c_str(), e.remotePort);
  }
}

}  // namespace

int RunInfo(Device& device, Args& args) {
  if (!args.rest().empty()) throw UsageError("info takes no arguments");
  const int32_t h = device.handle();
  char driverId[16] = "";
  int32_t driverVersion = 0;
  uint32_t interfaceVersion = 0;
  uint8_t mac[6] = {};
  Check(TavoGetDriverID(driverId, sizeof driverId), "reading the library's identification");
  Check(TavoGetDriverVersion(&driverVersion), "reading the library's version");
  Check(TavoGetInterfaceVersion(h, &interfaceVersion), "reading the command interface version");
  Check(TavoGetMAC(h, mac), "reading the MAC address");

  std::printf("tavoctl:      %s\n", TAVOCTL_VERSION);
  std::printf("library:      %s, driver version %d\n", driverId, driverVersion);
  std::printf("device:       %s\n", device.host().c_str());
  std::printf("firmware:     %s\n", device.firmware().c_str());
  std::printf("interface:    %u.%u\n", interfaceVersion >> 24, interfaceVersion >> 16 & 0xFF);
  std::printf("serial:       %s\n", Text(TavoGetSerialNumber, h, "serial number").c_str());
  std::printf("ident:        %s\n", Text(TavoGetIdentNumber, h, "ident number").c_str());
  std::printf("hostname:     %s\n", Text(TavoGetHostname, h, "host name").c_str());
  std::printf("MAC:          %02x:%02x:%02x:%02x:%02x:%02x\n", mac[0], mac[1], mac[2], mac[3],
              mac[4], mac[5]);
  PrintNetwork(h);
  PrintAxes(device);
  PrintConnections(h);
  return 0;
}

int RunReset(Device& device, Args& args) {
  if (!args.rest().empty()) throw UsageError("reset takes no arguments");
  Check(TavoReset(device.handle()), "restarting the device");
  std::printf("%s is restarting\n", device.host().c_str());
  return 0;
}

}  // namespace tavoctl
