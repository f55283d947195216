/*
 * Sends the stream's destination to the device and turns its status byte into a result code; a
 * failed exchange returns its own code first.
 */
#include "Tavo_cmd/stream.h"

#include "command_params.h"
#include "tavolink.h"

uint32_t TavoCmd_SetIPForSoftRT(Connection &conn, uint32_t address, uint32_t port)
{
    CommandFor<Cmd_SetDestIPforSoftRT> cmd(conn);
    cmd.Set<"IP">(address).Set<"Port">(port);
    if (uint32_t r = cmd.Execute())
        return r;
    uint32_t status = 0;
    if (uint32_t r = cmd.Get<"Status">(&status))
        return r;
    switch (status) {
    case 0:
        return 0;
    case 2:
        return Tavo_DestIPUnreach;
    case 3:
        return Tavo_BroadcastInv;
    case 4:
        return Tavo_PortNoInv;
    case 5:
        return Tavo_SoftRTEn; // the device streams already, to someone else
    // Status 1 ends here too, as 0 and 2 to 5 are the values with a case.
    default:
        return Tavo_InvalidResponse;
    }
}
