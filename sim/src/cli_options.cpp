/*
 * Turns the command-line arguments of the emulator into one CliOptions value and holds the help
 * text. ParseCommandLine walks the arguments from left to right and hands each value to a helper
 * that checks it and either returns a number or writes straight into the config or the faults. The
 * helpers build on each other: the compound forms are cut up by Split and Indexed, and the pieces
 * end in Number or Real, which enforce the ranges. Bad input leaves through Bad as
 * std::invalid_argument, so a caller gets a complete result or none. Nothing is kept between
 * calls.
 */
#include "cli_options.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <sstream>
#include <stdexcept>

#include "tavosim/net.h"

namespace tavosim {

namespace {

// Never returns, which lets callers go on after a failed check without an else or a dummy return
// value.
[[noreturn]] void Bad(const std::string &option, const std::string &value, const std::string &what)
{
    // An empty value is left out together with its quotes, so a missing value reads "--start:
    // needs a value" while a wrong one reads "--firmware 'x': expected ...".
    const std::string shown = value.empty() ? option : option + " '" + value + "'";
    throw std::invalid_argument("tavosim: " + shown + ": " + what + " (see tavosim --help)");
}

// A whole number from lo to hi: decimal, or hex with 0x; no sign, no spaces.
// `zero` says what 0 means where it means something (shown in the message).
uint64_t Number(const std::string &option, const std::string &text, uint64_t lo, uint64_t hi,
                const char *zero = nullptr)
{
    // Built before the checks because both the test of the first character and the test after the
    // conversion report the same range.
    std::string range =
        "expected a whole number from " + std::to_string(lo) + " to " + std::to_string(hi);
    if (zero != nullptr)
        range += std::string(" (0 = ") + zero + ")";
    // strtoull would skip leading blanks and accept a sign, turning "-1" into the largest 64-bit
    // number. Insisting on a digit first rules out both, and the empty text as well.
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0])))
        Bad(option, text, range);
    char *end = nullptr;
    // strtoull sets errno on overflow but does not clear it on success, so a leftover ERANGE from
    // an earlier call would reject a good number.
    errno = 0;
    // The base is chosen here rather than left to strtoull, whose automatic mode would read "010"
    // as octal 8; here it is ten. A bare "0x" is too short to count as hex, is read as decimal 0
    // and then fails because the x is left over.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const unsigned long long v = std::strtoull(text.c_str(), &end, hex ? 16 : 10);
    // The ERANGE test matters where hi is UINT64_MAX: an overflowing number comes back as exactly
    // that maximum and would pass the range test.
    if (*end != '\0' || errno == ERANGE || v < lo || v > hi)
        Bad(option, text, range);
    return v;
}

// A finite real number from lo to hi.
double Real(const std::string &option, const std::string &text, double lo, double hi,
            const std::string &unit, const char *zero = nullptr)
{
    char *end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // Lets 0 through although it lies below lo, but only for options that give 0 a meaning:
    // --stream-rate starts at 0.1 and still takes 0 for off.
    const bool zeroAllowed = zero != nullptr && v == 0.0;
    // strtod skips leading blanks and also understands "inf" and "nan", so these are refused
    // separately. For an empty text it would return 0 with nothing left over, which looks like a
    // valid zero.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])) || *end != '\0' ||
        !std::isfinite(v) || (!zeroAllowed && !(v >= lo && v <= hi))) {
        std::ostringstream range;
        // With the default six digits the limit 140737488355327 would be shown as 1.40737e+14.
        range << std::setprecision(16) << "expected " << unit << " from " << lo << " to " << hi;
        if (zero != nullptr)
            range << ", or 0 = " << zero;
        Bad(option, text, range.str());
    }
    return v;
}

// Positions are 48-bit signed counts on the wire.
constexpr int64_t kMaxCounts = (int64_t{1} << 47) - 1;

