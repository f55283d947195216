// tavoctl io: the digital inputs and outputs and the encoder supply.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>
#include <tavolink.h>

#include "commands.h"

namespace tavoctl {

namespace {

using nlohmann::json;

// The text is split at the first '=', so "2=1" gives the pair {2, 1}. ParseNumber is handed the
// limits 0 to 3 for the part before it and 0 to 1 for the part after it.
std::pair<int, uint32_t> OutputSetting(const std::string &text)
{
    const auto eq = text.find('=');
    if (eq == std::string::npos)
        throw UsageError("--out takes N=LEVEL, not '" + text + "'");
    return {static_cast<int>(ParseNumber(text.substr(0, eq), 0, 3, "the output number")),
            static_cast<uint32_t>(ParseNumber(text.substr(eq + 1), 0, 1, "the output level"))};
}

// Gathers all the values into one document before anything is printed. Check throws at the first
// call that fails, so no partial table or JSON comes out.
json Ports(Device &device)
{
    const auto ports = device.ports();
    json inputs = json::array(), outputs = json::array(), supplies = json::array();
    // The index follows the order of ports(), inputs first and then outputs: i = 6 is an output
    // with n = 2. The number n starts again at 0 for the outputs, as on the command line.
    for (int i = 0; i < 8; ++i) {
        const bool output = i >= 4;
        const int n = i % 4;
        int32_t mode = 0, level = 0, a = 0, b = 0;
        const std::string name = std::string(output ? "output " : "input ") + std::to_string(n);
        Check(TavoReadIO(ports[i], &mode, &level), "reading " + name);
        if (output) {
            // The call fills two values, but only the second one, b, goes into the document.
            Check(TavoGetOutputConfig(ports[i], &a, &b), "reading the configuration of " + name);
            outputs.push_back({{"index", n}, {"mode", mode}, {"level", level}, {"enable", b}});
        } else {
            Check(TavoGetInputConfig(ports[i], &a, &b), "reading the configuration of " + name);
            inputs.push_back({{"index", n}, {"mode", mode}, {"level", level}, {"termination", b}});
        }
    }
    const auto axes = device.axes();
    for (std::size_t i = 0; i < axes.size(); ++i) {
        int32_t active = 0, error = 0;
        Check(TavoGetPowerSupplyStatus(axes[i], &active, &error),
              "reading the encoder supply of axis " + std::to_string(i));
        supplies.push_back({{"axis", i}, {"on", active != 0}, {"error", error != 0}});
    }
    return {{"inputs", inputs}, {"outputs", outputs}, {"supplies", supplies}};
}

// Works from the same document that --json prints, so the key names used here must match those set
// in Ports().
void Print(const json &p)
{
    std::printf("port      mode  level  config\n");
    for (const char *kind : {"inputs", "outputs"}) {
        // The first letter is enough to tell "outputs" from "inputs"; it selects both the label
        // and the key of the configuration value.
        const bool output = kind[0] == 'o';
        for (const json &x : p[kind])
            std::printf(
                "%-9s %4d  %5d  %s %d\n",
                ((output ? "output " : "input ") + std::to_string(x["index"].get<int>())).c_str(),
                x["mode"].get<int>(), x["level"].get<int>(), output ? "enable" : "termination",
                x[output ? "enable" : "termination"].get<int>());
    }
    for (const json &s : p["supplies"])
        std::printf("supply %d  %s%s\n", s["axis"].get<int>(), s["on"].get<bool>() ? "on" : "off",
                    s["error"].get<bool>() ? ", error" : "");
}

class IoCommand : public Command {
public:
    CLI::App *add(CLI::App &app) override
    {
        auto *sub = app.add_subcommand("io", "digital inputs and outputs, encoder supply");
        sub->add_option("--out", outs_,
                        "first set output N (0-3) to LEVEL (0 or 1); may be repeated")
            ->type_name("N=LEVEL");
        sub->footer("Prints the mode and level of the four inputs and the four outputs\n"
                    "(numbered 0 to 3) and the encoder supply of each axis.");
        return sub;
    }
    bool takesJson() const override { return true; }
    void check(const Global &) override
    {
        // All settings are parsed here, before the connection, so a mistake in the last --out
        // stops the command before the first output is switched.
        for (const std::string &o : outs_)
            settings_.push_back(OutputSetting(o));
    }
    int run(Device &device, const Global &g) override
    {
        const auto ports = device.ports();
        // Outputs are written before Ports() reads them, so the printed levels are read after the
        // change. Settings go out in the order given: with "1=0" and then "1=1", output 1 is
        // written twice and the last level stands. If a write fails, the earlier ones stay in
        // effect. Output handles follow the four input handles, so output 2 is ports[6].
        for (const auto &[n, level] : settings_)
            Check(TavoWriteIO(ports[static_cast<std::size_t>(4 + n)], level),
                  "setting output " + std::to_string(n));
        const json p = Ports(device);
        if (g.json)
            PrintJson(p.dump(2));
        else
            Print(p);
        return kDone;
    }

private:
    std::vector<std::string> outs_;
    // Filled by check() and used by run(), so check() has to come first.
    std::vector<std::pair<int, uint32_t>> settings_;
};

} // namespace

std::unique_ptr<Command> MakeIo()
{
    return std::make_unique<IoCommand>();
}

} // namespace tavoctl
