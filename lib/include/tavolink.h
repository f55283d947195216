/**
 * @file tavolink.h
 * C interface of the tavolink client library.
 *
 * The library talks to measuring display devices over TCP (commands) and
 * UDP (soft-realtime sample stream). Every function returns a result code:
 * 0 is success, any other value is one of the Tavo_ codes below or, where
 * a function passes the device's own refusal through, the small positive
 * status number the device sent. Results come back through pointer
 * arguments into caller-owned memory; the library never hands out memory
 * of its own and keeps no caller pointer except the data callback and its
 * user value.
 *
 * Handles are signed 32-bit numbers 1..8192; 0 is never valid. A connection
 * handle comes from TavoOpen; axis handles (TavoGetAxis) and port handles
 * (TavoGetIO) are children of it and become invalid when it is closed.
 * Axes and ports are numbered from 0.
 *
 * Positions are signed 48-bit counts on the wire, delivered sign-extended
 * in 64-bit integers; a count is 1/4096 of the device unit.
 * IPv4 addresses are 32-bit numbers with the first octet of the dotted form
 * in the most significant byte.
 *
 * Transport errors: every function that exchanges a command with the
 * device can also end with Tavo_SendError or Tavo_ReceiveError (the socket
 * failed), Tavo_ConnTimeout (no reply within the connection's time-out,
 * TavoSetTimeout) or Tavo_ConnReset (the device closed or reset the
 * connection); TavoGetConnectionStatus then tells the state of the link.
 * A refusal of the device is the device's own error frame or status, passed
 * on as the function's documentation says. The function documentation below
 * says "a transport error or a refusal of the device" for both.
 *
 * Plain C99; usable from C++.
 */
#ifndef TAVOLINK_H
#define TAVOLINK_H

#include <stdint.h>

/* ---- export macro ------------------------------------------------------ */

#if defined(_WIN32)
#  if defined(TAVOLINK_STATIC)
#    define TAVO_API
#  elif defined(TAVOLINK_BUILD)
#    define TAVO_API __declspec(dllexport)
#  else
#    define TAVO_API __declspec(dllimport)
#  endif
#elif defined(__GNUC__) || defined(__clang__)
#  define TAVO_API __attribute__((visibility("default")))
#else
#  define TAVO_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- result codes ------------------------------------------------------ */
/* Macros rather than an enum: codes above INT_MAX are no valid C enum values.
 * The top nibble groups them: 0x6 refused or out of range, 0x8 trigger
 * state, 0x9 network settings and connection administration on the device,
 * 0xa the library and the transport, 0xb front-panel functions. */

/** @defgroup tavo_codes Result codes
 *  What every function returns besides 0; TavoGetErrorInfo gives each
 *  code's name and message.
 *  @{ */

/** "invalid channel" */
#define Tavo_InvChannel           ((uint32_t)0x60000002u)
/** "not initialised" */
#define Tavo_NotInitialized       ((uint32_t)0x60000003u)
/** "access not allowed(e.g. Soft Realtime Mode enabled, Venor master already in use, ...)" */
#define Tavo_AccNotAllowed        ((uint32_t)0x60000004u)
/** "function not supported" */
#define Tavo_FuncNotSupp          ((uint32_t)0x6000000au)
/** "parameter not valid" */
#define Tavo_ParamInvalid         ((uint32_t)0x6000000cu)
/** "Timer Trigger is enabled" */
#define Tavo_TimerTrgEn           ((uint32_t)0x80000003u)
/** "External Trigger is enabled" */
#define Tavo_ExtTrgEn             ((uint32_t)0x80000004u)
/** "no custom network parameter available" */
#define Tavo_NoCustNetwork        ((uint32_t)0x90000004u)
/** "hostname is to long/short" */
#define Tavo_HostnameTooLong      ((uint32_t)0x90000008u)
/** "hostname invalid" */
#define Tavo_HostnameInvalid      ((uint32_t)0x90000009u)
/** "can not save hostname" */
#define Tavo_CantSaveHostn        ((uint32_t)0x9000000au)
/** "can not read hostname" */
#define Tavo_CantRdHostname       ((uint32_t)0x9000000cu)
/** "destination IP for Soft Realtime Mode unreachable" */
#define Tavo_DestIPUnreach        ((uint32_t)0x90000042u)
/** "Soft Realtime Mode already enabled" */
#define Tavo_SoftRTEn             ((uint32_t)0x90000044u)
/** "can not terminate connection" */
#define Tavo_CantTermConn         ((uint32_t)0x90000051u)
/** "can not terminate myself" */
#define Tavo_CantTermSelf         ((uint32_t)0x90000052u)
/** "use of broadcast address is not allowed" */
#define Tavo_BroadcastInv         ((uint32_t)0x90000062u)
/** "invalid port number" */
#define Tavo_PortNoInv            ((uint32_t)0x90000063u)
/** "WSAStartup() call failed on WIN32" */
#define Tavo_CantInitWinSock      ((uint32_t)0xa0000001u)
/** "gethostbyname() could not resolve hostname" */
#define Tavo_HostNotFound         ((uint32_t)0xa0000002u)
/** "the socket could not be created" */
#define Tavo_CantOpenSocket       ((uint32_t)0xa0000003u)
/** "could not connect the socket to the device" */
#define Tavo_CantConnect          ((uint32_t)0xa0000004u)
/** "Error ocurred while sending data to the device" */
#define Tavo_SendError            ((uint32_t)0xa0000005u)
/** "Error ocurred while receiving data from the device" */
#define Tavo_ReceiveError         ((uint32_t)0xa0000006u)
/** "Required memory could not be allocated" */
#define Tavo_OutOfMemory          ((uint32_t)0xa0000007u)
/** "The parameter is invalid for this command" */
#define Tavo_IllegalParameter     ((uint32_t)0xa0000008u)
/** "The command response of the device is invalid" */
#define Tavo_InvalidResponse      ((uint32_t)0xa0000009u)
/** "The handle passed to any Tavo* function is invalid" */
#define Tavo_InvalidHandle        ((uint32_t)0xa000000au)
/** "The connection was reset by the peer" */
#define Tavo_ConnReset            ((uint32_t)0xa000000bu)
/** "The network request has timed out" */
#define Tavo_ConnTimeout          ((uint32_t)0xa000000cu)
/** "The destination memory size is too small" */
#define Tavo_BufferTooSmall       ((uint32_t)0xa000000du)
/** "Cannot start the soft realtime thread" */
#define Tavo_CantStartThread      ((uint32_t)0xa000000eu)
/** "FIFO element size mismatch" */
#define Tavo_ElementSizeInv       ((uint32_t)0xa000000fu)
/** "The FIFO is empty, cannot retrieve element" */
#define Tavo_FIFOEmpty            ((uint32_t)0xa0000010u)
/** "The data field requested is not available for the current connection" */
#define Tavo_FieldNotAvail        ((uint32_t)0xa0000011u)
/** "Invalid interface version" */
#define Tavo_IFVersionInv         ((uint32_t)0xa0000012u)
/** "The FIFO had an overflow, some data packets are lost" */
#define Tavo_FIFOOverflow         ((uint32_t)0xa0000013u)
/** "The I/O port has the wrong direction for this operation" */
#define Tavo_PortDirInv           ((uint32_t)0xa0000014u)
/** "can not preset the counter" */
#define Tavo_CantPreset           ((uint32_t)0xb0000001u)
/** "can not lock keypad" */
#define Tavo_CantLockKeypad       ((uint32_t)0xb0000002u)
/** "can not release keypad" */
#define Tavo_CantReleaseKeypad    ((uint32_t)0xb0000003u)
/** "can not start series of measurement or SPC" */
#define Tavo_CantStartMeasurement ((uint32_t)0xb0000004u)
/** "can not stopp series of measurement or SPC" */
#define Tavo_CantStoppMeasurement ((uint32_t)0xb0000005u)
/** "can not change Reference status" */
#define Tavo_CantChangeREFstatus  ((uint32_t)0xb0000006u)
/** "not allowed key or key commands too fast" */
#define Tavo_KeyError             ((uint32_t)0xb0000007u)
/** "no error message available" */
#define Tavo_NoErrorMessage       ((uint32_t)0xb0000008u)
/** "can not change to requested mode" */
#define Tavo_CantChangeMod        ((uint32_t)0xb0000009u)
/** "Temp. compensation is enabled" */
#define Tavo_TmpCmpEn             ((uint32_t)0xb000000au)
/** "no data available" */
#define Tavo_NoData               ((uint32_t)0xb000000bu)
/** "invalid parameter list" */
#define Tavo_InvParamList         ((uint32_t)0xb000000cu)
/** "invalid compensation table" */
#define Tavo_InvCmpTable          ((uint32_t)0xb000000du)

/** @} */

/* ---- records and callback ---------------------------------------------- */

/** One TCP connection that the device has open (TavoConnectionInfo).
 *  @ingroup tavo_device
 */
typedef struct ConnectionEntry {
    uint32_t id;         /**< the device's identifier of the connection */
    uint32_t localIP;    /**< the device's end */
    uint16_t localPort;  /**< the device's port */
    uint32_t remoteIP;   /**< the client's end */
    uint16_t remotePort; /**< the client's port */
} ConnectionEntry;

/** Data callback of soft-realtime mode, called on the library's receiver
 *  thread with no library lock held: (connection handle, number of entries
 *  in the FIFO, the user value given to TavoSetDataCallback). It must not
 *  switch the mode of its own connection nor close it.
 *  @ingroup tavo_stream
 */
typedef void (*TavoDataCallback)(int32_t handle, int32_t entries, void *CallbackContext);

/* ---- functions, by family ---------------------------------------------- */
/* The Windows export ordinals of the functions are in tavolink.def. */

/* ==== Library and connections =============================================== */

/** @defgroup tavo_conn Library and connections
 *  Result-code texts, host name lookup, opening and closing connections,
 *  time-outs, the connection's mode and its axis and port handles, and the
 *  library's identification. */