// A position in counts: a whole number within the 48-bit range (also written as 1e6).
int64_t Counts(const std::string &option, const std::string &text)
{
    // Going through double loses nothing: whole numbers up to 2^53 are exact in it and the limit
    // is 2^47 - 1. That also makes the final cast exact.
    const double v = Real(option, text, -static_cast<double>(kMaxCounts),
                          static_cast<double>(kMaxCounts), "a number of counts");
    if (v != std::floor(v))
        Bad(option, text, "expected a whole number of counts");
    return static_cast<int64_t>(v);
}

// Empty pieces are kept, so "a,,b" gives three parts and an empty string gives one empty part. The
// result therefore has at least one element, and callers may read parts[0] without a check.
std::vector<std::string> Split(const std::string &s, char sep)
{
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = s.find(sep, from);
        // On the last piece `at` is npos, so the length is far too large and substr cuts it to
        // what is left.
        parts.push_back(s.substr(from, at - from));
        if (at == std::string::npos)
            return parts;
        from = at + 1;
    }
}

// "N=REST" with N an axis 0..2 or port 0..3, counted from 0 as in the library
// (the device's channel number is N + 1).
std::pair<int, std::string> Indexed(const std::string &option, const std::string &text, int max)
{
    const auto eq = text.find('=');
    if (eq == std::string::npos)
        Bad(option, text, "expected N=VALUE");
    // The upper bound passed here is what makes the result usable as an array index by the callers
    // without another test.
    const int n =
        static_cast<int>(Number(option, text.substr(0, eq), 0, static_cast<uint64_t>(max)));
    return {n, text.substr(eq + 1)};
}

// Example: "0=incr,sine,2,4096" makes axis 0 incremental, moving as a sine with 2 cycles a second
// and an amplitude of 4096 counts. The parts are positional, and those left off at the end keep
// the values already in the config.
void Axis(CliOptions &o, const std::string &text)
{
    auto [axis, rest] = Indexed("--axis", text, 2);
    const auto parts = Split(rest, ',');
    AxisConfig &a = o.config.axes[axis];
    const std::string &type = parts[0];
    if (type == "incr")
        a.interface = AxisInterface::Incremental;
    else if (type == "venor21")
        a.interface = AxisInterface::Venor21;
    else if (type == "venor22")
        a.interface = AxisInterface::Venor22;
    else if (type == "none")
        a.interface = AxisInterface::Absent;
    else
        Bad("--axis", text, "type must be incr, venor21, venor22 or none");
    if (parts.size() > 1) {
        if (parts[1] == "still")
            a.motion.kind = MotionKind::Still;
        else if (parts[1] == "ramp")
            a.motion.kind = MotionKind::Ramp;
        else if (parts[1] == "sine")
            a.motion.kind = MotionKind::Sine;
        else
            Bad("--axis", text, "motion must be still, ramp or sine");
    }
    // Must be read after the motion has been stored, since the same third part is cycles a second
    // for a sine and counts a second otherwise, with different limits. Only a ramp's rate may
    // usefully be negative, so the sine's range starts at 0.
    const bool sine = a.motion.kind == MotionKind::Sine;
    if (parts.size() > 2)
        a.motion.rate = sine ? Real("--axis", parts[2], 0, 10000, "a sine's cycles a second")
                             : Real("--axis", parts[2], -1e9, 1e9, "a ramp's counts a second");
    if (parts.size() > 3)
        a.motion.amplitude =
            Real("--axis", parts[3], 0, static_cast<double>(kMaxCounts), "an amplitude in counts");
    // Checked last, after the axis has been changed; the throw discards the whole options object,
    // so the partial change is not seen.
    if (parts.size() > 4)
        Bad("--axis", text, "at most TYPE,MOTION,RATE,AMPLITUDE");
}

