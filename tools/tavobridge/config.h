// The configuration file (TOML): the broker, the bridge's own settings and
// the devices. Load() checks all of it at once and throws ConfigError with
// every fault found, each with its line, so that one run shows them all.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace tavobridge {

class ConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct BrokerConfig {
    std::string host;
    int port = 1883;
    std::string clientId = "tavobridge";
    std::string user;         // empty: no user name
    std::string passwordFile; // empty: no password
    std::string password;     // read from passwordFile; never logged
    bool tls = false;
    std::string caFile;            // the CA that signed the broker's certificate
    std::string caPath;            // or a folder of CA certificates
    std::string certFile, keyFile; // optional client certificate
    bool tlsNoVerify = false;      // set only by the long explicit key
    int keepaliveS = 30;
    int qos = 1;
};

// Software: the bridge switches no trigger on; samples come when another
// client (a test station, say) triggers the device.
enum class Trigger { Timer, External, Software };
enum class SampleFormat { Binary, Json };

struct StreamConfig {
    bool enabled = false;
    Trigger trigger = Trigger::Timer;
    uint32_t periodUs = 1000; // timer trigger period
    int batchMs = 50;         // longest wait before a partial batch goes out
    uint32_t batchMax = 500;  // samples in one message at most
    SampleFormat format = SampleFormat::Binary;
    uint32_t queueSamples = 100000; // bound of the queue while the broker is away
};

struct DeviceConfig {
    std::string name;      // the topic level of the device
    std::string address;   // host name or dotted IPv4 address
    int positionMs = 1000; // 0: not published
    int ioMs = 1000;
    int lcdMs = 500;
    bool commands = false; // cmd/key, cmd/output, cmd/reset accepted
    StreamConfig stream;
};

struct Config {
    std::string path;
    std::string prefix = "tavo";
    int reconnectMinMs = 500;
    int reconnectMaxMs = 30000;
    int connectTimeoutMs = 3000;
    BrokerConfig broker;
    std::vector<DeviceConfig> devices;
};

// Reads and checks the file; reads the password file too.
Config Load(const std::string &path);

// A summary for --check-config and the start-up log; never the password.
std::string Describe(const Config &config);

} // namespace tavobridge