/** Name and message of a result code; either buffer may be null. A text is
 *  cut to size - 1 characters and terminated; a size of 0 or less leaves that
 *  buffer untouched. Tavo_IllegalParameter for 0 and unknown codes.
 *
 *  @param code          the result code to look up
 *  @param[out] name     receives the code's name, such as "Tavo_CantConnect"; may be null
 *  @param nameSize      size of name in bytes
 *  @param[out] message  receives the code's message; may be null
 *  @param messageSize   size of message in bytes
 *  @return 0 on success, else Tavo_IllegalParameter.
 *  @ingroup tavo_conn
 */
TAVO_API uint32_t TavoGetErrorInfo(uint32_t code, char *name, int32_t nameSize, char *message,
                                   int32_t messageSize);

/** Resolves a host name or dotted IPv4 address to an address in host order.
 *  Tavo_HostNotFound; Tavo_CantInitWinSock on Windows.
 *
 *  @param host          host name or dotted IPv4 address
 *  @param[out] address  receives the address, first octet in the top byte
 *  @return 0 on success, else Tavo_HostNotFound or Tavo_CantInitWinSock.
 *  @ingroup tavo_conn
 */
TAVO_API uint32_t TavoGetHostIP(const char *host, uint32_t *address);

/** Connects to the device at address (port 1050) and checks its command
 *  interface version (1.4 or later). timeoutMs bounds the connection attempt
 *  (0 = 3000, at least 100). If version is non-null and versionSize is not 0
 *  the firmware version text is written there first. *handle is 0 on every
 *  failure. Tavo_CantOpenSocket, Tavo_CantConnect, Tavo_OutOfMemory,
 *  Tavo_IFVersionInv.
 *
 *  @param address       IPv4 address of the device (first octet in the top byte)
 *  @param[out] handle   receives the connection handle, 0 on failure
 *  @param timeoutMs     time-out of the connection attempt in ms (0 = 3000, at least 100)
 *  @param[out] version  receives the firmware version text; may be null
 *  @param versionSize   size of version in bytes (0: no text)
 *  @return 0 on success, else Tavo_CantOpenSocket, Tavo_CantConnect, Tavo_OutOfMemory,
 *          Tavo_IFVersionInv, Tavo_CantInitWinSock on Windows, or the error of reading the firmware
 *          version text (a transport error or a refusal of the device).
 *  @ingroup tavo_conn
 */
TAVO_API uint32_t TavoOpen(uint32_t address, int32_t *handle, int32_t timeoutMs, char *version,
                           int32_t versionSize);

/** Closes a connection and frees it with its axis and port handles, also when
 *  the device does not acknowledge (then that error is returned).
 *  Tavo_InvalidHandle.
 *
 *  @param handle  connection handle from TavoOpen
 *  @return 0 on success, else Tavo_InvalidHandle, a transport error or a refusal of the device.
 *  @ingroup tavo_conn
 */
TAVO_API uint32_t TavoClose(int32_t handle);

/** Sets the send and receive time-out of the connection (at least 100 ms).
 *  Tavo_IllegalParameter when the platform refuses.
 *
 *  @param handle     connection handle from TavoOpen
 *  @param timeoutMs  send and receive time-out in ms, at least 100
 *  @return 0 on success, else Tavo_IllegalParameter or Tavo_InvalidHandle.
 *  @ingroup tavo_conn
 */
TAVO_API uint32_t TavoSetTimeout(int32_t handle, int32_t timeoutMs);

/** Sends length bytes (at most 1588) that the device echoes into echo;
 *  *echoed receives the number of bytes echoed. Tavo_IllegalParameter.
 *
 *  @param handle       connection handle from TavoOpen
 *  @param testData     the bytes to send
 *  @param[out] echo    receives the bytes the device echoes, at most length
 *                      bytes of them
 *  @param length       number of bytes to send, at most 1588
 *  @param[out] echoed  receives the number of bytes the device echoed, which
 *                      may be more than were stored in echo
 *  @return 0 on success, else Tavo_IllegalParameter, Tavo_InvalidHandle, a transport error or a
 *          refusal of the device.
 *  @ingroup tavo_conn
 */
TAVO_API uint32_t TavoTestConnection(int32_t handle, const uint8_t *testData, uint8_t *echo,
                                     int32_t length, int32_t *echoed);

/** Link status of the connection: 0 working, 1 closed by TavoReset, 2 last
 *  exchange timed out, 3 reset by the device, 4 other transport error.
 *
 *  @param handle       connection handle from TavoOpen
 *  @param[out] status  receives the link status 0..4
 *  @return 0 on success, else Tavo_InvalidHandle.
 *  @ingroup tavo_conn
 */
TAVO_API uint32_t TavoGetConnectionStatus(int32_t handle, int32_t *status);

/** Makes min(length, 3) axis handles of the connection into axes; *made
 *  receives their number. Tavo_OutOfMemory when the table is full.
 *
 *  @param handle     connection handle from TavoOpen
 *  @param[out] axes  receives the axis handles
 *  @param length     number of elements of axes
 *  @param[out] made  receives the number of handles made
 *  @return 0 on success, else Tavo_OutOfMemory or Tavo_InvalidHandle.
 *  @ingroup tavo_conn
 */
TAVO_API uint32_t TavoGetAxis(int32_t handle, int32_t *axes, uint32_t length, uint32_t *made);

/** Makes up to 4 input and up to 4 output port handles of the connection.
 *  Tavo_OutOfMemory when the table is full.
 *
 *  @param handle            connection handle from TavoOpen
 *  @param[out] inputs       receives the input port handles
 *  @param inputLength       number of elements of inputs
 *  @param[out] inputsMade   receives the number of input handles made
 *  @param[out] outputs      receives the output port handles
 *  @param outputLength      number of elements of outputs
 *  @param[out] outputsMade  receives the number of output handles made
 *  @return 0 on success, else Tavo_OutOfMemory or Tavo_InvalidHandle.
 *  @ingroup tavo_conn
 */
TAVO_API uint32_t TavoGetIO(int32_t handle, int32_t *inputs, uint32_t inputLength,
                            uint32_t *inputsMade, int32_t *outputs, uint32_t outputLength,
                            uint32_t *outputsMade);

/** Switches between normal mode (0) and soft-realtime mode (1).
 *  Tavo_ParamInvalid, Tavo_AccNotAllowed, Tavo_OutOfMemory,
 *  Tavo_CantOpenSocket, Tavo_CantStartThread, the mapped codes of the stream
 *  destination (Tavo_DestIPUnreach, Tavo_BroadcastInv, Tavo_PortNoInv,
 *  Tavo_SoftRTEn, Tavo_InvalidResponse).
 *
 *  @param handle  connection handle from TavoOpen
 *  @param mode    0 normal mode, 1 soft-realtime mode
 *  @return 0 on success, else Tavo_ParamInvalid, Tavo_AccNotAllowed, Tavo_OutOfMemory,
 *          Tavo_CantOpenSocket, Tavo_CantStartThread, Tavo_DestIPUnreach, Tavo_BroadcastInv,
 *          Tavo_PortNoInv, Tavo_SoftRTEn, Tavo_InvalidResponse, Tavo_InvalidHandle, a transport
 *          error or a refusal of the device.
 *  @ingroup tavo_conn
 */
TAVO_API uint32_t TavoSelectMode(int32_t handle, uint32_t mode);

/** Writes the library's identification text "58216930" and zero-fills the
 *  buffer up to size. Tavo_BufferTooSmall for a size of 8 or less.
 *
 *  @param[out] buffer  receives the identification text
 *  @param size         size of buffer in bytes, more than 8
 *  @return 0 on success, else Tavo_BufferTooSmall, or Tavo_IllegalParameter for a null buffer.
 *  @ingroup tavo_conn
 */
TAVO_API uint32_t TavoGetDriverID(char *buffer, uint32_t size);

/** Writes the library's version number, 1.
 *
 *  @param[out] version  receives the library's version number
 *  @return 0 on success, else Tavo_IllegalParameter for a null pointer.
 *  @ingroup tavo_conn
 */
TAVO_API uint32_t TavoGetDriverVersion(int32_t *version);

/** TavoOpen without the check of the command interface version.
 *
 *  @param address       IPv4 address of the device (first octet in the top byte)
 *  @param[out] handle   receives the connection handle, 0 on failure
 *  @param timeoutMs     time-out of the connection attempt in ms (0 = 3000, at least 100)
 *  @param[out] version  receives the firmware version text; may be null
 *  @param versionSize   size of version in bytes (0: no text)
 *  @return 0 on success, else the results of TavoOpen other than Tavo_IFVersionInv.
 *  @ingroup tavo_conn
 */
TAVO_API uint32_t TavoOpenNoIFCheck(uint32_t address, int32_t *handle, int32_t timeoutMs,
                                    char *version, int32_t versionSize);

/* ==== Device information and administration ================================= */

/** @defgroup tavo_device Device information and administration
 *  Versions, serial and ident numbers, MAC address, network settings, host
 *  name, the device's connections, restart and identification. */

/** Stores the device's network settings (dhcp 0 fixed address, 1 DHCP) and
 *  its DHCP time-out (low 8 bits, 0 sends 1). Tavo_ParamInvalid.
 *
 *  @param handle       connection handle from TavoOpen
 *  @param ip           fixed IPv4 address
 *  @param netmask      netmask
 *  @param gateway      gateway address
 *  @param dhcp         0 fixed address, 1 DHCP
 *  @param dhcpTimeout  DHCP time-out (low 8 bits)
 *  @return 0 on success, else Tavo_ParamInvalid, Tavo_InvalidHandle, a transport error or a refusal
 *          of the device.
 *  @ingroup tavo_device
 */
TAVO_API uint32_t TavoSetNetwork(int32_t handle, uint32_t ip, uint32_t netmask, uint32_t gateway,
                                 uint32_t dhcp, uint32_t dhcpTimeout);