// With a dot, the major part goes to the top byte and the minor to the next: "1.4" becomes
// 0x01000000 | 0x00040000 = 0x01040000. Without a dot the text is the complete word, so "1" means
// 0x00000001 and not version 1.0.
uint32_t InterfaceVersion(const std::string &text)
{
    const auto dot = text.find('.');
    if (dot == std::string::npos)
        return static_cast<uint32_t>(Number("--interface-version", text, 0, 0xFFFFFFFFu));
    const auto major = Number("--interface-version", text.substr(0, dot), 0, 255);
    // Everything after the first dot has to be one number, so "1.4.2" is refused here.
    const auto minor = Number("--interface-version", text.substr(dot + 1), 0, 255);
    return static_cast<uint32_t>(major << 24 | minor << 16);
}

// CODE|all:KIND[=VALUE]
void Fault(CliOptions &o, const std::string &text)
{
    // Example: "1033:delay=50" is cut into target "1033", kind "delay" and value "50". Without an
    // equals sign the value stays empty.
    const auto colon = text.find(':');
    if (colon == std::string::npos)
        Bad("--fault", text, "expected CODE:KIND[=VALUE] or all:KIND[=VALUE]");
    const std::string target = text.substr(0, colon);
    std::string kind = text.substr(colon + 1), value;
    if (const auto eq = kind.find('='); eq != std::string::npos) {
        value = kind.substr(eq + 1);
        kind = kind.substr(0, eq);
    }
    // Binds to the stored entry, not to a copy. An existing `all` entry is reused instead of being
    // emplaced again, so "all:delay=50" followed by "all:stale" sets both.
    CommandFault &f =
        target == "all"
            ? (o.faults.all ? *o.faults.all : o.faults.all.emplace())
            : o.faults.perCommand[static_cast<uint32_t>(Number("--fault", target, 0, 0xFFFFFFFFu))];
    // Kinds that need a number pass the value on even when it is empty, and Number then refuses
    // it. Only error has a default for an empty value.
    if (kind == "delay")
        f.delay = std::chrono::milliseconds(Number("--fault", value, 0, 600000));
    else if (kind == "drop")
        f.drop = true;
    else if (kind == "stale")
        f.stale = true;
    else if (kind == "chunk")
        f.chunk = Number("--fault", value, 1, 1600);
    else if (kind == "error")
        f.errorCode = static_cast<uint32_t>(
            value.empty() ? 0xC0000000u : Number("--fault", value, 0, 0xFFFFFFFFu));
    else if (kind == "length")
        f.badLength = static_cast<uint32_t>(Number("--fault", value, 0, 0xFFFFFFFFu));
    else
        Bad("--fault", text,
            "kind must be delay=MS, drop, stale, chunk=N, error[=CODE] or length=N");
}

} // namespace

