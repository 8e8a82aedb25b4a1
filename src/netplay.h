// The local half of a network-play mode whose transport is absent: it can be
// switched on and off, and while it is on the pads come from the (never
// filled) receive buffer and console commands become packets that are built
// but never sent.
#pragma once
#include <cstdint>
#include <vector>

extern int32_t ZAMOnetplay;
extern int32_t numlocal;
extern int32_t netdivisor;
extern int32_t netdcount;
extern uint32_t netjoy;
// The packet built last, kept for inspection since nothing sends it.
extern std::vector<uint8_t> netLastPacket;

// Refuses (returns 0) a divisor below 1 or a local player count outside 1-4.
int32_t ZAMOI_NetplayStart(int32_t localPlayers, int32_t divisor);
void ZAMOI_NetplayStop(void);
void ZAMOI_NetplayText(const uint8_t* text);
void NetplayUpdate(uint8_t* pads);
int32_t ZAMONET_SendCommand(uint8_t cmd, uint32_t length);
int32_t ZAMONET_SendFile(uint8_t cmd, const char* path);
// After a state loaded while the mode is on: the state goes out as a file.
void ZAMONET_SendState(void);
