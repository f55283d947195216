// tavoctl info, connections and reset.
#include <dlfcn.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <nlohmann/json.hpp>
#include <tavolink.h>

#include "commands.h"

namespace tavoctl {

namespace {

using nlohmann::json;

// Shares one buffer and one error text pattern among the device's string getters, which have the
// same signature. The result is copied into a std::string up to the first NUL, so it outlives the
// local buffer.
std::string Text(uint32_t (*get)(int32_t, char *, uint32_t), int32_t handle, const char *what)
{
    char buffer[64] = "";
    Check(get(handle, buffer, sizeof buffer), std::string("reading the ") + what);
    return buffer;
}

// The file of the shared library this process has loaded.
std::string LibraryFile()
{
    // dladdr looks up which loaded object contains the address of a library function; unlike most
    // calls it returns 0 on failure.
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&TavoGetDriverID), &info) == 0 || info.dli_fname == nullptr)
        return "unknown";
    // realpath follows symbolic links to the real file and needs room for PATH_MAX bytes. If it
    // fails, the name the loader reported is used as it is.
    char resolved[PATH_MAX];
    return realpath(info.dli_fname, resolved) != nullptr ? resolved : info.dli_fname;
}

// Returns a JSON array that both the info and the connections command use, for JSON output as well
// as for text.
json Connections(int32_t handle)
{
    std::vector<ConnectionEntry> entries(16);
    uint32_t number = 0;
    Check(
        TavoConnectionInfo(handle, entries.data(), static_cast<uint32_t>(entries.size()), &number),
        "listing the device's connections");
    json list = json::array();
    // The second bound keeps the loop inside the 16 entries even if the reported number is larger:
    // with 20 reported, 16 are listed.
    for (uint32_t i = 0; i < number && i < entries.size(); ++i) {
        const ConnectionEntry &e = entries[i];
        list.push_back({{"id", e.id},
                        {"local_address", DottedAddress(e.localIP)},
                        {"local_port", e.localPort},
                        {"remote_address", DottedAddress(e.remoteIP)},
                        {"remote_port", e.remotePort}});
    }
    return list;
}

// Takes the array made by Connections, so the member names here must match those. The count is the
// array's size, and an empty one prints just the "0 open" line.
void PrintConnections(const json &list)
{
    std::printf("connections:  %zu open\n", list.size());
    for (const json &c : list)
        std::printf("  id %-3u      %s:%u <- %s:%u\n", c["id"].get<unsigned>(),
                    c["local_address"].get<std::string>().c_str(), c["local_port"].get<unsigned>(),
                    c["remote_address"].get<std::string>().c_str(),
                    c["remote_port"].get<unsigned>());
}

// Gives {"stored": false} alone when the device holds no network settings of its own, so a reader
// has to test "stored" before touching the other members.
json Network(int32_t handle)
{
    uint32_t ip = 0, mask = 0, gateway = 0;
    int32_t dhcp = 0;
    const uint32_t rc = TavoGetNetwork(handle, &ip, &mask, &gateway, &dhcp);
    // This status is an ordinary answer here and must be sorted out before Check sees it.
    if (rc == Tavo_NoCustNetwork)
        return {{"stored", false}};
    Check(rc, "reading the network settings");
    return {{"stored", true},
            {"dhcp", dhcp != 0},
            {"ip", DottedAddress(ip)},
            {"netmask", DottedAddress(mask)},
            {"gateway", DottedAddress(gateway)}};
}

// Makes one entry per axis handle, with indexes from 0. An absent axis keeps its entry, with
// "present" false and no further members, so the indexes of the others don't shift.
json Axes(Device &device)
{
    static const char *const kInterface[] = {"?", "incremental", "Venor 2.1", "Venor 2.2"};
    json list = json::array();
    const auto axes = device.axes();
    for (std::size_t i = 0; i < axes.size(); ++i) {
        int32_t iface = 0, encoder = 0, marks = 0;
        const uint32_t rc = TavoGetAxisInfo(axes[i], &iface, &encoder, &marks);
        // An invalid channel means there is no such axis, not that the query failed; other
        // statuses go to Check.
        if (rc == Tavo_InvChannel) {
            list.push_back({{"index", i}, {"present", false}});
            continue;
        }
        Check(rc, "reading the information of axis " + std::to_string(i));
        // The range test guards the table lookup: code 2 gives "Venor 2.1", while 0 or 7 gives
        // "unknown". The raw code is kept beside the name so that an unknown one can still be
        // identified.
        list.push_back({{"index", i},
                        {"present", true},
                        {"interface", iface >= 1 && iface <= 3 ? kInterface[iface] : "unknown"},
                        {"interface_code", iface},
                        {"encoder_type", encoder},
                        {"reference_marks", marks}});
    }
    return list;
}

// Collects everything into one JSON document before anything is printed, so the JSON and the text
// output show the same data. Its member names are the contract with PrintInfo.
json Info(Device &device)
{
    const int32_t h = device.handle();
    char driverId[16] = "";
    int32_t driverVersion = 0;
    uint32_t iv = 0, connected = 0;
    uint8_t mac[6] = {};
    Check(TavoGetDriverID(driverId, sizeof driverId), "reading the library's identification");
    Check(TavoGetDriverVersion(&driverVersion), "reading the library's version");
    Check(TavoGetInterfaceVersion(h, &iv), "reading the command interface version");
    Check(TavoGetMAC(h, mac), "reading the MAC address");
    Check(TavoGetNumberOfConnectedAxis(h, &connected), "reading the number of axes");
    // Six pairs of hex digits, five colons and the closing NUL make 18 bytes.
    char macText[18];
    std::snprintf(macText, sizeof macText, "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2],
                  mac[3], mac[4], mac[5]);
    // The version's top byte is the major and the next byte the minor number: 0x01020000 gives
    // "1.2", and the lower 16 bits are not shown. The json type sorts object members by name, so
    // the output does not follow the order written here.
    return {
        {"tavoctl", TAVOCTL_VERSION},
        {"library",
         {{"driver_id", driverId}, {"driver_version", driverVersion}, {"file", LibraryFile()}}},
        {"device",
         {{"address", device.host()},
          {"firmware", device.firmware()},
          {"interface_version", std::to_string(iv >> 24) + "." + std::to_string(iv >> 16 & 0xFF)},
          {"serial", Text(TavoGetSerialNumber, h, "serial number")},
          {"ident", Text(TavoGetIdentNumber, h, "ident number")},
          {"hostname", Text(TavoGetHostname, h, "host name")},
          {"mac", macText}}},
        {"network", Network(h)},
        {"connected_axes", connected},
        {"axes", Axes(device)},
        {"connections", Connections(h)},
    };
}

