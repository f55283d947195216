/*
 * Reads the TOML file into a Config and gathers the faults on the way instead of stopping at the
 * first. Load() parses the file, then hands each table to a Load function that fills its struct
 * through one shared Checker. A key that is absent or has the wrong type leaves the default from
 * config.h in place, so later checks can run on the values whether or not earlier ones failed.
 * Only at the end does Load() look at the collected faults and either throw them all as one
 * ConfigError or return the Config.
 */
#include "config.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include <toml++/toml.h>

namespace tavobridge {

namespace {

// Collects the faults of one file; every check names the key and its line.
class Checker {
public:
    explicit Checker(std::string path) : path_(std::move(path)) {}

    void fault(const toml::source_region &where, const std::string &text)
    {
        std::ostringstream line;
        line << path_;
        if (where.begin.line > 0)
            line << ":" << where.begin.line;
        line << ": " << text;
        faults_.push_back(line.str());
    }
    // For faults that have no node to point at, such as a missing key or two settings that
    // contradict each other.
    void fault(const std::string &text) { faults_.push_back(path_ + ": " + text); }

    // Keys of `table` that `known` does not list are faults (typing errors
    // must not pass as defaults).
    void onlyKnown(const toml::table &table, const std::string &where,
                   std::initializer_list<const char *> known)
    {
        for (const auto &[key, node] : table) {
            bool found = false;
            for (const char *k : known)
                found = found || key.str() == k;
            if (!found)
                fault(node.source(), "unknown key '" + std::string(key.str()) + "' in " + where +
                                         "; see the example configuration for the keys there are");
        }
    }

    // Writes out only when the value is a whole number from low to high, both included; otherwise
    // out keeps what it held. The limits must fit into T, because the cast at the end relies on
    // them.
    template <class T>
    void integer(const toml::table &t, const char *key, const std::string &where, T &out,
                 int64_t low, int64_t high)
    {
        const toml::node *n = t.get(key);
        if (n == nullptr)
            return;
        const auto v = n->value<int64_t>();
        // value<int64_t>() alone would also convert a float such as 50.0, so the type of the node
        // is tested as well.
        if (!n->is_integer() || !v) {
            fault(n->source(), where + "." + key + " must be a whole number");
        } else if (*v < low || *v > high) {
            fault(n->source(), where + "." + key + " is " + std::to_string(*v) + "; it must be " +
                                   std::to_string(low) + " to " + std::to_string(high));
        } else {
            out = static_cast<T>(*v);
        }
    }

    // An absent key is a fault only when required is set. An empty text is stored in either case,
    // and is reported only for a required key.
    void text(const toml::table &t, const char *key, const std::string &where, std::string &out,
              bool required = false)
    {
        const toml::node *n = t.get(key);
        if (n == nullptr) {
            if (required)
                fault(where + "." + key + " is missing");
            return;
        }
        if (!n->is_string()) {
            fault(n->source(), where + "." + key + " must be a text in quotes");
            return;
        }
        // The type test above guarantees that a value is there, so it can be dereferenced without
        // a check.
        out = *n->value<std::string>();
        if (required && out.empty())
            fault(n->source(), where + "." + key + " must not be empty");
    }

    void boolean(const toml::table &t, const char *key, const std::string &where, bool &out)
    {
        const toml::node *n = t.get(key);
        if (n == nullptr)
            return;
        if (!n->is_boolean()) {
            fault(n->source(), where + "." + key + " must be true or false");
            return;
        }
        out = *n->value<bool>();
    }