/** Reads the device's stored network settings; *dhcp is 0 or 1.
 *  Tavo_NoCustNetwork when the device holds none.
 *
 *  @param handle        connection handle from TavoOpen
 *  @param[out] ip       receives the stored IPv4 address
 *  @param[out] netmask  receives the netmask
 *  @param[out] gateway  receives the gateway address
 *  @param[out] dhcp     receives 0 (fixed address) or 1 (DHCP)
 *  @return 0 on success, else Tavo_NoCustNetwork, Tavo_InvalidHandle, a transport error or a
 *          refusal of the device.
 *  @ingroup tavo_device
 */
TAVO_API uint32_t TavoGetNetwork(int32_t handle, uint32_t *ip, uint32_t *netmask, uint32_t *gateway,
                                 int32_t *dhcp);

/** Sets the device's host name (at most 9 bytes reach the device); a null or
 *  empty name restores the default one. Tavo_HostnameTooLong,
 *  Tavo_HostnameInvalid, Tavo_CantSaveHostn.
 *
 *  @param handle    connection handle from TavoOpen
 *  @param hostname  the new host name; null or empty for the default
 *  @return 0 on success, else Tavo_HostnameTooLong, Tavo_HostnameInvalid, Tavo_CantSaveHostn,
 *          Tavo_InvalidHandle, a transport error or a refusal of the device.
 *  @ingroup tavo_device
 */
TAVO_API uint32_t TavoSetHostname(int32_t handle, const char *hostname);

/** Reads the device's host name into buffer (cut and terminated to size).
 *  Tavo_CantRdHostname.
 *
 *  @param handle       connection handle from TavoOpen
 *  @param[out] buffer  receives the text
 *  @param size         size of buffer in bytes; 0 writes nothing and answers
 *                      Tavo_BufferTooSmall
 *  @return 0 on success, else Tavo_BufferTooSmall, Tavo_CantRdHostname, Tavo_InvalidHandle, a
 *          transport error or a refusal of the device.
 *  @ingroup tavo_device
 */
TAVO_API uint32_t TavoGetHostname(int32_t handle, char *buffer, uint32_t size);

/** Reads the device's serial number text. Tavo_BufferTooSmall.
 *
 *  @param handle       connection handle from TavoOpen
 *  @param[out] buffer  receives the text
 *  @param size         size of buffer in bytes
 *  @return 0 on success, else Tavo_BufferTooSmall, Tavo_InvalidHandle, a transport error or a
 *          refusal of the device.
 *  @ingroup tavo_device
 */
TAVO_API uint32_t TavoGetSerialNumber(int32_t handle, char *buffer, uint32_t size);

/** Reads the device's ident number text. Tavo_BufferTooSmall.
 *
 *  @param handle       connection handle from TavoOpen
 *  @param[out] buffer  receives the text
 *  @param size         size of buffer in bytes
 *  @return 0 on success, else Tavo_BufferTooSmall, Tavo_InvalidHandle, a transport error or a
 *          refusal of the device.
 *  @ingroup tavo_device
 */
TAVO_API uint32_t TavoGetIdentNumber(int32_t handle, char *buffer, uint32_t size);

/** Firmware version as decimal text of at least eight digits, cut to size.
 *
 *  @param handle       connection handle from TavoOpen
 *  @param[out] buffer  receives the text
 *  @param size         size of buffer in bytes
 *  @return 0 on success, else Tavo_InvalidHandle, a transport error or a refusal of the device.
 *  @ingroup tavo_device
 */
TAVO_API uint32_t TavoGetVersion(int32_t handle, char *buffer, int32_t size);

/** Command interface version word: major in bits 24-31, minor in 16-23.
 *
 *  @param handle        connection handle from TavoOpen
 *  @param[out] version  receives the version word
 *  @return 0 on success, else Tavo_InvalidHandle, a transport error or a refusal of the device.
 *  @ingroup tavo_device
 */
TAVO_API uint32_t TavoGetInterfaceVersion(int32_t handle, uint32_t *version);

/** Reads the device's MAC address into mac[0..5]. Tavo_IllegalParameter.
 *
 *  @param handle    connection handle from TavoOpen
 *  @param[out] mac  receives the 6 bytes of the MAC address
 *  @return 0 on success, else Tavo_IllegalParameter, Tavo_InvalidHandle, a transport error or a
 *          refusal of the device.
 *  @ingroup tavo_device
 */
TAVO_API uint32_t TavoGetMAC(int32_t handle, uint8_t *mac);

/** Reads the device's boot mode byte (0..255).
 *
 *  @param handle         connection handle from TavoOpen
 *  @param[out] bootMode  receives the boot mode byte
 *  @return 0 on success, else Tavo_InvalidHandle, a transport error or a refusal of the device.
 *  @ingroup tavo_device
 */
TAVO_API uint32_t TavoGetBootMode(int32_t handle, int32_t *bootMode);

/** Reads the state byte of a firmware update (0..255).
 *
 *  @param handle      connection handle from TavoOpen
 *  @param[out] state  receives the update state byte
 *  @return 0 on success, else Tavo_InvalidHandle, a transport error or a refusal of the device.
 *  @ingroup tavo_device
 */
TAVO_API uint32_t TavoUpdateState(int32_t handle, int32_t *state);

/** Number of TCP connections the device has open (at most 8).
 *
 *  @param handle       connection handle from TavoOpen
 *  @param[out] number  receives the number of connections the device has open
 *  @return 0 on success, else Tavo_InvalidHandle, a transport error or a refusal of the device.
 *  @ingroup tavo_device
 */
TAVO_API uint32_t TavoGetNumberOfOpenConnections(int32_t handle, uint32_t *number);

/** Lists up to count of the device's connections into entries (null allowed
 *  when count is 0); *number receives how many the device has.
 *
 *  @param handle        connection handle from TavoOpen
 *  @param[out] entries  receives the connections; may be null when count is 0
 *  @param count         number of elements of entries
 *  @param[out] number   receives the number of connections the device has open
 *  @return 0 on success, else Tavo_InvalidHandle, a transport error or a refusal of the device.
 *  @ingroup tavo_device
 */
TAVO_API uint32_t TavoConnectionInfo(int32_t handle, ConnectionEntry *entries, uint32_t count,
                                     uint32_t *number);

/** Asks the device to close the connection with the given id (low 8 bits).
 *  Tavo_AccNotAllowed, Tavo_CantTermConn, Tavo_CantTermSelf,
 *  Tavo_ParamInvalid.
 *
 *  @param handle  connection handle from TavoOpen
 *  @param id      the device's identifier of the connection (low 8 bits sent)
 *  @return 0 on success, else Tavo_AccNotAllowed, Tavo_CantTermConn, Tavo_CantTermSelf,
 *          Tavo_ParamInvalid, Tavo_InvalidHandle, a transport error or a refusal of the device.
 *  @ingroup tavo_device
 */
TAVO_API uint32_t TavoTerminateConnection(int32_t handle, int32_t id);

/** Makes the device restart. The handle stays valid and must still be closed;
 *  later commands on it fail with Tavo_SendError.
 *
 *  @param handle  connection handle from TavoOpen
 *  @return 0 on success, else Tavo_SendError, Tavo_InvalidHandle, a transport error or a refusal of
 *          the device.
 *  @ingroup tavo_device
 */
TAVO_API uint32_t TavoReset(int32_t handle);

/** Identification request with mode 0 or 1. Tavo_ParamInvalid,
 *  Tavo_IllegalParameter when the device refuses.
 *
 *  @param handle  connection handle from TavoOpen
 *  @param mode    identification mode, 0 or 1
 *  @return 0 on success, else Tavo_ParamInvalid, Tavo_IllegalParameter, Tavo_InvalidHandle, a
 *          transport error or a refusal of the device.
 *  @ingroup tavo_device
 */
TAVO_API uint32_t TavoIdentify(int32_t handle, uint32_t mode);

/* ==== Timestamps and triggers =============================================== */

/** @defgroup tavo_trigger Timestamps and triggers
 *  The timestamp and the timer, external and software triggers that make
 *  the device take samples. */

/** Reads the timestamp tick setting (one byte, widened).
 *
 *  @param handle      connection handle from TavoOpen
 *  @param[out] ticks  receives the tick setting
 *  @return 0 on success, else Tavo_InvalidHandle, a transport error or a refusal of the device.
 *  @ingroup tavo_trigger
 */
TAVO_API uint32_t TavoGetTimestampTicks(int32_t handle, uint32_t *ticks);

/** Sets the timestamp period in device units. Tavo_ParamInvalid.
 *
 *  @param handle  connection handle from TavoOpen
 *  @param period  the period in device units
 *  @return 0 on success, else Tavo_ParamInvalid, Tavo_InvalidHandle, a transport error or a refusal
 *          of the device.
 *  @ingroup tavo_trigger
 */
TAVO_API uint32_t TavoSetTimestampPeriod(int32_t handle, uint32_t period);

/** Resets the device's timestamp counter.
 *
 *  @param handle  connection handle from TavoOpen
 *  @return 0 on success, else Tavo_InvalidHandle, a transport error or a refusal of the device.
 *  @ingroup tavo_trigger
 */
TAVO_API uint32_t TavoResetTimestamp(int32_t handle);

/** Reads the timer trigger tick setting (one byte, widened).
 *
 *  @param handle      connection handle from TavoOpen
 *  @param[out] ticks  receives the tick setting
 *  @return 0 on success, else Tavo_InvalidHandle, a transport error or a refusal of the device.
 *  @ingroup tavo_trigger
 */
TAVO_API uint32_t TavoGetTimerTriggerTicks(int32_t handle, uint32_t *ticks);

/** Sets the timer trigger period in device units. Tavo_ParamInvalid.
 *
 *  @param handle  connection handle from TavoOpen
 *  @param period  the period in device units
 *  @return 0 on success, else Tavo_ParamInvalid, Tavo_InvalidHandle, a transport error or a refusal
 *          of the device.
 *  @ingroup tavo_trigger
 */
TAVO_API uint32_t TavoSetTimerTriggerPeriod(int32_t handle, uint32_t period);

