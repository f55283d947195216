// The connection to one device and the reporting of library failures.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace tavoctl {

// A library call that did not succeed: what tavoctl was doing and the code.
class Failure : public std::runtime_error {
public:
    Failure(const std::string &what, uint32_t code);
    uint32_t code() const { return code_; }

private:
    uint32_t code_;
};

// "Tavo_CantConnect (0xa0000004): <the library's message>", or the device's
// plain status number for a code the library does not know.
std::string DescribeCode(uint32_t code);
// What the user can do about a failure with this code.
std::string Advice(uint32_t code);
// Throws Failure(what, code) unless code is 0.
void Check(uint32_t code, const std::string &what);

// An open connection, closed when the object goes.
class Device {
public:
    Device(const std::string &host, int32_t timeoutMs);
    ~Device();
    Device(const Device &) = delete;
    Device &operator=(const Device &) = delete;

    int32_t handle() const { return handle_; }
    const std::string &host() const { return host_; }
    const std::string &firmware() const { return firmware_; }
    std::array<int32_t, 3> axes();
    // Input port handles 0-3, then output port handles 0-3.
    std::array<int32_t, 8> ports();

private:
    std::string host_;
    std::string firmware_;
    int32_t handle_ = 0;
};

// "a.b.c.d" of an address with the first octet in the top byte.
std::string DottedAddress(uint32_t address);

} // namespace tavoctl