    const std::vector<std::string> &faults() const { return faults_; }

private:
    std::string path_;
    // In the order the checks ran, which is the order the user sees them in.
    std::vector<std::string> faults_;
};

// A device name is one topic level: letters, digits, '-', '_' and '.'.
bool ValidName(const std::string &name)
{
    if (name.empty() || name.size() > 64)
        return false;
    // The cast matters: isalnum() is undefined for negative values, which a plain char can hold
    // for bytes outside ASCII.
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.'))
            return false;
    return true;
}

// Topics are built by appending to the prefix, so it must be a plain MQTT topic: '+' and '#' are
// wildcards there, and a zero byte is not allowed. Empty levels are refused too: "plant/a" passes,
// "/plant", "plant/" and "plant//a" do not.
bool ValidPrefix(const std::string &prefix)
{
    if (prefix.empty() || prefix.front() == '/' || prefix.back() == '/')
        return false;
    for (char c : prefix)
        if (c == '+' || c == '#' || c == '\0')
            return false;
    return prefix.find("//") == std::string::npos;
}

// Sets broker.password only when every step succeeded; each failure adds one fault and returns.
// The password itself appears in none of the messages.
void ReadPassword(Checker &check, BrokerConfig &broker)
{
    struct stat st {};
    if (::stat(broker.passwordFile.c_str(), &st) != 0) {
        check.fault("cannot read the password file " + broker.passwordFile + ": " +
                    std::strerror(errno) +
                    "; create it (one line, the password) or fix broker.password_file");
        return;
    }
    // Any read, write or execute bit for other users is enough for a fault: mode 0604 is refused,
    // 0600 passes. The file is not opened in that case.
    if ((st.st_mode & (S_IRWXO)) != 0) {
        check.fault("the password file " + broker.passwordFile +
                    " may be read or changed by other users; make it private: chmod 600 " +
                    broker.passwordFile);
        return;
    }
    std::ifstream in(broker.passwordFile, std::ios::binary);
    std::string password;
    // Only the first line counts. getline() fails on a file of zero bytes, while a file that
    // starts with a line break gives an empty string and is caught further down.
    if (!in || !std::getline(in, password)) {
        check.fault("cannot read the password file " + broker.passwordFile +
                    " (empty or not readable by this user)");
        return;
    }
    // The file is read in binary mode, so a line end of CR LF leaves the CR in the text; it would
    // otherwise become part of the password.
    if (!password.empty() && password.back() == '\r')
        password.pop_back();
    if (password.empty()) {
        check.fault("the password file " + broker.passwordFile + " starts with an empty line");
        return;
    }
    broker.password = password;
}

// Tests only that the file can be opened; whether it holds a usable certificate or key is not
// looked at.
void CheckReadable(Checker &check, const std::string &key, const std::string &file)
{
    std::ifstream in(file);
    if (!in)
        check.fault("cannot read " + key + " " + file + ": " + std::strerror(errno));
}

// The order matters: the plain keys are read first, then tls is settled, and the rules that join
// several keys come last because they need the final values.
void LoadBroker(Checker &check, const toml::table &t, BrokerConfig &b)
{
    check.onlyKnown(t, "[broker]",
                    {"host", "port", "client_id", "user", "password_file", "tls", "ca_file",
                     "ca_path", "cert_file", "key_file",
                     "tls_insecure_skip_certificate_verification", "keepalive_s", "qos"});
    check.text(t, "host", "broker", b.host, true);
    check.integer(t, "port", "broker", b.port, 1, 65535);
    check.text(t, "client_id", "broker", b.clientId);
    // The default client_id passes, so this reports only an id that the file itself sets to an
    // empty or overlong text.
    if (b.clientId.empty() || b.clientId.size() > 200)
        check.fault("broker.client_id must be 1 to 200 characters");
    check.text(t, "user", "broker", b.user);
    check.text(t, "password_file", "broker", b.passwordFile);
    check.text(t, "ca_file", "broker", b.caFile);
    check.text(t, "ca_path", "broker", b.caPath);
    check.text(t, "cert_file", "broker", b.certFile);
    check.text(t, "key_file", "broker", b.keyFile);
    // Naming a CA file or folder turns TLS on by itself. The tls key is read afterwards and
    // overrides this, so tls = false wins even with ca_file set.
    b.tls = !b.caFile.empty() || !b.caPath.empty();
    check.boolean(t, "tls", "broker", b.tls);
    check.boolean(t, "tls_insecure_skip_certificate_verification", "broker", b.tlsNoVerify);
    check.integer(t, "keepalive_s", "broker", b.keepaliveS, 5, 3600);
    check.integer(t, "qos", "broker", b.qos, 0, 2);
    if (!b.passwordFile.empty()) {
        if (b.user.empty())
            check.fault("broker.password_file is set but broker.user is not");
        ReadPassword(check, b);
    }
    // Applies when TLS is on with verification but no CA was named, as with a lone tls = true.
    if (b.tls && b.caFile.empty() && b.caPath.empty() && !b.tlsNoVerify)
        b.caPath = "/etc/ssl/certs"; // the system's CAs
    if (!b.tls && (b.tlsNoVerify || !b.certFile.empty()))
        check.fault("broker.cert_file and broker.tls_insecure_skip_certificate_verification need "
                    "broker.tls = true");
    // True when exactly one of the two is set.
    if (b.certFile.empty() != b.keyFile.empty())
        check.fault("broker.cert_file and broker.key_file go together; set both or neither");
    if (!b.caFile.empty())
        CheckReadable(check, "broker.ca_file", b.caFile);
    if (!b.certFile.empty())
        CheckReadable(check, "broker.cert_file", b.certFile);
    if (!b.keyFile.empty())
        CheckReadable(check, "broker.key_file", b.keyFile);
}

// Runs only when the device has a stream table, so the presence of the table is what enables
// streaming; an empty one gives a stream with all defaults.
void LoadStream(Checker &check, const toml::table &t, const std::string &where, StreamConfig &s)
{
    check.onlyKnown(t, where,
                    {"trigger", "period_us", "batch_ms", "batch_max", "format", "queue_samples"});
    s.enabled = true;
    std::string trigger = "timer", format = "binary";
    check.text(t, "trigger", where, trigger);
    // The last branch uses the node of the key without a null test. That holds because an absent
    // or wrongly typed key leaves "timer", so another text can only come from a key that exists.
    if (trigger == "timer")
        s.trigger = Trigger::Timer;
    else if (trigger == "external")
        s.trigger = Trigger::External;
    else if (trigger == "software")
        s.trigger = Trigger::Software;
    else
        check.fault(t.get("trigger")->source(),
                    where + ".trigger must be \"timer\", \"external\" or \"software\"");
    check.integer(t, "period_us", where, s.periodUs, 10, 10000000);
    check.integer(t, "batch_ms", where, s.batchMs, 1, 10000);
    check.integer(t, "batch_max", where, s.batchMax, 1, 4000);
    check.text(t, "format", where, format);
    // The same reasoning as for trigger: "binary" stays unless the file gives a text, so the node
    // exists in the last branch.
    if (format == "binary")
        s.format = SampleFormat::Binary;
    else if (format == "json")
        s.format = SampleFormat::Json;
    else
        check.fault(t.get("format")->source(), where + ".format must be \"binary\" or \"json\"");
    check.integer(t, "queue_samples", where, s.queueSamples, 0, 100000000);
}

// The index counts from 0, but messages count from 1: the first table is "device 1". The name is
// not used for this, since it may be missing or used twice.
void LoadDevice(Checker &check, const toml::table &t, std::size_t index, DeviceConfig &d)
{
    const std::string where = "device " + std::to_string(index + 1);
    check.onlyKnown(t, "[[device]] " + std::to_string(index + 1),
                    {"name", "address", "position_ms", "io_ms", "lcd_ms", "commands", "stream"});
    check.text(t, "name", where, d.name, true);
    // An empty name was already reported by text(). A name that is not empty came from the file,
    // so the key exists for source().
    if (!d.name.empty() && !ValidName(d.name))
        check.fault(t.get("name")->source(),
                    where + ".name '" + d.name +
                        "' must be 1 to 64 letters, digits, '-', '_' or '.'");
    check.text(t, "address", where, d.address, true);
    check.integer(t, "position_ms", where, d.positionMs, 0, 3600000);
    check.integer(t, "io_ms", where, d.ioMs, 0, 3600000);
    check.integer(t, "lcd_ms", where, d.lcdMs, 0, 3600000);
    // integer() checks one unbroken range, but these keys allow 0 or 20 and more, so 1 to 19 is
    // refused here. The defaults lie outside that gap, which means the key is in the file whenever
    // its node is used. A new default from 1 to 19 would break this.
    for (auto [key, value] :
         {std::pair{"position_ms", d.positionMs}, {"io_ms", d.ioMs}, {"lcd_ms", d.lcdMs}})
        if (value > 0 && value < 20)
            check.fault(t.get(key)->source(),
                        where + "." + key + " must be 0 (off) or at least 20");
    check.boolean(t, "commands", where, d.commands);
    if (const toml::node *s = t.get("stream")) {
        if (const toml::table *st = s->as_table())
            LoadStream(check, *st, where + ".stream", d.stream);
        else
            check.fault(s->source(), where + ".stream must be a table ([device.stream])");
    }
}

} // namespace

Config Load(const std::string &path)
{
    Config config;
    config.path = path;
    toml::table root;
    // A syntax error leaves no table to check, so it is thrown at once and alone, with line and
    // column.
    try {
        root = toml::parse_file(path);
    } catch (const toml::parse_error &e) {
        std::ostringstream text;
        text << path << ":" << e.source().begin.line << ":" << e.source().begin.column << ": "
             << e.description();
        throw ConfigError(text.str());
    }
    Checker check(path);
    check.onlyKnown(root, "the file", {"bridge", "broker", "device"});
    if (const toml::table *b = root["bridge"].as_table()) {
        check.onlyKnown(*b, "[bridge]",
                        {"prefix", "reconnect_min_ms", "reconnect_max_ms", "connect_timeout_ms"});
        check.text(*b, "prefix", "bridge", config.prefix);
        // Checked even when the key is absent, so the default prefix has to pass ValidPrefix() as
        // well.
        if (!ValidPrefix(config.prefix))
            check.fault("bridge.prefix '" + config.prefix +
                        "' must be a topic without '+', '#' and without a '/' at either end");
        check.integer(*b, "reconnect_min_ms", "bridge", config.reconnectMinMs, 50, 600000);
        check.integer(*b, "reconnect_max_ms", "bridge", config.reconnectMaxMs, 50, 3600000);
        check.integer(*b, "connect_timeout_ms", "bridge", config.connectTimeoutMs, 100, 60000);
        // Compares the final values, defaults included: reconnect_min_ms = 40000 alone is a fault,
        // because the maximum stays at 30000.
        if (config.reconnectMaxMs < config.reconnectMinMs)
            check.fault("bridge.reconnect_max_ms must not be below bridge.reconnect_min_ms");
    }
    if (const toml::table *b = root["broker"].as_table())
        LoadBroker(check, *b, config.broker);
    else
        check.fault("the [broker] table is missing");

    const toml::array *devices = root["device"].as_array();
    if (devices == nullptr || devices->empty()) {
        check.fault("no device is configured; add a [[device]] table with name and address");
    } else {
        // Both must be unique: the name forms the device's topic level, and there is one
        // connection per address. insert() returns false in second when the text was there before.
        // Addresses are compared as written.
        std::set<std::string> names, addresses;
        for (std::size_t i = 0; i < devices->size(); ++i) {
            const toml::table *t = (*devices)[i].as_table();
            if (t == nullptr) {
                check.fault((*devices)[i].source(), "each device must be a [[device]] table");
                continue;
            }
            DeviceConfig d;
            LoadDevice(check, *t, i, d);
            // Empty texts are left out, or two devices without a name would also be reported as
            // duplicates.
            if (!d.name.empty() && !names.insert(d.name).second)
                check.fault(t->source(), "device name '" + d.name + "' is used twice");
            if (!d.address.empty() && !addresses.insert(d.address).second)
                check.fault(t->source(), "device address " + d.address +
                                             " is used twice; one bridge connection per device");
            // A device with faults is added too; that does no harm, as Load() then throws and the
            // Config is dropped.
            config.devices.push_back(std::move(d));
        }
    }
    // Must stay after all checks. The faults are joined with line breaks between them and none at
    // the end.
    if (!check.faults().empty()) {
        std::string text;
        for (const std::string &f : check.faults())
            text += (text.empty() ? "" : "\n") + f;
        throw ConfigError(text);
    }
    return config;
}

// Shows the values in force after defaults and derived settings, so tls and the CA folder appear
// as LoadBroker() settled them. Of the password it tells only whether there is one and from which
// file. When both a CA file and a folder are set, only the file is named.
std::string Describe(const Config &c)
{
    std::ostringstream out;
    const BrokerConfig &b = c.broker;
    out << "broker " << b.host << ":" << b.port << " as client '" << b.clientId << "'"
        << (b.user.empty() ? std::string(", no user name") : ", user '" + b.user + "'")
        << (b.password.empty() ? ", no password" : ", password from " + b.passwordFile) << ", "
        << (b.tls ? (b.tlsNoVerify
                         ? "TLS WITHOUT certificate verification"
                         : "TLS verified against " + (b.caFile.empty() ? b.caPath : b.caFile))
                  : std::string("no TLS"))
        << ", QoS " << b.qos << "\n";
    out << "topics under '" << c.prefix << "/', " << c.devices.size() << " device(s):";
    for (const DeviceConfig &d : c.devices) {
        // An interval of 0 means the topic is not published and is shown as "off".
        out << "\n  " << d.name << " at " << d.address << ": position "
            << (d.positionMs ? std::to_string(d.positionMs) + " ms" : "off") << ", io "
            << (d.ioMs ? std::to_string(d.ioMs) + " ms" : "off") << ", lcd "
            << (d.lcdMs ? std::to_string(d.lcdMs) + " ms" : "off") << ", commands "
            << (d.commands ? "accepted" : "off") << ", samples ";
        // The period is printed only for the timer trigger, since the other two do not use it.
        if (d.stream.enabled)
            out << (d.stream.trigger == Trigger::Timer
                        ? "timer " + std::to_string(d.stream.periodUs) + " us"
                    : d.stream.trigger == Trigger::External
                        ? std::string("external trigger")
                        : std::string("software triggers of other clients"))
                << (d.stream.format == SampleFormat::Json ? " as JSON" : " binary") << ", queue "
                << d.stream.queueSamples;
        else
            out << "off";
    }
    return out.str();
}

} // namespace tavobridge