/** Switches the timer trigger off (0) or on (1). Tavo_ParamInvalid,
 *  Tavo_ExtTrgEn while the external trigger is on.
 *
 *  @param handle  connection handle from TavoOpen
 *  @param enable  0 off, 1 on
 *  @return 0 on success, else Tavo_ParamInvalid, Tavo_ExtTrgEn, Tavo_InvalidHandle, a transport
 *          error or a refusal of the device.
 *  @ingroup tavo_trigger
 */
TAVO_API uint32_t TavoEnableTimerTrigger(int32_t handle, uint32_t enable);

/** Resets the device's trigger counter.
 *
 *  @param handle  connection handle from TavoOpen
 *  @return 0 on success, else Tavo_InvalidHandle, a transport error or a refusal of the device.
 *  @ingroup tavo_trigger
 */
TAVO_API uint32_t TavoResetTriggerCounter(int32_t handle);

/** Switches the external trigger off (0) or on (1). Tavo_ParamInvalid,
 *  Tavo_TimerTrgEn while the timer trigger is on.
 *
 *  @param handle  connection handle from TavoOpen
 *  @param enable  0 off, 1 on
 *  @return 0 on success, else Tavo_ParamInvalid, Tavo_TimerTrgEn, Tavo_InvalidHandle, a transport
 *          error or a refusal of the device.
 *  @ingroup tavo_trigger
 */
TAVO_API uint32_t TavoEnableExternalTrigger(int32_t handle, uint32_t enable);

/** Triggers one sample from source (low byte sent). Tavo_TimerTrgEn,
 *  Tavo_ExtTrgEn while another trigger is on.
 *
 *  @param handle  connection handle from TavoOpen
 *  @param source  trigger source; its low byte is sent
 *  @return 0 on success, else Tavo_TimerTrgEn, Tavo_ExtTrgEn, Tavo_InvalidHandle, a transport error
 *          or a refusal of the device.
 *  @ingroup tavo_trigger
 */
TAVO_API uint32_t TavoSoftwareTrigger(int32_t handle, int32_t source);

/** Switches the timestamp of an axis off (0) or on (1). Tavo_ParamInvalid.
 *
 *  @param axis    axis handle from TavoGetAxis
 *  @param enable  0 off, 1 on
 *  @return 0 on success, else Tavo_ParamInvalid, Tavo_InvalidHandle, a transport error or a refusal
 *          of the device.
 *  @ingroup tavo_trigger
 */
TAVO_API uint32_t TavoSetTimestamp(int32_t axis, uint32_t enable);

/** Reads the timer trigger period in device units.
 *
 *  @param handle       connection handle from TavoOpen
 *  @param[out] period  receives the period in device units
 *  @return 0 on success, else Tavo_InvalidHandle, a transport error or a refusal of the device.
 *  @ingroup tavo_trigger
 */
TAVO_API uint32_t TavoGetTimerTriggerPeriod(int32_t handle, uint32_t *period);

/* ==== Soft-realtime stream ================================================== */

/** @defgroup tavo_stream Soft-realtime stream
 *  Samples streamed over UDP into the connection's FIFO: reading entries
 *  (raw or converted), their fields, the FIFO's size and the data callback. */

/** Moves up to maxEntries raw entries (TavoSizeOfFIFOEntryRaw bytes each)
 *  from the FIFO into buffer; waits up to timeoutMs for the first one (0 no
 *  wait, negative without limit). *entries receives the number moved.
 *  Tavo_FIFOOverflow once after samples were lost; it comes with the entry
 *  that noticed the loss, which is moved and counted in *entries.
 *
 *  @param handle        connection handle from TavoOpen
 *  @param[out] buffer   receives the entries: maxEntries times the raw entry size
 *  @param maxEntries    largest number of entries to move
 *  @param[out] entries  receives the number of entries moved
 *  @param timeoutMs     wait for the first entry in ms: 0 none, negative no limit
 *  @return 0 on success, else Tavo_FIFOOverflow or Tavo_InvalidHandle.
 *  @ingroup tavo_stream
 */
TAVO_API uint32_t TavoReadFIFODataRaw(int32_t handle, void *buffer, uint32_t maxEntries,
                                      uint32_t *entries, int32_t timeoutMs);

/** As TavoReadFIFODataRaw, but converts each entry into the host-order layout
 *  of TavoSizeOfFIFOEntry bytes. After a loss, Tavo_FIFOOverflow comes with
 *  the entries converted before it was noticed; the next entry stays in the
 *  FIFO for the next call.
 *
 *  @param handle        connection handle from TavoOpen
 *  @param[out] buffer   receives the entries: maxEntries times the converted entry size
 *  @param maxEntries    largest number of entries to move
 *  @param[out] entries  receives the number of entries moved
 *  @param timeoutMs     wait for the first entry in ms: 0 none, negative no limit
 *  @return 0 on success, else Tavo_FIFOOverflow or Tavo_InvalidHandle.
 *  @ingroup tavo_stream
 */
TAVO_API uint32_t TavoReadFIFOData(int32_t handle, void *buffer, uint32_t maxEntries,
                                   uint32_t *entries, int32_t timeoutMs);

/** Size in bytes of a converted FIFO entry (56).
 *
 *  @param handle     connection handle from TavoOpen
 *  @param[out] size  receives the size in bytes
 *  @return 0 on success, else Tavo_InvalidHandle.
 *  @ingroup tavo_stream
 */
TAVO_API uint32_t TavoSizeOfFIFOEntry(int32_t handle, int32_t *size);

/** Size in bytes of a raw FIFO entry, the datagram (50).
 *
 *  @param handle     connection handle from TavoOpen
 *  @param[out] size  receives the size in bytes
 *  @return 0 on success, else Tavo_InvalidHandle.
 *  @ingroup tavo_stream
 */
TAVO_API uint32_t TavoSizeOfFIFOEntryRaw(int32_t handle, int32_t *size);

/** Number of entries in the FIFO (0 in normal mode).
 *
 *  @param handle      connection handle from TavoOpen
 *  @param[out] count  receives the number of entries
 *  @return 0 on success, else Tavo_InvalidHandle.
 *  @ingroup tavo_stream
 */
TAVO_API uint32_t TavoFIFOEntryCount(int32_t handle, int32_t *count);

/** Empties the FIFO; does nothing in normal mode.
 *
 *  @param handle  connection handle from TavoOpen
 *  @return 0 on success, else Tavo_InvalidHandle.
 *  @ingroup tavo_stream
 */
TAVO_API uint32_t TavoClearFIFO(int32_t handle);

/** Capacity of the FIFO in bytes.
 *
 *  @param handle     connection handle from TavoOpen
 *  @param[out] size  receives the capacity in bytes
 *  @return 0 on success, else Tavo_InvalidHandle.
 *  @ingroup tavo_stream
 */
TAVO_API uint32_t TavoGetFIFOSize(int32_t handle, uint32_t *size);

/** Capacity in bytes (at least 2000) for the FIFO of the next switch to soft-
 *  realtime mode. Tavo_SoftRTEn while the mode is on.
 *
 *  @param handle  connection handle from TavoOpen
 *  @param size    capacity in bytes; smaller values count as 2000
 *  @return 0 on success, else Tavo_SoftRTEn or Tavo_InvalidHandle.
 *  @ingroup tavo_stream
 */
TAVO_API uint32_t TavoSetFIFOSize(int32_t handle, uint32_t size);

/** Sets (enable 1) or clears (enable 0) the data callback; it is called when
 *  the FIFO holds at least threshold entries (0 counts as 1).
 *  Tavo_ParamInvalid.
 *
 *  @param handle           connection handle from TavoOpen
 *  @param CallbackContext  user value handed to the callback
 *  @param enable           1 to set the callback, 0 to clear it
 *  @param threshold        least number of FIFO entries for a call (0 counts as 1)
 *  @param callback         the function to call
 *  @return 0 on success, else Tavo_ParamInvalid or Tavo_InvalidHandle.
 *  @ingroup tavo_stream
 */
TAVO_API uint32_t TavoSetDataCallback(int32_t handle, void *CallbackContext, uint32_t enable,
                                      int32_t threshold, TavoDataCallback callback);

/** Address and size of a field (group 0..3, identifier 1..1003) inside the
 *  converted entry at entry; entry is not accessed. Tavo_ParamInvalid,
 *  Tavo_FieldNotAvail (then *field is null and *size 0).
 *
 *  @param handle      connection handle from TavoOpen
 *  @param entry       address of an entry; it is not accessed
 *  @param group       field group: 0 per packet, 1..3 the axes
 *  @param identifier  field identifier, 1..1003
 *  @param[out] field  receives the field's address inside the entry, null if not found
 *  @param[out] size   receives the field's size in bytes
 *  @return 0 on success, else Tavo_ParamInvalid, Tavo_FieldNotAvail or Tavo_InvalidHandle.
 *  @ingroup tavo_stream
 */
TAVO_API uint32_t TavoGetDataFieldPtr(int32_t handle, void *entry, uint32_t group,
                                      uint32_t identifier, void **field, int32_t *size);

/** As TavoGetDataFieldPtr, for a raw entry.
 *
 *  @param handle      connection handle from TavoOpen
 *  @param entry       address of an entry; it is not accessed
 *  @param group       field group: 0 per packet, 1..3 the axes
 *  @param identifier  field identifier, 1..1003
 *  @param[out] field  receives the field's address inside the entry, null if not found
 *  @param[out] size   receives the field's size in bytes
 *  @return 0 on success, else Tavo_ParamInvalid, Tavo_FieldNotAvail or Tavo_InvalidHandle.
 *  @ingroup tavo_stream
 */
TAVO_API uint32_t TavoGetDataFieldPtrRaw(int32_t handle, void *entry, uint32_t group,
                                         uint32_t identifier, void **field, int32_t *size);

/** Largest datagram backlog in bytes since the last call; resets it.
 *
 *  @param handle         connection handle from TavoOpen
 *  @param[out] maxBytes  receives the largest backlog in bytes
 *  @return 0 on success, else Tavo_InvalidHandle.
 *  @ingroup tavo_stream
 */
TAVO_API uint32_t TavoGetUDPMaxBytes(int32_t handle, int32_t *maxBytes);

/* ==== Axes ================================================================== */

