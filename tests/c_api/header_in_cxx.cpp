// The public header in a C++ translation unit: it compiles there, and the
// layouts and signatures that programs bind to stay as they are.
#include "tavolink.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

// Codes are unsigned 32-bit values, also those above INT_MAX.
static_assert(std::is_same_v<decltype(Tavo_InvChannel), uint32_t>);
static_assert(std::is_same_v<decltype(Tavo_InvCmpTable), uint32_t>);
static_assert(Tavo_InvalidHandle == 0xa000000au);

// ConnectionEntry has natural C alignment: no packing.
static_assert(sizeof(ConnectionEntry) == 20);
static_assert(offsetof(ConnectionEntry, id) == 0);
static_assert(offsetof(ConnectionEntry, localIP) == 4);
static_assert(offsetof(ConnectionEntry, localPort) == 8);
static_assert(offsetof(ConnectionEntry, remoteIP) == 12);
static_assert(offsetof(ConnectionEntry, remotePort) == 16);

// The callback's user value is as wide as a pointer.
static_assert(std::is_same_v<TavoDataCallback, void (*)(int32_t, int32_t, void *)>);
static_assert(std::is_same_v<decltype(&TavoSetDataCallback),
                             uint32_t (*)(int32_t, void *, uint32_t, int32_t, TavoDataCallback)>);

// The functions that the front panel and the reset tool bind to.
static_assert(std::is_same_v<decltype(&TavoGetErrorInfo),
                             uint32_t (*)(uint32_t, char *, int32_t, char *, int32_t)>);
static_assert(std::is_same_v<decltype(&TavoGetHostIP), uint32_t (*)(const char *, uint32_t *)>);
static_assert(std::is_same_v<decltype(&TavoOpen),
                             uint32_t (*)(uint32_t, int32_t *, int32_t, char *, int32_t)>);
static_assert(std::is_same_v<decltype(&TavoOpenNoIFCheck), decltype(&TavoOpen)>);
static_assert(std::is_same_v<decltype(&TavoClose), uint32_t (*)(int32_t)>);
static_assert(std::is_same_v<decltype(&TavoReset), uint32_t (*)(int32_t)>);
static_assert(std::is_same_v<decltype(&TavoSetKey), uint32_t (*)(int32_t, int32_t)>);
static_assert(std::is_same_v<decltype(&TavoGet_LCD_Data),
                             uint32_t (*)(int32_t, uint8_t *, uint32_t, int32_t *)>);
static_assert(std::is_same_v<decltype(&TavoIncrPosToDouble), uint32_t (*)(int64_t, double *)>);
