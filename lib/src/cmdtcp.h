// Marshalling of command frames and the TCP transport that exchanges them.
#pragma once

#include "connection_record.h"

#include <cstdint>

inline constexpr int32_t Tavo_HeaderSize = 12;
inline constexpr int32_t Tavo_FrameSize = 1600;
inline constexpr int32_t Tavo_MaxPayload = Tavo_FrameSize - Tavo_HeaderSize;

// Reply codes of the device.
inline constexpr uint32_t Tavo_ReplyBit = 0x80000000u;
inline constexpr uint32_t Tavo_DeviceNotSupported = 0xC0000000u;
inline constexpr uint32_t Tavo_DeviceRefused = 0xC0000001u;

// The 12 bytes that start every frame in both directions, each field a
// little-endian u32: the command code (in a reply the code with bit 31 set,
// or the device's error code), the frame's total length with the header,
// and the counter that pairs a reply with its request.
struct FrameHeader {
    uint32_t Code;
    uint32_t Length;
    uint32_t Counter;
};
static_assert(sizeof(FrameHeader) == Tavo_HeaderSize);

// One command exchange: the request frame as built and the reply as received.
struct CommandBuffer {
    int32_t CommandIndex;
    int32_t RequestLength;  // bytes of Request in use, header included
    int32_t ResponseLength; // bytes of the matching reply, header included
    uint8_t Request[Tavo_FrameSize];
    uint8_t Response[Tavo_FrameSize];
};

// Little-endian field access.
void SetU16(uint8_t *p, uint32_t value);
void SetU24(uint8_t *p, uint32_t value);
void SetU32(uint8_t *p, uint32_t value);
void SetPOS(uint8_t *p, int64_t value);
uint32_t GetU16(const uint8_t *p);
uint32_t GetU24(const uint8_t *p);
uint32_t GetU32(const uint8_t *p);
int64_t GetPOS(const uint8_t *p);
// The header at the start of a frame.
FrameHeader GetFrameHeader(const uint8_t *frame);

const CommandInterface *Tavo_GetTCPCommandInterface();

uint32_t TCP_InitializeCommand(int32_t commandIndex, CommandBuffer **buffer);
uint32_t TCP_FreeCommand(CommandBuffer *buffer);
uint32_t TCP_SetParameter(CommandBuffer *buffer, int32_t index, const void *value, int32_t length);
uint32_t TCP_GetParameter(CommandBuffer *buffer, int32_t index, void *destination, int32_t length,
                          int32_t extraOffset);
uint32_t TCP_ExecuteCommand(TcpLink *link, int32_t counter, CommandBuffer *buffer,
                            int32_t *payloadLength);
uint32_t TCP_ExecuteCommand_1(TcpLink *link, int32_t counter, CommandBuffer *buffer,
                              int32_t *payloadLength);
void SetStatus(TcpLink *link, uint32_t result);
// Sets the connection's time-out on its socket and in the link, where the
// exchanges read it; 1 if the socket refuses it.
uint32_t TCP_SetTimeout(TcpLink *link, int32_t timeoutMs);

static_assert(sizeof(TcpLink::Kept) == Tavo_FrameSize);