/** @defgroup tavo_axes Axes
 *  Encoder inputs: configuration, positions, counters, errors, encoder
 *  supply and reference marks. */

/** Switches the termination of the incremental inputs off (0) or on (1).
 *  Tavo_ParamInvalid.
 *
 *  @param handle  connection handle from TavoOpen
 *  @param enable  0 off, 1 on
 *  @return 0 on success, else Tavo_ParamInvalid, Tavo_InvalidHandle, a transport error or a refusal
 *          of the device.
 *  @ingroup tavo_axes
 */
TAVO_API uint32_t TavoEnableIncrementalTermination(int32_t handle, uint32_t enable);

/** Configures the encoder input of an axis: config1 0..15, config2 0..1,
 *  config3 0..2, config4 any, config5 any (low 16 bits), config6..config9
 *  0..1, config10 any. Sends nothing while the axis's encoder supply is off
 *  or in error. Tavo_ParamInvalid.
 *
 *  @param axis      axis handle from TavoGetAxis
 *  @param config1   encoder input setting 1, 0..15
 *  @param config2   setting 2, 0..1
 *  @param config3   setting 3, 0..2
 *  @param config4   setting 4, any value
 *  @param config5   setting 5, low 16 bits
 *  @param config6   setting 6, 0..1
 *  @param config7   setting 7, 0..1
 *  @param config8   setting 8, 0..1
 *  @param config9   setting 9, 0..1
 *  @param config10  setting 10, any value
 *  @return 0 on success, else Tavo_ParamInvalid, Tavo_InvalidHandle, a transport error or a refusal
 *          of the device.
 *  @ingroup tavo_axes
 */
TAVO_API uint32_t TavoInitAxis(int32_t axis, uint32_t config1, uint32_t config2, uint32_t config3,
                               uint32_t config4, uint32_t config5, uint32_t config6,
                               uint32_t config7, uint32_t config8, uint32_t config9,
                               uint32_t config10);

/** Clears the position counter of an axis. Tavo_InvChannel.
 *
 *  @param axis  axis handle from TavoGetAxis
 *  @return 0 on success, else Tavo_InvChannel, Tavo_InvalidHandle, a transport error or a refusal
 *          of the device.
 *  @ingroup tavo_axes
 */
TAVO_API uint32_t TavoClearCounter(int32_t axis);

/** Reads the status word and position of an axis.
 *
 *  @param axis             axis handle from TavoGetAxis
 *  @param[out] statusWord  receives the axis status word
 *  @param[out] position    receives the position in counts
 *  @return 0 on success, else Tavo_InvalidHandle, a transport error or a refusal of the device.
 *  @ingroup tavo_axes
 */
TAVO_API uint32_t TavoGetPosition(int32_t axis, uint16_t *statusWord, int64_t *position);

/** Reads the complete channel data of an axis. Tavo_InvChannel,
 *  Tavo_TimerTrgEn, Tavo_ExtTrgEn, Tavo_SoftRTEn, Tavo_InvalidResponse.
 *
 *  @param axis                                 axis handle from TavoGetAxis
 *  @param[out] status                          receives the status word
 *  @param[out] position                        receives the position in counts
 *  @param[out] referencePosition1              receives the first reference position
 *  @param[out] referencePosition2              receives the second reference position
 *  @param[out] distanceCodedReferencePosition  receives the distance-coded reference position
 *  @param[out] timestamp                       receives the timestamp
 *  @param[out] triggerCounter                  receives the trigger counter
 *  @param[out] analogueEncoderSignalA          receives analogue signal A
 *  @param[out] analogueEncoderSignalB          receives analogue signal B
 *  @return 0 on success, else Tavo_InvChannel, Tavo_TimerTrgEn, Tavo_ExtTrgEn, Tavo_SoftRTEn,
 *          Tavo_InvalidResponse, Tavo_InvalidHandle, a transport error or a refusal of the device.
 *  @ingroup tavo_axes
 */
TAVO_API uint32_t TavoGetEncoderData(int32_t axis, uint16_t *status, int64_t *position,
                                     int64_t *referencePosition1, int64_t *referencePosition2,
                                     int64_t *distanceCodedReferencePosition, uint32_t *timestamp,
                                     uint32_t *triggerCounter, uint16_t *analogueEncoderSignalA,
                                     uint16_t *analogueEncoderSignalB);

/** Clears the encoder supply error of an axis.
 *
 *  @param axis  axis handle from TavoGetAxis
 *  @return 0 on success, else Tavo_InvalidHandle, a transport error or a refusal of the device.
 *  @ingroup tavo_axes
 */
TAVO_API uint32_t TavoClearPowerSupplyError(int32_t axis);

/** Clears the lost-trigger error of an axis.
 *
 *  @param axis  axis handle from TavoGetAxis
 *  @return 0 on success, else Tavo_InvalidHandle, a transport error or a refusal of the device.
 *  @ingroup tavo_axes
 */
TAVO_API uint32_t TavoClearLostTriggerError(int32_t axis);

/** Clears the encoder errors of an axis (serial or incremental input).
 *
 *  @param axis  axis handle from TavoGetAxis
 *  @return 0 on success, else Tavo_InvalidHandle, a transport error or a refusal of the device.
 *  @ingroup tavo_axes
 */
TAVO_API uint32_t TavoClearEncoderErrors(int32_t axis);

/** Clears the serial encoder's error message on an axis.
 *
 *  @param axis  axis handle from TavoGetAxis
 *  @return 0 on success, else Tavo_InvalidHandle, a transport error or a refusal of the device.
 *  @ingroup tavo_axes
 */
TAVO_API uint32_t TavoClearVenorErrorMsg(int32_t axis);

/** Clears the reference-position-latched state of an axis.
 *
 *  @param axis  axis handle from TavoGetAxis
 *  @return 0 on success, else Tavo_InvalidHandle, a transport error or a refusal of the device.
 *  @ingroup tavo_axes
 */
TAVO_API uint32_t TavoClearRefLatched(int32_t axis);

/** Clears the whole reference-mark status of an axis.
 *
 *  @param axis  axis handle from TavoGetAxis
 *  @return 0 on success, else Tavo_InvalidHandle, a transport error or a refusal of the device.
 *  @ingroup tavo_axes
 */
TAVO_API uint32_t TavoClearRefStatus(int32_t axis);

/** Arms the reference latch of an axis: mode 1 the first reference mark, mode
 *  2 the first and the second. Tavo_ParamInvalid.
 *
 *  @param axis  axis handle from TavoGetAxis
 *  @param mode  1 the first reference mark, 2 the first and the second
 *  @return 0 on success, else Tavo_ParamInvalid, Tavo_InvalidHandle, a transport error or a refusal
 *          of the device.
 *  @ingroup tavo_axes
 */
TAVO_API uint32_t TavoStartRef(int32_t axis, uint32_t mode);

/** Disarms the reference latch of an axis. Tavo_ParamInvalid.
 *
 *  @param axis  axis handle from TavoGetAxis
 *  @return 0 on success, else Tavo_ParamInvalid, Tavo_InvalidHandle, a transport error or a refusal
 *          of the device.
 *  @ingroup tavo_axes
 */
TAVO_API uint32_t TavoStopRef(int32_t axis);

/** active is 1 while the reference latch of the axis is armed, else 0.
 *
 *  @param axis         axis handle from TavoGetAxis
 *  @param[out] active  receives 1 while the latch is armed, else 0
 *  @return 0 on success, else Tavo_InvalidHandle, a transport error or a refusal of the device.
 *  @ingroup tavo_axes
 */
TAVO_API uint32_t TavoGetRefActive(int32_t axis, int32_t *active);

/** Switches the encoder supply of an axis off (0) or on (1).
 *  Tavo_ParamInvalid.
 *
 *  @param axis    axis handle from TavoGetAxis
 *  @param supply  0 off, 1 on
 *  @return 0 on success, else Tavo_ParamInvalid, Tavo_InvalidHandle, a transport error or a refusal
 *          of the device.
 *  @ingroup tavo_axes
 */
TAVO_API uint32_t TavoSetPowerSupply(int32_t axis, uint32_t supply);

/** Encoder supply of an axis: *active and *error, each 0 or 1.
 *
 *  @param axis         axis handle from TavoGetAxis
 *  @param[out] active  receives 1 while the supply is on, else 0
 *  @param[out] error   receives 1 when the supply is in error, else 0
 *  @return 0 on success, else Tavo_InvalidHandle, a transport error or a refusal of the device.
 *  @ingroup tavo_axes
 */
TAVO_API uint32_t TavoGetPowerSupplyStatus(int32_t axis, int32_t *active, int32_t *error);

/** Converts a position count to device units (count / 4096). Accepts counts
 *  from -2^43 to 2^43 - 1, else Tavo_ParamInvalid.
 *
 *  @param count       position in counts
 *  @param[out] value  receives the position in device units
 *  @return 0 on success, else Tavo_ParamInvalid.
 *  @ingroup tavo_axes
 */
TAVO_API uint32_t TavoIncrPosToDouble(int64_t count, double *value);

/** Reference mode of an axis: *active 0 or 1.
 *
 *  @param axis         axis handle from TavoGetAxis
 *  @param[out] active  receives 1 in reference mode, else 0
 *  @return 0 on success, else Tavo_InvalidHandle, a transport error or a refusal of the device.
 *  @ingroup tavo_axes
 */
TAVO_API uint32_t TavoGetRefMode(int32_t axis, int32_t *active);

/** Interface type, encoder type and reference-mark kind of an axis (each
 *  0..255). Tavo_InvChannel when the device has no such axis.
 *
 *  @param axis                    axis handle from TavoGetAxis
 *  @param[out] interfaceType      receives the interface type
 *  @param[out] encoderType        receives the encoder type
 *  @param[out] referenceMarkKind  receives the kind of reference marks
 *  @return 0 on success, else Tavo_InvChannel, Tavo_InvalidHandle, a transport error or a refusal
 *          of the device.
 *  @ingroup tavo_axes
 */