// The program's own name must not be in `args`, because the loop starts at element 0 and refuses
// text it does not know. For single settings the last occurrence wins. Help and version only set
// flags, so a bad option after them still throws.
CliOptions ParseCommandLine(const std::vector<std::string> &args)
{
    CliOptions o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string opt = args[i], value;
        // Only long options can carry their value inline; "-a=X" stays whole and ends as an
        // unknown option.
        const bool hasInline = opt.rfind("--", 0) == 0 && opt.find('=') != std::string::npos;
        if (hasInline) {
            // The value has to be taken before `opt` is shortened. Cutting at the first equals
            // sign leaves "0=incr" intact in "--axis=0=incr".
            value = opt.substr(opt.find('=') + 1);
            opt = opt.substr(0, opt.find('='));
        }
        // Fetches the option's value, inline or from the next argument. The second case advances
        // the loop index, so a branch must call it just once; a second call would swallow the
        // following option.
        auto arg = [&]() -> const std::string & {
            if (hasInline)
                return value;
            if (i + 1 >= args.size())
                Bad(opt, "", "needs a value");
            return args[++i];
        };
        if (opt == "-h" || opt == "--help")
            o.help = true;
        else if (opt == "--version")
            o.version = true;
        else if (opt == "-v" || opt == "--verbose")
            o.verbose = true;
        else if (opt == "-a" || opt == "--address") {
            o.address = arg();
            try {
                // Called only for its exception; the number is dropped and the address is kept as
                // text. The handler replaces the message with one that names the option.
                ParseIPv4(o.address);
            } catch (const std::invalid_argument &) {
                Bad(opt, o.address, "expected a dotted IPv4 address such as 127.0.0.1");
            }
        } else if (opt == "--axis")
            Axis(o, arg());
        else if (opt == "--start") {
            // For "--start 1=-500" Indexed yields axis 1 and the rest "-500". Negative numbers
            // work here because Counts goes through Real, which accepts a sign.
            auto [axis, rest] = Indexed(opt, arg(), 2);
            o.config.axes[axis].start = Counts(opt, rest);
        } else if (opt == "--ref-marks") {
            auto [axis, rest] = Indexed(opt, arg(), 2);
            const auto parts = Split(rest, ',');
            if (parts.size() != 2)
                Bad(opt, rest, "expected M1,M2 in counts");
            o.config.axes[axis].refMark1 = Counts(opt, parts[0]);
            o.config.axes[axis].refMark2 = Counts(opt, parts[1]);
        } else if (opt == "--firmware")
            o.config.firmware = static_cast<uint32_t>(Number(opt, arg(), 0, 0xFFFFFFFFu));
        else if (opt == "--interface-version")
            o.config.interfaceVersion = InterfaceVersion(arg());
        else if (opt == "--timer-period")
            o.config.timerTriggerPeriod = static_cast<uint32_t>(Number(opt, arg(), 10, 10000000));
        else if (opt == "--stream-rate")
            o.faults.streamRate = Real(opt, arg(), 0.1, 1e6, "datagrams a second", "off");
        else if (opt == "--reset-delay")
            o.config.resetDelay = std::chrono::milliseconds(Number(opt, arg(), 0, 600000));
        else if (opt == "--key-interval")
            o.config.minKeyInterval =
                std::chrono::milliseconds(Number(opt, arg(), 0, 60000, "off"));
        else if (opt == "--max-clients")
            o.config.maxClients = Number(opt, arg(), 1, 1000);
        else if (opt == "--input") {
            auto [port, level] = Indexed(opt, arg(), 3);
            // Entries are appended in the order given, so naming a port twice leaves two entries,
            // not one.
            o.inputs.emplace_back(port, Number(opt, level, 0, 1) == 1);
        } else if (opt == "--fault")
            Fault(o, arg());
        else if (opt == "--rst-after")
            o.faults.rstAfter = Number(opt, arg(), 0, UINT64_MAX, "never");
        else if (opt == "--fin-after")
            o.faults.finAfter = Number(opt, arg(), 0, UINT64_MAX, "never");
        else if (opt == "--stream-drop")
            o.faults.dropEvery = static_cast<uint32_t>(Number(opt, arg(), 0, 0xFFFFFFFFu, "never"));
        else if (opt == "--stream-dup")
            o.faults.duplicateEvery =
                static_cast<uint32_t>(Number(opt, arg(), 0, 0xFFFFFFFFu, "never"));
        else if (opt == "--stream-size") {
            // "10:20" means every 10th datagram with 20 bytes. With "10" alone the size already in
            // the faults stays in force.
            const auto parts = Split(arg(), ':');
            if (parts.size() > 2)
                Bad(opt, parts[0], "expected N or N:SIZE");
            o.faults.wrongSizeEvery =
                static_cast<uint32_t>(Number(opt, parts[0], 0, 0xFFFFFFFFu, "never"));
            if (parts.size() > 1)
                o.faults.wrongSize = Number(opt, parts[1], 0, 1472);
        } else if (opt == "--stream-sender") {
            const std::string v = arg();
            const auto colon = v.find(':');
            // Without a colon the length is npos and substr returns the whole text, so one
            // expression serves both N and N:ADDR.
            o.faults.wrongSenderEvery =
                static_cast<uint32_t>(Number(opt, v.substr(0, colon), 0, 0xFFFFFFFFu, "never"));
            if (colon != std::string::npos) {
                o.faults.wrongSenderAddress = v.substr(colon + 1);
                try {
                    ParseIPv4(o.faults.wrongSenderAddress);
                } catch (const std::invalid_argument &) {
                    Bad(opt, v, "expected N or N:ADDR with a dotted IPv4 address");
                }
            }
        } else {
            // Stray words without dashes also end here. An inline value has been cut off by now,
            // so the message shows only the option's name.
            Bad(opt, "", "unknown option");
        }
    }
    return o;
}

