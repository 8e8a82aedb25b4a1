// The SDL host: the settings and run state its parts share, and the calls
// between its parts (entry and game run, video, sound, input).
#pragma once
#include <csignal>
#include <cstdint>

#include "args.h"
#include "config.h"
#include "driver.h"

// ---- Entry, game run and signals (main.cpp) ----

// Emulation option bits of eoptions.
enum : int32_t {
    EO_NO8LIM = 0x1,       // no limit of 8 sprites per scanline
    EO_CLIPSIDES = 0x8,    // the leftmost and rightmost 8 columns are not shown
    EO_SNAPNAME = 0x10,    // snapshot names carry the game's name
    EO_NOFOURSCORE = 0x20, // Four Score emulation off
    EO_NOTHROTTLE = 0x40,  // no clock pacing when there is no sound
    EO_GAMEGENIE = 0x80,
    EO_PAL = 0x100,        // PAL for games that do not fix a video system
    EO_LOWPASS = 0x200,
};

extern int32_t eoptions;
extern GameInfo* CurGame;  // the running game; null ends the frame loop
extern int32_t gametype;   // CurGame's kind, for the hot keys
extern int32_t NoWaiting;  // bit 0 set while fast-forward is held
extern char* DrBaseDirectory;
extern char* cpalette;     // custom palette file, or null
extern char* soundrecfn;   // WAV file to record into, or null
extern int32_t srendlinev[2], erendlinev[2];  // drawn lines, index 0 NTSC, 1 PAL

// A stopping signal that arrived (0 none); the frame loop and the binding
// window's wait end on it.
extern volatile sig_atomic_t pendingSignal;
// Stopping signals are noted in pendingSignal from now on, crash signals end
// the program at once.
void InstallSignals(void);

int32_t CLImain(int argc, char* argv[]);
int32_t LoadGame(const char* path);
// The host's close of the running game (the core has a CloseGame of its
// own): 0 when no game is loaded, else 1.
int32_t DriverCloseGame(void);
void DriverKill(void);
void ZAMOD_Update(uint8_t* picture, int32_t* samples, int32_t count);
uint64_t ZAMOD_GetTime(void);
uint64_t ZAMOD_GetTimeFreq(void);
void DoFun(void);
void ShowUsage(const char* program);
void LockConsole(void);
void UnlockConsole(void);
void UpdateKeyboard(void);

extern ArgEntry ZAMOArgs[];
extern ConfigEntry zamoconfig[];

// ---- Video output (video.cpp) ----

struct DriverSettings {
    int32_t xres, yres;                        // full-screen mode size
    double xscale, yscale, xscalefs, yscalefs;  // whole parts are used
    int32_t efx, efxfs;                        // bit 0 scanlines, bit 1 TV blur
    int32_t bpp;                               // full-screen depth
    int32_t fullscreen;
    int32_t doublebuf;
    int32_t special, specialfs;                // 0 none, 1 hq2x, 2 Scale2x, 3 hq3x, 4 Scale3x
};
extern DriverSettings Settings;

void SetDefaultSettings(void);
// Starts the media layer's video part unless it runs; false when it cannot.
bool StartVideoSubsystem(void);
int32_t InitVideo(GameInfo* game);
int32_t KillVideo(void);
void BlitScreen(uint8_t* picture);
void ToggleFS(void);
uint32_t PtoV(int32_t x, int32_t y);

// ---- Sound output and pacing (sound.cpp) ----

extern int32_t _sound;        // 0: sound off
extern int32_t soundrate;     // output rate in samples per second
extern int32_t soundbufsize;  // ring length in milliseconds
extern int32_t soundq;        // 0 low, 1 high quality
extern int32_t soundvol;      // volume in percent

int32_t InitSound(void);
int32_t KillSound(void);
void SilenceSound(int32_t pause);
uint32_t GetMaxSound(void);
int32_t GetWriteSound(void);
void WriteSound(const int32_t* samples, int32_t count);
void RefreshThrottleFPS(void);
void SpeedThrottle(void);
// The audio callback, run on the media layer's audio thread.
void fillaudio(void* userdata, uint8_t* stream, int length);
// Places of the sound ring for a length in milliseconds at a rate.
constexpr int64_t RING_MIN = 256, RING_MAX = 192000;
uint32_t RingSize(int32_t milliseconds, int32_t rate);

// ---- Input bindings and hot keys (input.cpp) ----

// One logical button's bindings; stored byte for byte in the configuration.
struct ButtonConfig {
    uint8_t kind[4];      // 0 keyboard key, 1 joystick input
    uint8_t joystick[4];  // joystick index (0 for keys)
    uint16_t code[4];     // key symbol; button; 0x8000 + axis (+0x4000 negative); 0x2000 + hat << 8 + mask
    uint32_t count;       // bindings in use, 0 to 4
};
static_assert(sizeof(ButtonConfig) == 20, "ButtonConfig is stored byte for byte");

enum : int32_t { BUTTONC_KEYBOARD = 0, BUTTONC_JOYSTICK = 1 };
constexpr int32_t MAX_JOYSTICKS = 32;

extern int32_t UsrInputType[3];  // the user's devices: port 1, port 2, expansion
extern int32_t InputType[3];     // the active devices
extern ButtonConfig GamePadConfig[4][10];
extern ButtonConfig powerpadsc[2][12];
extern ButtonConfig QuizKingButtons[6];
extern ButtonConfig FTrainerButtons[12];
extern ButtonConfig HyperShotButtons[4];
extern ButtonConfig MahjongButtons[21];
extern ButtonConfig TopRiderButtons[8];
extern ButtonConfig fkbmap[72];

extern int32_t bindingQuit;  // the binding window was closed: the run ends

void InitOtherInput(void);
void ParseGIInput(GameInfo* game);
void InputUserActiveFix(void);
void ZAMOD_UpdateInput(void);
int32_t InitJoysticks(void);
int32_t KillJoysticks(void);
// Device choices and bindings outside their ranges (from a damaged
// configuration file) go back to their defaults.
void CheckInputConfig(void);

void Input1(const char* value);
void Input2(const char* value);
// "-fcexp" (FCExp names the core's expansion device).
void FCExpHandler(const char* value);
void InputCfg(const char* value);