TAVO_API uint32_t TavoGetAxisInfo(int32_t axis, int32_t *interfaceType, int32_t *encoderType,
                                  int32_t *referenceMarkKind);

/* ==== Serial encoders ======================================================= */

/** @defgroup tavo_serial Serial encoders
 *  Position, memory and test access of serial encoders of versions 2.1 and
 *  2.2 on an axis. */

/** Serial encoder 2.1: status word and position.
 *
 *  @param axis           axis handle from TavoGetAxis
 *  @param[out] status    receives the status word
 *  @param[out] position  receives the position in counts
 *  @return 0 on success, else Tavo_InvalidHandle, a transport error or a refusal of the device.
 *  @ingroup tavo_serial
 */
TAVO_API uint32_t TavoVenor21GetPosition(int32_t axis, uint16_t *status, int64_t *position);

/** Serial encoder 2.1: selects a memory range.
 *
 *  @param axis      axis handle from TavoGetAxis
 *  @param memRange  memory range
 *  @return 0 on success, else Tavo_InvalidHandle, a transport error or a refusal of the device.
 *  @ingroup tavo_serial
 */
TAVO_API uint32_t TavoVenor21SelectMemRange(int32_t axis, uint8_t memRange);

/** Serial encoder 2.1: writes one memory word.
 *
 *  @param axis     axis handle from TavoGetAxis
 *  @param address  memory address
 *  @param value    the value to write
 *  @return 0 on success, else Tavo_InvalidHandle, a transport error or a refusal of the device.
 *  @ingroup tavo_serial
 */
TAVO_API uint32_t TavoVenor21WriteMem(int32_t axis, uint8_t address, uint16_t value);

/** Serial encoder 2.1: reads one memory word.
 *
 *  @param axis        axis handle from TavoGetAxis
 *  @param address     memory address
 *  @param[out] value  receives the value
 *  @return 0 on success, else Tavo_InvalidHandle, a transport error or a refusal of the device.
 *  @ingroup tavo_serial
 */
TAVO_API uint32_t TavoVenor21ReadMem(int32_t axis, uint8_t address, uint16_t *value);

/** Serial encoder 2.1: resets the encoder.
 *
 *  @param axis  axis handle from TavoGetAxis
 *  @return 0 on success, else Tavo_InvalidHandle, a transport error or a refusal of the device.
 *  @ingroup tavo_serial
 */
TAVO_API uint32_t TavoVenor21ResetEncoder(int32_t axis);

/** Serial encoder 2.1: reads the 64-bit test value as two halves.
 *
 *  @param axis                axis handle from TavoGetAxis
 *  @param[out] testValueHigh  receives the high 32 bits
 *  @param[out] testValueLow   receives the low 32 bits
 *  @return 0 on success, else Tavo_InvalidHandle, a transport error or a refusal of the device.
 *  @ingroup tavo_serial
 */
TAVO_API uint32_t TavoVenor21ReadTestValue(int32_t axis, uint32_t *testValueHigh,
                                           uint32_t *testValueLow);

/** Serial encoder 2.1: sends a test command.
 *
 *  @param axis         axis handle from TavoGetAxis
 *  @param testCommand  the test command
 *  @return 0 on success, else Tavo_InvalidHandle, a transport error or a refusal of the device.
 *  @ingroup tavo_serial
 */
TAVO_API uint32_t TavoVenor21WriteTestCommand(int32_t axis, uint8_t testCommand);

/** Serial encoder 2.2: status word, position and the two additional
 *  information words, each info[0] its status and info[1] its value.
 *
 *  @param axis           axis handle from TavoGetAxis
 *  @param[out] status    receives the status word
 *  @param[out] position  receives the position in counts
 *  @param[out] info1     receives additional information 1: [0] its status, [1] its value
 *  @param[out] info2     receives additional information 2: [0] its status, [1] its value
 *  @return 0 on success, else Tavo_InvalidHandle, a transport error or a refusal of the device.
 *  @ingroup tavo_serial
 */
TAVO_API uint32_t TavoVenor22GetPosition(int32_t axis, uint16_t *status, int64_t *position,
                                         uint16_t *info1, uint16_t *info2);

/** Serial encoder 2.2: selects a memory range and block; outputs as
 *  TavoVenor22GetPosition.
 *
 *  @param axis           axis handle from TavoGetAxis
 *  @param[out] status    receives the status word
 *  @param[out] position  receives the position in counts
 *  @param[out] info1     receives additional information 1: [0] its status, [1] its value
 *  @param[out] info2     receives additional information 2: [0] its status, [1] its value
 *  @param memRange       memory range
 *  @param blockAddress   memory block address
 *  @return 0 on success, else Tavo_InvalidHandle, a transport error or a refusal of the device.
 *  @ingroup tavo_serial
 */
TAVO_API uint32_t TavoVenor22SelectMemRange(int32_t axis, uint16_t *status, int64_t *position,
                                            uint16_t *info1, uint16_t *info2, uint8_t memRange,
                                            uint8_t blockAddress);

/** Serial encoder 2.2: writes one memory word; outputs as
 *  TavoVenor22GetPosition.
 *
 *  @param axis           axis handle from TavoGetAxis
 *  @param[out] status    receives the status word
 *  @param[out] position  receives the position in counts
 *  @param[out] info1     receives additional information 1: [0] its status, [1] its value
 *  @param[out] info2     receives additional information 2: [0] its status, [1] its value
 *  @param address        memory address
 *  @param value          the value to write
 *  @return 0 on success, else Tavo_InvalidHandle, a transport error or a refusal of the device.
 *  @ingroup tavo_serial
 */
TAVO_API uint32_t TavoVenor22WriteMem(int32_t axis, uint16_t *status, int64_t *position,
                                      uint16_t *info1, uint16_t *info2, uint8_t address,
                                      uint16_t value);

/** Serial encoder 2.2: reads one memory word; the answer comes in the outputs
 *  of TavoVenor22GetPosition.
 *
 *  @param axis           axis handle from TavoGetAxis
 *  @param[out] status    receives the status word
 *  @param[out] position  receives the position in counts
 *  @param[out] info1     receives additional information 1: [0] its status, [1] its value
 *  @param[out] info2     receives additional information 2: [0] its status, [1] its value
 *  @param address        memory address
 *  @return 0 on success, else Tavo_InvalidHandle, a transport error or a refusal of the device.
 *  @ingroup tavo_serial
 */
TAVO_API uint32_t TavoVenor22ReadMem(int32_t axis, uint16_t *status, int64_t *position,
                                     uint16_t *info1, uint16_t *info2, uint8_t address);

/** Serial encoder 2.2: resets the encoder's errors; outputs as
 *  TavoVenor22GetPosition.
 *
 *  @param axis           axis handle from TavoGetAxis
 *  @param[out] status    receives the status word
 *  @param[out] position  receives the position in counts
 *  @param[out] info1     receives additional information 1: [0] its status, [1] its value
 *  @param[out] info2     receives additional information 2: [0] its status, [1] its value
 *  @return 0 on success, else Tavo_InvalidHandle, a transport error or a refusal of the device.
 *  @ingroup tavo_serial
 */
TAVO_API uint32_t TavoVenor22ErrorReset(int32_t axis, uint16_t *status, int64_t *position,
                                        uint16_t *info1, uint16_t *info2);

/** Serial encoder 2.2: sends a test command; outputs as
 *  TavoVenor22GetPosition.
 *
 *  @param axis           axis handle from TavoGetAxis
 *  @param[out] status    receives the status word
 *  @param[out] position  receives the position in counts
 *  @param[out] info1     receives additional information 1: [0] its status, [1] its value
 *  @param[out] info2     receives additional information 2: [0] its status, [1] its value
 *  @param testCommand    the test command
 *  @return 0 on success, else Tavo_InvalidHandle, a transport error or a refusal of the device.
 *  @ingroup tavo_serial
 */
TAVO_API uint32_t TavoVenor22WriteTestCommand(int32_t axis, uint16_t *status, int64_t *position,
                                              uint16_t *info1, uint16_t *info2,
                                              uint8_t testCommand);

/** Absolute and incremental position of an axis, each with its status.
 *
 *  @param axis               axis handle from TavoGetAxis
 *  @param[out] statusAbs     receives the status of the absolute position
 *  @param[out] positionAbs   receives the absolute position in counts
 *  @param[out] statusIncr    receives the status of the incremental position
 *  @param[out] positionIncr  receives the incremental position in counts
 *  @return 0 on success, else Tavo_InvalidHandle, a transport error or a refusal of the device.
 *  @ingroup tavo_serial
 */
TAVO_API uint32_t TavoReadVenorIncrPos(int32_t axis, uint16_t *statusAbs, int64_t *positionAbs,
                                       uint16_t *statusIncr, int64_t *positionIncr);

/* ==== Inputs and outputs ==================================================== */

/** @defgroup tavo_io Inputs and outputs
 *  Configuring, reading and setting the device's digital ports. */

/** Configures an input port: mode 0 or 1, termination 0 or 1.
 *  Tavo_ParamInvalid, Tavo_PortDirInv.
 *
 *  @param port         port handle from TavoGetIO
 *  @param mode         input mode, 0 or 1
 *  @param termination  termination, 0 off or 1 on
 *  @return 0 on success, else Tavo_ParamInvalid, Tavo_PortDirInv, Tavo_InvalidHandle, a transport
 *          error or a refusal of the device.
 *  @ingroup tavo_io
 */
TAVO_API uint32_t TavoInitInput(int32_t port, uint32_t mode, uint32_t termination);

/** Configures an output port: mode 0 or 1, enable 0 or 1. Tavo_ParamInvalid,
 *  Tavo_PortDirInv.
 *
 *  @param port    port handle from TavoGetIO
 *  @param mode    output mode, 0 or 1
 *  @param enable  output enable, 0 or 1
 *  @return 0 on success, else Tavo_ParamInvalid, Tavo_PortDirInv, Tavo_InvalidHandle, a transport
 *          error or a refusal of the device.
 *  @ingroup tavo_io
 */
TAVO_API uint32_t TavoInitOutput(int32_t port, uint32_t mode, uint32_t enable);