// The ranges and defaults in this text are typed by hand and not taken from the parser. A changed
// limit, such as the 10 to 10000000 of --timer-period, has to be changed in both places.
std::string UsageText()
{
    // A raw string: line breaks and indentation are printed as they stand, and a closing
    // parenthesis directly followed by a double quote would end the text early.
    return R"(Usage: tavosim [options]
Emulates a networked measuring display device on <address>:1050 (TCP) and
streams its samples over UDP. Stop it with Ctrl-C (SIGINT) or SIGTERM.
Axes (N) and inputs (P) count from 0 as in the library: the device's channel
number is N + 1. Whole numbers are decimal or 0x hex; a value out of its
range ends tavosim with status 2.

Device:
  -a, --address A           listen on A:1050 (default 127.0.0.1)
  --axis N=TYPE[,MOTION[,RATE[,AMPLITUDE]]]
                            axis N (0-2): TYPE incr, venor21, venor22 or none;
                            MOTION still, ramp (RATE counts/s, -1e9 to 1e9,
                            default 1024) or sine (RATE cycles/s, 0 to 10000;
                            AMPLITUDE counts, 0 to 2^47-1); 4096 counts = 1 unit
  --start N=COUNTS          position of axis N at power-on, -(2^47-1) to 2^47-1
  --ref-marks N=M1,M2       reference marks of axis N, in counts (same range)
  --firmware N              firmware number, 0 to 4294967295 (default 12345)
  --interface-version V     command interface version, 1.4 (each part 0-255) or
                            a 32-bit word such as 0x01040000 (default 1.4)
  --timer-period US         timer trigger period at power-on, 10 to 10000000
                            microseconds (default 10000)
  --reset-delay MS          time until the device listens again after a reset,
                            0 to 600000 (default 500, 0 = at once)
  --key-interval MS         keys closer than this get Status 1, 0 to 60000
                            (default 20, 0 = off)
  --max-clients N           connections served at once, 1 to 1000 (default 8);
                            more are closed at once
  --input P=LEVEL           level 0 or 1 of input P (0-3) at start

Faults (CODE is a command code 0 to 4294967295, or "all"):
  --fault CODE:delay=MS     answer late, 0 to 600000 ms
  --fault CODE:drop         do not answer
  --fault CODE:stale        send a copy with counter - 1 first
  --fault CODE:chunk=N      send the answer in pieces of N bytes, 1 to 1600
  --fault CODE:error[=C]    answer with the error frame C (32 bits, default 0xC0000000)
  --fault CODE:length=N     put N (32 bits) into the Length field of the answer
  --rst-after N             reset (RST) each connection after N answered commands
  --fin-after N             close (FIN) each connection after N answered commands
                            (N up to 2^64-1, 0 = never)
  --stream-rate HZ          stream HZ datagrams a second whatever the triggers say,
                            0.1 to 1000000 (0 = off, the default)
  --stream-drop N           drop every N-th datagram
  --stream-dup N            send every N-th datagram twice
  --stream-size N[:SIZE]    send every N-th datagram with SIZE bytes, 0 to 1472
                            (default 49)
  --stream-sender N[:ADDR]  send every N-th datagram from ADDR (default: another 127.x.y.z)
                            (N of the --stream options up to 4294967295, 0 = never)

Output:
  -v, --verbose             log every frame
  -h, --help                this text
  --version                 the version of tavosim

While it runs, standard input takes the commands
  input P LEVEL             set input P (0-3) to LEVEL 0 or 1
  error N MASK              set the error mask (0-15) of axis N (0-2): bit 0 supply,
                            1 lost trigger, 2 signal, 3 Venor message
  quit                      stop
)";
}

} // namespace tavosim