// Reads the document through const references, where operator[] on a missing member is undefined
// behaviour. A member renamed or dropped in Info must therefore be changed here too.
void PrintInfo(const json &i)
{
    // Returns a temporary string that lives until the end of the full expression, which keeps
    // c_str() valid for the whole printf call.
    auto s = [](const json &v) { return v.get<std::string>(); };
    const json &d = i["device"];
    const json &lib = i["library"];
    std::printf("tavoctl:      %s\n", s(i["tavoctl"]).c_str());
    std::printf("library:      %s, driver version %d, %s\n", s(lib["driver_id"]).c_str(),
                lib["driver_version"].get<int>(), s(lib["file"]).c_str());
    std::printf("device:       %s\n", s(d["address"]).c_str());
    std::printf("firmware:     %s\n", s(d["firmware"]).c_str());
    std::printf("interface:    %s\n", s(d["interface_version"]).c_str());
    std::printf("serial:       %s\n", s(d["serial"]).c_str());
    std::printf("ident:        %s\n", s(d["ident"]).c_str());
    std::printf("hostname:     %s\n", s(d["hostname"]).c_str());
    std::printf("MAC:          %s\n", s(d["mac"]).c_str());
    const json &n = i["network"];
    // "stored" is tested before "dhcp" because the latter exists only when settings are stored.
    // With DHCP on, the stored addresses are left out of the text but remain in the JSON.
    if (!n["stored"].get<bool>())
        std::printf("network:      none stored (device default)\n");
    else if (n["dhcp"].get<bool>())
        std::printf("network:      DHCP\n");
    else
        std::printf("network:      %s netmask %s gateway %s\n", s(n["ip"]).c_str(),
                    s(n["netmask"]).c_str(), s(n["gateway"]).c_str());
    std::printf("axes:         %u connected\n", i["connected_axes"].get<unsigned>());
    for (const json &a : i["axes"]) {
        // Entries of absent axes have just "index" and "present", so the line below must not be
        // reached for them.
        if (!a["present"].get<bool>()) {
            std::printf("  axis %d:     none\n", a["index"].get<int>());
            continue;
        }
        std::printf("  axis %d:     %s (interface %d, encoder type %d, reference marks %d)\n",
                    a["index"].get<int>(), s(a["interface"]).c_str(),
                    a["interface_code"].get<int>(), a["encoder_type"].get<int>(),
                    a["reference_marks"].get<int>());
    }
    PrintConnections(i["connections"]);
}

// Gathers the document once with Info, then either dumps it with an indent of 2 or hands it to
// PrintInfo.
class InfoCommand : public Command {
public:
    CLI::App *add(CLI::App &app) override
    {
        return app
            .add_subcommand("info", "versions, serial number, MAC, network, axes and connections")
            ->footer("Prints tavoctl's version and the file of the library it loaded beside the\n"
                     "library's identification, then what the device says about itself.");
    }
    bool takesJson() const override { return true; }
    int run(Device &device, const Global &g) override
    {
        const auto info = Info(device);
        if (g.json)
            PrintJson(info.dump(2));
        else
            PrintInfo(info);
        return kDone;
    }
};

// Prints the same list that info includes, without the other device queries.
class ConnectionsCommand : public Command {
public:
    CLI::App *add(CLI::App &app) override
    {
        return app.add_subcommand("connections", "the TCP connections the device has open");
    }
    bool takesJson() const override { return true; }
    int run(Device &device, const Global &g) override
    {
        const auto list = Connections(device.handle());
        // Wrapped in an object, so the list sits under "connections" just as it does in the info
        // output.
        if (g.json)
            PrintJson(json{{"connections", list}}.dump(2));
        else
            PrintConnections(list);
        return kDone;
    }
};

// Doesn't override takesJson and never reads g.json; its one line of output is text.
class ResetCommand : public Command {
public:
    CLI::App *add(CLI::App &app) override
    {
        return app.add_subcommand("reset", "restart the device")
            ->footer("The device drops every connection and listens again after a moment.");
    }
    int run(Device &device, const Global &g) override
    {
        // The last device call of the command, since the restart drops the connection it runs
        // over. The message follows only after the status has gone through Check.
        Check(TavoReset(device.handle()), "restarting the device");
        if (!g.quiet)
            std::printf("%s is restarting\n", device.host().c_str());
        return kDone;
    }
};

} // namespace

// The command classes are local to this file, so other code gets them through these three
// functions, as owning pointers to the Command base.
std::unique_ptr<Command> MakeInfo()
{
    return std::make_unique<InfoCommand>();
}
std::unique_ptr<Command> MakeConnections()
{
    return std::make_unique<ConnectionsCommand>();
}
std::unique_ptr<Command> MakeReset()
{
    return std::make_unique<ResetCommand>();
}

} // namespace tavoctl
