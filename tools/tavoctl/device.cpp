/*
 * Holds one connection to a device and turns the library's result codes into exceptions. Apart
 * from closing, each library call made here passes its result to Check, which throws a Failure
 * that joins the step, the description of the code and advice for the user. A Device is connected
 * once its constructor returns, and its destructor closes the connection. Axis and port handles
 * are not stored but requested again at each call.
 */
#include "device.h"

#include <cstdio>

#include <tavolink.h>

#include "tavo_tools/result_text.h"

namespace tavoctl {

// The message has two lines, what failed and an indented line of advice, so callers can print
// what() as it is.
Failure::Failure(const std::string &what, uint32_t code)
    : std::runtime_error(what + " failed: " + DescribeCode(code) + "\n  " + Advice(code)),
      code_(code)
{
}

std::string DescribeCode(uint32_t code)
{
    return tavo::tools::DescribeResult(code);
}

std::string Advice(uint32_t code)
{
    switch (code) {
    case Tavo_HostNotFound:
        return "Check the spelling of the device's host name or give its address (--device).";
    case Tavo_CantConnect:
    case Tavo_ConnTimeout:
        return "Check that the device is switched on and reachable at that address (port 1050), "
               "or raise --timeout.";
    case Tavo_ConnReset:
    case Tavo_SendError:
    case Tavo_ReceiveError:
        return "The connection broke; check the network and try again (after a reset the device "
               "needs a moment before it listens again).";
    case Tavo_IFVersionInv:
        return "The device's firmware is too old for this library; update the device.";
    case Tavo_AccNotAllowed:
        return "Another client holds the device (master role); close it, or end its connection "
               "from the device.";
    case Tavo_KeyError:
        return "The device does not take this key now, or keys came too fast; look at the LCD "
               "(tavoctl lcd) and try again.";
    case Tavo_InvChannel:
        return "The device has no such axis or channel; see the axes listed by tavoctl info.";
    case Tavo_TimerTrgEn:
    case Tavo_ExtTrgEn:
    case Tavo_SoftRTEn:
        return "Another trigger or a stream is active on the device; stop it first.";
    default:
        return "See the reference documentation of the library for this code.";
    }
}

void Check(uint32_t code, const std::string &what)
{
    if (code != 0)
        throw Failure(what, code);
}

Device::Device(const std::string &host, int32_t timeoutMs) : host_(host)
{
    uint32_t address = 0;
    // The host name is resolved first because TavoOpen takes a numeric address. Each step throws
    // on failure, so a later one never works with a missing address or handle.
    Check(TavoGetHostIP(host.c_str(), &address), "looking up the device '" + host + "'");
    char version[32] = "";
    Check(TavoOpen(address, &handle_, timeoutMs, version, sizeof version),
          "connecting to the device at " + host);
    firmware_ = version;
    // The time-out of TavoOpen bounds only the connection; this one every exchange.
    Check(TavoSetTimeout(handle_, timeoutMs), "setting the time-out");
}

Device::~Device()
{
    // 0 means that there is no open connection to close.
    if (handle_ != 0)
        TavoClose(handle_);
}

std::array<int32_t, 3> Device::axes()
{
    std::array<int32_t, 3> a{};
    uint32_t made = 0;
    Check(TavoGetAxis(handle_, a.data(), a.size(), &made), "getting the axis handles");
    return a;
}

std::array<int32_t, 8> Device::ports()
{
    std::array<int32_t, 8> p{};
    uint32_t inputs = 0, outputs = 0;
    // One array takes both kinds: inputs fill places 0 to 3 and outputs places 4 to 7. The io
    // command counts on this when it adds 4 to an output number.
    Check(TavoGetIO(handle_, p.data(), 4, &inputs, p.data() + 4, 4, &outputs),
          "getting the port handles");
    return p;
}

std::string DottedAddress(uint32_t a)
{
    // The shift binds tighter than &, so each term moves its byte down and then masks it:
    // 0x01020304 gives 1, 2, 3 and 4. The top byte needs no mask.
    return std::to_string(a >> 24) + "." + std::to_string(a >> 16 & 0xFF) + "." +
           std::to_string(a >> 8 & 0xFF) + "." + std::to_string(a & 0xFF);
}

} // namespace tavoctl
