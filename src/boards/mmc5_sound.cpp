// The MMC5's sound: two pulse channels (duty, volume and an 11-bit period;
// no sweep, no envelope) and an 8-bit PCM register output as it stands. The
// channels render lazily, up to the present CPU cycle, before each change and
// at the end of the frame, in either quality of the sound unit.
#include <cstring>

#include "boards/mmc5.h"
#include "sound.h"
#include "x6502.h"
#include "zamo.h"

struct MMC5SoundState {
    uint16_t period[2];     // 11 bits
    uint8_t dutyVolume[2];  // bits 6-7 duty, bits 0-3 volume
    uint8_t enable;         // last value written to 0x5015
    uint8_t running;        // bit n: pulse n may sound
    uint8_t pcmValue;
    uint8_t pcmControl;     // bit 6 silences the PCM output
    int32_t dutyStep[2];    // 0-7
    int32_t lastPosition[3];  // pulse 1, pulse 2, PCM: rendered up to here
    int32_t periodCounter[2];
};

static MMC5SoundState MMC5Sound;
static void (*sfun)(int32_t channel);
static void (*psfun)(void);

// A pulse is high while its duty step is below the threshold of its duty.
static constexpr int32_t dutyThreshold[4] = {1, 2, 4, 6};

StateField MMC5Sound_StateRegs[] = {
    {&MMC5Sound.period[0], 2 | SFMULTI, "SDW0"},
    {&MMC5Sound.period[1], 2 | SFMULTI, "SDW1"},
    {MMC5Sound.dutyVolume, 2, "SDEV"},
    {&MMC5Sound.enable, 1, "SDEN"},
    {&MMC5Sound.running, 1, "SDRU"},
    {&MMC5Sound.pcmValue, 1, "SDRW"},
    {&MMC5Sound.pcmControl, 1, "SDRC"},
    {nullptr, 0, nullptr},
};

static bool PulseSounds(int32_t channel) {
    return MMC5Sound.period[channel] > 6 && (MMC5Sound.running & (1 << channel));
}

static bool PCMSounds(void) { return !(MMC5Sound.pcmControl & 0x40) && MMC5Sound.pcmValue; }

// Low quality: positions in sixteenths of an output sample.
static void Do5SQ(int32_t channel) {
    const int32_t start = MMC5Sound.lastPosition[channel];
    const int32_t end = (int32_t)LQPosition();
    if (end <= start) return;
    MMC5Sound.lastPosition[channel] = end;
    if (!PulseSounds(channel)) return;
    const int32_t amplitude = (MMC5Sound.dutyVolume[channel] & 0x0F) << 4;
    const int32_t threshold = dutyThreshold[MMC5Sound.dutyVolume[channel] >> 6];
    const int32_t reload = (MMC5Sound.period[channel] + 1) << 18;
    int32_t step = MMC5Sound.dutyStep[channel];
    int32_t counter = MMC5Sound.periodCounter[channel];
    for (int32_t p = start; p < end; p++) {
        if (step < threshold) Wave[p >> 4] += amplitude;
        counter -= nesincsize;
        while (counter <= 0) {
            counter += reload;
            step = (step + 1) & 7;
        }
    }
    MMC5Sound.dutyStep[channel] = step;
    MMC5Sound.periodCounter[channel] = counter;
}

static void Do5PCM(void) {
    const int32_t start = MMC5Sound.lastPosition[2];
    const int32_t end = (int32_t)LQPosition();
    if (end <= start) return;
    MMC5Sound.lastPosition[2] = end;
    if (!PCMSounds()) return;
    const int32_t level = MMC5Sound.pcmValue << 1;
    for (int32_t p = start; p < end; p++) Wave[p >> 4] += level;
}

