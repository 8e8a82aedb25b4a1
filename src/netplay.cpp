// Network play without a transport: the mode's switches, the pads it would
// take from the peer, and the packets it would send.
#include "netplay.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <zlib.h>

#include "cheat.h"
#include "driver.h"
#include "filenames.h"
#include "state.h"
#include "utils.h"

int32_t ZAMOnetplay;
int32_t numlocal;
int32_t netdivisor;
int32_t netdcount;
uint32_t netjoy;
std::vector<uint8_t> netLastPacket;

static uint8_t netrecv[5];  // the peer's last pad bytes; nothing fills it

int32_t ZAMOI_NetplayStart(int32_t localPlayers, int32_t divisor) {
    // The count is a packet offset and the divisor a modulus.
    if (divisor < 1 || localPlayers < 1 || localPlayers > 4) return 0;
    ZAMO_FlushGameCheats(nullptr, 0);
    ZAMO_LoadGameCheats(nullptr);
    ZAMOnetplay = 1;
    numlocal = localPlayers;
    netdivisor = divisor;
    netdcount = 0;
    netjoy = 0;
    return 1;
}

// Stopping while the mode is off only prints a message, leaving the cheats untouched.
void ZAMOI_NetplayStop(void) {
    if (!ZAMOnetplay) {
        ZAMO_printf("Check your code!\n");
        return;
    }
    ZAMOnetplay = 0;
    ZAMO_FlushGameCheats(nullptr, 1);
    ZAMO_LoadGameCheats(nullptr);
}

void ZAMOI_NetplayText(const uint8_t*) {}

// Needs a netdivisor of at least 1, which ZAMOI_NetplayStart ensures. As the receive buffer stays
// zero, all four pads read as released; netdcount runs from 0 to netdivisor - 1 and wraps.
void NetplayUpdate(uint8_t* pads) {
    memcpy(pads, netrecv, 4);
    memcpy(&netjoy, netrecv, 4);
    netdcount = (netdcount + 1) % netdivisor;
}

int32_t ZAMONET_SendCommand(uint8_t cmd, uint32_t length) {
    // With two local players the packet has 7 bytes: 0xFF, a zero, the length in bytes 2 to 5 and
    // the command in byte 6. A count of at least 1 keeps the length off the leading 0xFF.
    netLastPacket.assign((size_t)numlocal + 5, 0);
    netLastPacket[0] = 0xFF;
    ZAMO_en32lsb(&netLastPacket[numlocal], length);
    netLastPacket[numlocal + 4] = cmd;
    return 1;
}

int32_t ZAMONET_SendFile(uint8_t, const char* path) {
    FILE* file = ZAMOD_UTF8fopen(path, "rb");
    if (!file) return 0;
    std::vector<uint8_t> data;
    int c;
    while ((c = fgetc(file)) != EOF) data.push_back((uint8_t)c);
    fclose(file);
    // compressBound gives the worst-case size; compress2 then sets packed to the real one, to
    // which the packet is cut. The first four bytes hold the uncompressed size.
    uLongf packed = compressBound((uLong)data.size());
    std::vector<uint8_t> packet(4 + packed);
    if (compress2(packet.data() + 4, &packed, data.data(), (uLong)data.size(), 7) != Z_OK) return 0;
    ZAMO_en32lsb(packet.data(), (uint32_t)data.size());
    packet.resize(4 + packed);
    netLastPacket = packet;
    return 1;
}

void ZAMONET_SendState(void) {
    char* path = ZAMO_MakeFName(ZAMOMKF_NPTEMP, 0, nullptr);
    if (!path) return;
    if (FILE* file = ZAMOD_UTF8fopen(path, "wb")) {
        const int32_t written = ZAMOSS_SaveFP(file);
        // Closing flushes the state to disk before ZAMONET_SendFile opens the same path again. The
        // temporary file is removed whether or not the save worked.
        fclose(file);
        if (written) ZAMONET_SendFile(0x80, path);
    }
    remove(path);
    free(path);
}