/** Mode and level of a port, each 0 or 1.
 *
 *  @param port        port handle from TavoGetIO
 *  @param[out] mode   receives the port's mode, 0 or 1
 *  @param[out] level  receives the level, 0 or 1
 *  @return 0 on success, else Tavo_InvalidHandle, a transport error or a refusal of the device.
 *  @ingroup tavo_io
 */
TAVO_API uint32_t TavoReadIO(int32_t port, int32_t *mode, int32_t *level);

/** Sets the level (0 or 1) of the output with the port's number.
 *  Tavo_ParamInvalid.
 *
 *  @param port   port handle from TavoGetIO
 *  @param level  the level, 0 or 1
 *  @return 0 on success, else Tavo_ParamInvalid, Tavo_InvalidHandle, a transport error or a refusal
 *          of the device.
 *  @ingroup tavo_io
 */
TAVO_API uint32_t TavoWriteIO(int32_t port, uint32_t level);

/** Mode and termination of an input port, each 0 or 1. Tavo_PortDirInv.
 *
 *  @param port              port handle from TavoGetIO
 *  @param[out] mode         receives the input's mode, 0 or 1
 *  @param[out] termination  receives the termination, 0 or 1
 *  @return 0 on success, else Tavo_PortDirInv, Tavo_InvalidHandle, a transport error or a refusal
 *          of the device.
 *  @ingroup tavo_io
 */
TAVO_API uint32_t TavoGetInputConfig(int32_t port, int32_t *mode, int32_t *termination);

/** Mode and enable of an output port, each 0 or 1. Tavo_PortDirInv.
 *
 *  @param port         port handle from TavoGetIO
 *  @param[out] mode    receives the output's mode, 0 or 1
 *  @param[out] enable  receives the output enable, 0 or 1
 *  @return 0 on success, else Tavo_PortDirInv, Tavo_InvalidHandle, a transport error or a refusal
 *          of the device.
 *  @ingroup tavo_io
 */
TAVO_API uint32_t TavoGetOutputConfig(int32_t port, int32_t *mode, int32_t *enable);

/* ==== Front panel and measuring functions =================================== */

/** @defgroup tavo_panel Front panel and measuring functions
 *  What the display device's own front panel does: keys, the LCD, display
 *  and measuring modes, units, datum, SPC and measurement series, parameter
 *  lists and error-compensation tables. */

/** Front panel: presets the counter. Tavo_CantPreset.
 *
 *  @param handle  connection handle from TavoOpen
 *  @return 0 on success, else Tavo_CantPreset, Tavo_InvalidHandle, a transport error or a refusal
 *          of the device.
 *  @ingroup tavo_panel
 */
TAVO_API uint32_t TavoPresetCounter(int32_t handle);

/** Front panel: clears the displayed error.
 *
 *  @param handle  connection handle from TavoOpen
 *  @return 0 on success, else Tavo_InvalidHandle, a transport error or a refusal of the device.
 *  @ingroup tavo_panel
 */
TAVO_API uint32_t TavoClearError(int32_t handle);

/** Front panel: locks the keypad. Tavo_CantLockKeypad.
 *
 *  @param handle  connection handle from TavoOpen
 *  @return 0 on success, else Tavo_CantLockKeypad, Tavo_InvalidHandle, a transport error or a
 *          refusal of the device.
 *  @ingroup tavo_panel
 */
TAVO_API uint32_t TavoLockKeypad(int32_t handle);

/** Front panel: releases the keypad. Tavo_CantReleaseKeypad.
 *
 *  @param handle  connection handle from TavoOpen
 *  @return 0 on success, else Tavo_CantReleaseKeypad, Tavo_InvalidHandle, a transport error or a
 *          refusal of the device.
 *  @ingroup tavo_panel
 */
TAVO_API uint32_t TavoReleaseKeypad(int32_t handle);

/** Front panel: starts a series of measurement or SPC.
 *  Tavo_CantStartMeasurement.
 *
 *  @param handle  connection handle from TavoOpen
 *  @return 0 on success, else Tavo_CantStartMeasurement, Tavo_InvalidHandle, a transport error or a
 *          refusal of the device.
 *  @ingroup tavo_panel
 */
TAVO_API uint32_t TavoStartMeasurement(int32_t handle);

/** Front panel: stops a series of measurement or SPC.
 *  Tavo_CantStoppMeasurement.
 *
 *  @param handle  connection handle from TavoOpen
 *  @return 0 on success, else Tavo_CantStoppMeasurement, Tavo_InvalidHandle, a transport error or a
 *          refusal of the device.
 *  @ingroup tavo_panel
 */
TAVO_API uint32_t TavoStopMeasurement(int32_t handle);

/** Front panel: clears the reference status. Tavo_CantChangeREFstatus.
 *
 *  @param handle  connection handle from TavoOpen
 *  @return 0 on success, else Tavo_CantChangeREFstatus, Tavo_InvalidHandle, a transport error or a
 *          refusal of the device.
 *  @ingroup tavo_panel
 */
TAVO_API uint32_t TavoClear_RefStatus(int32_t handle);

/** Front panel: starts the reference-mark evaluation.
 *  Tavo_CantChangeREFstatus.
 *
 *  @param handle  connection handle from TavoOpen
 *  @return 0 on success, else Tavo_CantChangeREFstatus, Tavo_InvalidHandle, a transport error or a
 *          refusal of the device.
 *  @ingroup tavo_panel
 */
TAVO_API uint32_t TavoStart_Ref(int32_t handle);

/** Front panel: stops the reference-mark evaluation.
 *  Tavo_CantChangeREFstatus.
 *
 *  @param handle  connection handle from TavoOpen
 *  @return 0 on success, else Tavo_CantChangeREFstatus, Tavo_InvalidHandle, a transport error or a
 *          refusal of the device.
 *  @ingroup tavo_panel
 */
TAVO_API uint32_t TavoStop_Ref(int32_t handle);

/** Front panel: deletes the stored SPC values.
 *
 *  @param handle  connection handle from TavoOpen
 *  @return 0 on success, else Tavo_InvalidHandle, a transport error or a refusal of the device.
 *  @ingroup tavo_panel
 */
TAVO_API uint32_t TavoDelete_SPC_Values(int32_t handle);

/** Front panel: presses one key (low 8 bits of key). Tavo_KeyError for a key
 *  not allowed now or sent too fast.
 *
 *  @param handle  connection handle from TavoOpen
 *  @param key     key code; its low 8 bits are sent
 *  @return 0 on success, else Tavo_KeyError, Tavo_InvalidHandle, a transport error or a refusal of
 *          the device.
 *  @ingroup tavo_panel
 */
TAVO_API uint32_t TavoSetKey(int32_t handle, int32_t key);

/** The 16 bytes of the device's external input levels.
 *
 *  @param handle       connection handle from TavoOpen
 *  @param[out] levels  receives 16 bytes
 *  @return 0 on success, else Tavo_InvalidHandle, a transport error or a refusal of the device.
 *  @ingroup tavo_panel
 */
TAVO_API uint32_t TavoReadInputs(int32_t handle, uint8_t *levels);

/** The 16 bytes of the device's external output levels.
 *
 *  @param handle       connection handle from TavoOpen
 *  @param[out] levels  receives 16 bytes
 *  @return 0 on success, else Tavo_InvalidHandle, a transport error or a refusal of the device.
 *  @ingroup tavo_panel
 */
TAVO_API uint32_t TavoReadOutputs(int32_t handle, uint8_t *levels);

/** The device's current error message text, cut and terminated to capacity.
 *  Tavo_NoErrorMessage.
 *
 *  @param handle       connection handle from TavoOpen
 *  @param[out] buffer  receives the message text
 *  @param capacity     size of buffer in bytes; 0 writes nothing
 *  @return 0 on success, else Tavo_NoErrorMessage, Tavo_InvalidHandle, a transport error or a
 *          refusal of the device.
 *  @ingroup tavo_panel
 */
TAVO_API uint32_t TavoGetErrorMessage(int32_t handle, char *buffer, uint32_t capacity);

/** Number of axes connected to the device.
 *
 *  @param handle      connection handle from TavoOpen
 *  @param[out] count  receives the number of axes
 *  @return 0 on success, else Tavo_InvalidHandle, a transport error or a refusal of the device.
 *  @ingroup tavo_panel
 */
TAVO_API uint32_t TavoGetNumberOfConnectedAxis(int32_t handle, uint32_t *count);

/** The 16 bytes of the display's status bar.
 *
 *  @param handle       connection handle from TavoOpen
 *  @param[out] levels  receives 16 bytes
 *  @return 0 on success, else Tavo_InvalidHandle, a transport error or a refusal of the device.
 *  @ingroup tavo_panel
 */
TAVO_API uint32_t TavoReadStatusBar(int32_t handle, uint8_t *levels);

/** The 16 bytes of the display's status indicators.
 *
 *  @param handle       connection handle from TavoOpen
 *  @param[out] levels  receives 16 bytes
 *  @return 0 on success, else Tavo_InvalidHandle, a transport error or a refusal of the device.
 *  @ingroup tavo_panel
 */
TAVO_API uint32_t TavoReadStatusIndicator(int32_t handle, uint8_t *levels);

/** Sets the measuring mode (low 8 bits). Tavo_CantChangeMod.
 *
 *  @param handle    connection handle from TavoOpen
 *  @param measMode  measuring mode
 *  @return 0 on success, else Tavo_CantChangeMod, Tavo_InvalidHandle, a transport error or a
 *          refusal of the device.
 *  @ingroup tavo_panel
 */
TAVO_API uint32_t TavoSet_MeasMode(int32_t handle, int32_t measMode);

/** Selects the datum (low 8 bits). Tavo_CantChangeMod.
 *
 *  @param handle  connection handle from TavoOpen
 *  @param datum   datum
 *  @return 0 on success, else Tavo_CantChangeMod, Tavo_InvalidHandle, a transport error or a
 *          refusal of the device.
 *  @ingroup tavo_panel
 */
TAVO_API uint32_t TavoSet_Datum(int32_t handle, int32_t datum);

