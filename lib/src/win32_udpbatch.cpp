// Receiving datagrams in batches on Windows: Winsock has no call that takes
// several datagrams at once, so the batch is a loop over the single receive
// on the non-blocking socket. Winsock has no socket filter either, so the
// receiver checks each datagram's sender itself.
#include "platform.h"

#include <cstddef>

int32_t Tavo_ReceiveUDPBatch(TavoSocket udpSocket, uint8_t *buffers, uint32_t bufferLength,
                             int32_t count, TavoDatagramInfo *datagrams, bool senders)
{
    int32_t taken = 0;
    while (taken < count) {
        TavoDatagramInfo &d = datagrams[taken];
        d = TavoDatagramInfo{0, -1, 0};
        uint8_t *buffer = buffers + static_cast<size_t>(taken) * bufferLength;
        const int stored =
            Tavo_ReceiveUDP(udpSocket, buffer, bufferLength, &d.Waiting, &d.Received, &d.Sender);
        // The single receive answers 0 both for an empty datagram and for
        // none; only a datagram taken writes the received count.
        if (stored == 0 && d.Received < 0)
            break;
        if (!senders)
            d.Sender = 0;
        ++taken;
    }
    return taken;
}

int Tavo_FilterUDPSender(TavoSocket, uint32_t)
{
    return 0;
}