// High quality: positions in CPU cycles of WaveHi.
static void Do5SQHQ(int32_t channel) {
    const int32_t start = MMC5Sound.lastPosition[channel];
    const int32_t end = HQPosition();
    if (end <= start) return;
    MMC5Sound.lastPosition[channel] = end;
    if (!PulseSounds(channel)) return;
    const int32_t amplitude = (MMC5Sound.dutyVolume[channel] & 0x0F) << 8;
    const int32_t threshold = dutyThreshold[MMC5Sound.dutyVolume[channel] >> 6];
    const int32_t reload = (MMC5Sound.period[channel] + 1) << 1;
    int32_t step = MMC5Sound.dutyStep[channel];
    int32_t counter = MMC5Sound.periodCounter[channel];
    for (int32_t t = start; t < end; t++) {
        if (step < threshold) WaveHi[t] += amplitude;
        if (--counter <= 0) {
            counter = reload;
            step = (step + 1) & 7;
        }
    }
    MMC5Sound.dutyStep[channel] = step;
    MMC5Sound.periodCounter[channel] = counter;
}

static void Do5PCMHQ(void) {
    const int32_t start = MMC5Sound.lastPosition[2];
    const int32_t end = HQPosition();
    if (end <= start) return;
    MMC5Sound.lastPosition[2] = end;
    if (!PCMSounds()) return;
    const int32_t level = MMC5Sound.pcmValue << 5;
    for (int32_t t = start; t < end; t++) WaveHi[t] += level;
}

static void MMC5RunSound(int32_t count) {
    Do5SQ(0);
    Do5SQ(1);
    Do5PCM();
    for (int32_t& position : MMC5Sound.lastPosition) position = count;
}

static void MMC5RunSoundHQ(void) {
    Do5SQHQ(0);
    Do5SQHQ(1);
    Do5PCMHQ();
}

static void MMC5HiSync(int32_t kept) {
    for (int32_t& position : MMC5Sound.lastPosition) position = kept;
}

static void RenderPulse(int32_t channel) {
    if (sfun) sfun(channel);
}
static void RenderPCM(void) {
    if (psfun) psfun();
}

void Mapper5_SW(uint32_t A, uint8_t V) {
    GameExpSound.FillLQ = MMC5RunSound;
    GameExpSound.FillHQ = MMC5RunSoundHQ;
    A &= 0x1F;
    const int32_t channel = (int32_t)(A >> 2) & 1;
    switch (A) {
        case 0x00:
        case 0x04:
            RenderPulse(channel);
            MMC5Sound.dutyVolume[channel] = V;
            break;
        case 0x02:
        case 0x06:
            RenderPulse(channel);
            MMC5Sound.period[channel] = (uint16_t)((MMC5Sound.period[channel] & 0x700) | V);
            break;
        // The time before the write sounds at the old period, as for the
        // low byte.
        case 0x03:
        case 0x07:
            RenderPulse(channel);
            MMC5Sound.period[channel] = (uint16_t)((MMC5Sound.period[channel] & 0xFF) | (V & 7) << 8);
            MMC5Sound.running |= (uint8_t)(1 << channel);
            break;
        case 0x10:
            RenderPCM();
            MMC5Sound.pcmControl = V;
            break;
        case 0x11:
            RenderPCM();
            MMC5Sound.pcmValue = V;
            break;
        case 0x15:
            RenderPulse(0);
            RenderPulse(1);
            MMC5Sound.enable = V;
            MMC5Sound.running &= V;
            break;
    }
}

void Mapper5_ESI(void) {
    if (!FSettings.soundRate) {
        sfun = nullptr;
        psfun = nullptr;
    } else if (FSettings.soundQuality <= 0) {
        sfun = Do5SQ;
        psfun = Do5PCM;
    } else {
        sfun = Do5SQHQ;
        psfun = Do5PCMHQ;
    }
    memset(MMC5Sound.lastPosition, 0, sizeof MMC5Sound.lastPosition);
    memset(MMC5Sound.periodCounter, 0, sizeof MMC5Sound.periodCounter);
    GameExpSound.SettingsChanged = Mapper5_ESI;
    GameExpSound.ResyncHQ = MMC5HiSync;
}

void MMC5Sound_Clear(void) { MMC5Sound = {}; }