/** Sets the linear units (low 8 bits). Tavo_CantChangeMod.
 *
 *  @param handle       connection handle from TavoOpen
 *  @param linearUnits  linear units
 *  @return 0 on success, else Tavo_CantChangeMod, Tavo_InvalidHandle, a transport error or a
 *          refusal of the device.
 *  @ingroup tavo_panel
 */
TAVO_API uint32_t TavoSet_Linear_Units(int32_t handle, int32_t linearUnits);

/** Sets the angular units (low 8 bits). Tavo_CantChangeMod.
 *
 *  @param handle        connection handle from TavoOpen
 *  @param angularUnits  angular units
 *  @return 0 on success, else Tavo_CantChangeMod, Tavo_InvalidHandle, a transport error or a
 *          refusal of the device.
 *  @ingroup tavo_panel
 */
TAVO_API uint32_t TavoSet_Angular_Units(int32_t handle, int32_t angularUnits);

/** Sets the measured-value display (low 8 bits). Tavo_CantChangeMod.
 *
 *  @param handle       connection handle from TavoOpen
 *  @param measDisplay  measured-value display
 *  @return 0 on success, else Tavo_CantChangeMod, Tavo_InvalidHandle, a transport error or a
 *          refusal of the device.
 *  @ingroup tavo_panel
 */
TAVO_API uint32_t TavoSet_Meas_Display(int32_t handle, int32_t measDisplay);

/** Sets the display mode (low 8 bits). Tavo_CantChangeMod.
 *
 *  @param handle       connection handle from TavoOpen
 *  @param displayMode  display mode
 *  @return 0 on success, else Tavo_CantChangeMod, Tavo_InvalidHandle, a transport error or a
 *          refusal of the device.
 *  @ingroup tavo_panel
 */
TAVO_API uint32_t TavoSet_Display_Mode(int32_t handle, int32_t displayMode);

/** Reads the display mode (0..255).
 *
 *  @param handle            connection handle from TavoOpen
 *  @param[out] displayMode  receives the display mode
 *  @return 0 on success, else Tavo_InvalidHandle, a transport error or a refusal of the device.
 *  @ingroup tavo_panel
 */
TAVO_API uint32_t TavoGet_Display_Mode(int32_t handle, int32_t *displayMode);

/** Temperature reading with its status word.
 *
 *  @param handle            connection handle from TavoOpen
 *  @param[out] status       receives the status word
 *  @param[out] temperature  receives the temperature reading
 *  @return 0 on success, else Tavo_InvalidHandle, a transport error or a refusal of the device.
 *  @ingroup tavo_panel
 */
TAVO_API uint32_t TavoGetTemperature(int32_t handle, int16_t *status, int64_t *temperature);

/** Switches the temperature compensation off (0) or on (1).
 *  Tavo_ParamInvalid, Tavo_CantChangeMod, Tavo_TmpCmpEn.
 *
 *  @param handle  connection handle from TavoOpen
 *  @param enable  0 off, 1 on
 *  @return 0 on success, else Tavo_ParamInvalid, Tavo_CantChangeMod, Tavo_TmpCmpEn,
 *          Tavo_InvalidHandle, a transport error or a refusal of the device.
 *  @ingroup tavo_panel
 */
TAVO_API uint32_t TavoEnable_TmpCompensation(int32_t handle, int32_t enable);

/** The 24 bytes of the displayed position.
 *
 *  @param handle                  connection handle from TavoOpen
 *  @param[out] displayedPosition  receives 24 bytes
 *  @return 0 on success, else Tavo_InvalidHandle, a transport error or a refusal of the device.
 *  @ingroup tavo_panel
 */
TAVO_API uint32_t TavoGetDisplayedPosition(int32_t handle, uint8_t *displayedPosition);

/** Status word, position and the 24 bytes of additional information.
 *
 *  @param handle         connection handle from TavoOpen
 *  @param[out] status    receives the status word
 *  @param[out] position  receives the position in counts
 *  @param[out] info      receives 24 bytes of additional information
 *  @return 0 on success, else Tavo_InvalidHandle, a transport error or a refusal of the device.
 *  @ingroup tavo_panel
 */
TAVO_API uint32_t TavoGetPositionInfo(int32_t handle, int16_t *status, int64_t *position,
                                      uint8_t *info);

/** Front panel: clears the encoder error.
 *
 *  @param handle  connection handle from TavoOpen
 *  @return 0 on success, else Tavo_InvalidHandle, a transport error or a refusal of the device.
 *  @ingroup tavo_panel
 */
TAVO_API uint32_t TavoClearEncoderError(int32_t handle);

/** The stored SPC values: *length receives their full length; they are copied
 *  when size is at least length + 1, else cut and terminated with
 *  Tavo_BufferTooSmall. Tavo_NoData.
 *
 *  @param handle       connection handle from TavoOpen
 *  @param[out] buffer  receives the values
 *  @param size         size of buffer in bytes
 *  @param[out] length  receives the full length in bytes
 *  @return 0 on success, else Tavo_BufferTooSmall, Tavo_NoData, Tavo_InvalidHandle, a transport
 *          error or a refusal of the device.
 *  @ingroup tavo_panel
 */
TAVO_API uint32_t TavoGet_SPC_Value(int32_t handle, uint8_t *buffer, int32_t size, int32_t *length);

/** The values of the measurement series of an axis; buffer rules as
 *  TavoGet_SPC_Value. Tavo_NoData, Tavo_InvChannel.
 *
 *  @param axis         axis handle from TavoGetAxis
 *  @param[out] buffer  receives the values
 *  @param size         size of buffer in bytes
 *  @param[out] length  receives the full length in bytes
 *  @return 0 on success, else Tavo_NoData, Tavo_InvChannel, Tavo_InvalidHandle, a transport error
 *          or a refusal of the device.
 *  @ingroup tavo_panel
 */
TAVO_API uint32_t TavoGet_MeasSerie_Value(int32_t axis, uint8_t *buffer, int32_t size,
                                          int32_t *length);

/** The device's parameter list; buffer rules as TavoGet_SPC_Value.
 *  Tavo_NoData.
 *
 *  @param handle       connection handle from TavoOpen
 *  @param[out] buffer  receives the list
 *  @param size         size of buffer in bytes
 *  @param[out] length  receives the full length in bytes
 *  @return 0 on success, else Tavo_NoData, Tavo_InvalidHandle, a transport error or a refusal of
 *          the device.
 *  @ingroup tavo_panel
 */
TAVO_API uint32_t TavoGet_ParameterList(int32_t handle, uint8_t *buffer, int32_t size,
                                        int32_t *length);

/** The error-compensation table of an axis; buffer rules as
 *  TavoGet_SPC_Value. Tavo_NoData, Tavo_InvChannel.
 *
 *  @param axis         axis handle from TavoGetAxis
 *  @param[out] buffer  receives the table
 *  @param size         size of buffer in bytes
 *  @param[out] length  receives the full length in bytes
 *  @return 0 on success, else Tavo_NoData, Tavo_InvChannel, Tavo_InvalidHandle, a transport error
 *          or a refusal of the device.
 *  @ingroup tavo_panel
 */
TAVO_API uint32_t TavoGet_ErrorCompTable(int32_t axis, uint8_t *buffer, int32_t size,
                                         int32_t *length);

/** Writes a parameter list, which ends with its first "#" after byte 0.
 *  Tavo_InvParamList when the device refuses a package. A list without that
 *  mark is sent in its whole length. The list goes out in packages of up to
 *  1400 of its bytes, each followed by a zero; a list of a multiple of 1400
 *  bytes is followed by a last package of the zero alone, so that every
 *  package announced is sent.
 *
 *  @param handle  connection handle from TavoOpen
 *  @param list    the parameter list
 *  @param length  length of list in bytes; a list longer than 11991 bytes up
 *                 to and including its end mark is refused before anything
 *                 is sent
 *  @return 0 on success, else Tavo_ParamInvalid, Tavo_InvParamList, Tavo_InvalidHandle, a transport
 *          error or a refusal of the device.
 *  @ingroup tavo_panel
 */
TAVO_API uint32_t TavoSet_ParameterList(int32_t handle, const uint8_t *list, uint32_t length);

/** Writes an error-compensation table, which ends with its first "#" after
 *  byte 0. Tavo_InvCmpTable when the device refuses a package. Without that
 *  mark, and in its packages, the table is sent as TavoSet_ParameterList
 *  sends a list.
 *
 *  @param handle  connection handle from TavoOpen
 *  @param table   the error-compensation table
 *  @param length  length of table in bytes; a table longer than 11991 bytes
 *                 up to and including its end mark is refused before anything
 *                 is sent
 *  @return 0 on success, else Tavo_ParamInvalid, Tavo_InvCmpTable, Tavo_InvalidHandle, a transport
 *          error or a refusal of the device.
 *  @ingroup tavo_panel
 */
TAVO_API uint32_t TavoSet_ErrorCompTable(int32_t handle, const uint8_t *table, uint32_t length);

/** Front panel: clears the lost-trigger errors.
 *
 *  @param handle  connection handle from TavoOpen
 *  @return 0 on success, else Tavo_InvalidHandle, a transport error or a refusal of the device.
 *  @ingroup tavo_panel
 */
TAVO_API uint32_t TavoClearLostTriggerErrors(int32_t handle);

/** The device's LCD record; *replyLength receives its full length, a record
 *  longer than capacity is cut and terminated inside the buffer.
 *
 *  @param handle            connection handle from TavoOpen
 *  @param[out] buffer       receives the LCD record
 *  @param capacity          size of buffer in bytes
 *  @param[out] replyLength  receives the full length of the record
 *  @return 0 on success, else Tavo_InvalidHandle, a transport error or a refusal of the device.
 *  @ingroup tavo_panel
 */
TAVO_API uint32_t TavoGet_LCD_Data(int32_t handle, uint8_t *buffer, uint32_t capacity,
                                   int32_t *replyLength);

#ifdef __cplusplus
}
#endif

#endif /* TAVOLINK_H */
