// The host program: start-up, the base folder, the option and configuration
// tables, loading and closing the run's one game, the frame loop and its
// hand-off of picture and sound, and the shutdown by signal.
#include "main.h"

#include <SDL.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "handoff.h"
#include "wave.h"

char* DrBaseDirectory;
GameInfo* CurGame;
int32_t gametype;
int32_t NoWaiting = 1;  // the first frame runs unpaced until input is polled
int32_t eoptions;
char* soundrecfn;
char* cpalette;
volatile sig_atomic_t pendingSignal;
int32_t srendlinev[2] = {8, 0};
int32_t erendlinev[2] = {231, 239};

namespace {

int32_t isloaded;
int32_t inited;  // started parts: 1 sound, 2 joysticks, 4 video, 8 keyboard
enum : int32_t { INITED_SOUND = 1, INITED_JOYSTICKS = 2, INITED_VIDEO = 4, INITED_KEYBOARD = 8 };
int32_t uflow;  // the sound ring ran empty

// The host's copies of the core's NTSC colour settings, kept in the
// configuration file.
int32_t DrNTSCCol, DrNTSCTint, DrNTSCHue;

// SIGQUIT stops the run like SIGTERM: left to its default it would end the
// program without the battery save and the configuration.
const int handledSignals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGPIPE, SIGSEGV, SIGFPE,
                              SIGALRM, SIGABRT, SIGUSR1, SIGUSR2, SIGQUIT};

// The video settings as the configuration file gave them, and whether an
// option changed any of them, so that settings the video start refuses are
// not saved (see DropRefusedVideoSettings).
DriverSettings fileSettings;
int32_t videoOptionGiven;

ArgEntry InputArgs[] = {
    {"-inputcfg", nullptr, (void*)&InputCfg, ARG_HANDLER},
    {"-fcexp", nullptr, (void*)&FCExpHandler, ARG_HANDLER},
    {"-input1", nullptr, (void*)&Input1, ARG_HANDLER},
    {"-input2", nullptr, (void*)&Input2, ARG_HANDLER},
    {nullptr, nullptr, nullptr, 0},
};

ArgEntry DriverArgs[] = {
    {"-special", &videoOptionGiven, &Settings.special, ARG_INT},
    {"-specialfs", &videoOptionGiven, &Settings.specialfs, ARG_INT},
    {"-doublebuf", &videoOptionGiven, &Settings.doublebuf, ARG_INT},
    {"-bpp", &videoOptionGiven, &Settings.bpp, ARG_INT},
    {"-xscale", &videoOptionGiven, &Settings.xscale, ARG_DOUBLE},
    {"-yscale", &videoOptionGiven, &Settings.yscale, ARG_DOUBLE},
    {"-efx", &videoOptionGiven, &Settings.efx, ARG_INT},
    {"-xscalefs", &videoOptionGiven, &Settings.xscalefs, ARG_DOUBLE},
    {"-yscalefs", &videoOptionGiven, &Settings.yscalefs, ARG_DOUBLE},
    {"-efxfs", &videoOptionGiven, &Settings.efxfs, ARG_INT},
    {"-xres", &videoOptionGiven, &Settings.xres, ARG_INT},
    {"-yres", &videoOptionGiven, &Settings.yres, ARG_INT},
    {"-fs", &videoOptionGiven, &Settings.fullscreen, ARG_INT},
    {nullptr, nullptr, nullptr, 0},
};

ConfigEntry InputConfig[] = {
    {"UsrInputType", UsrInputType, sizeof UsrInputType},
    {"powerpadsc", powerpadsc, sizeof powerpadsc},
    {"QuizKingButtons", QuizKingButtons, sizeof QuizKingButtons},
    {"FTrainerButtons", FTrainerButtons, sizeof FTrainerButtons},
    {"HyperShotButtons", HyperShotButtons, sizeof HyperShotButtons},
    {"MahjongButtons", MahjongButtons, sizeof MahjongButtons},
    {"GamePadConfig", GamePadConfig, sizeof GamePadConfig},
    {"fkbmap", fkbmap, sizeof fkbmap},
    {nullptr, nullptr, 0},
};

ConfigEntry DriverConfig[] = {
    {"Settings.special", &Settings.special, 4},
    {"Settings.specialfs", &Settings.specialfs, 4},
    {"_doublebuf", &Settings.doublebuf, 4},
    {"_xscale", &Settings.xscale, 8},
    {"_yscale", &Settings.yscale, 8},
    {"_xscalefs", &Settings.xscalefs, 8},
    {"_yscalefs", &Settings.yscalefs, 8},
    {"_bpp", &Settings.bpp, 4},
    {"_efx", &Settings.efx, 4},
    {"_efxfs", &Settings.efxfs, 4},
    {"_fullscreen", &Settings.fullscreen, 4},
    {"_xres", &Settings.xres, 4},
    {"_yres", &Settings.yres, 4},
    {nullptr, nullptr, 0},
};

const char* const DriverUsage[] = {
    "-xres   x\tSet horizontal resolution to x for full screen mode.",
    "-yres   x       Set vertical resolution to x for full screen mode.",
    "-doublebuf x\t",
    "-special(fs) x\tSpecify special scaling filter.",
    "-efx(fs) x\tEnable special effects.  Logically OR the following together:",
    "\t\t 1 = scanlines(for yscale>=2).",
    "\t\t 2 = TV blur(for bpp of 16 or 32).",
    "-fs\t x      Select full screen mode if x is non zero.",
};

const char* const CoreUsage[] = {
    "-cpalette x     Load a custom global palette from file x.",
    "-ntsccol x      Emulate an NTSC's TV's colors.",
    "                 0 = Disabled.",
    "                 1 = Enabled.",
    "-pal x          Emulate a PAL NES if x is 1.",
    "-soundvol x\tSound volume. x is an integral percentage value.",
    "-soundq x\tSets sound quality.",
    "\t\t 0 = Low quality.",
    "\t\t 1 = High quality.",
    "-inputx str\tSelect device mapped to virtual input port x(1-2).",
    "\t\t str may be: none, gamepad, zapper, powerpada, powerpadb,",
    "\t\t\t     arkanoid",
    "-fcexp str\tSelect Famicom expansion port device.",
    "\t\t str may be: none, shadow, arkanoid, 4player, fkb",
    "-inputcfg s\tConfigure virtual input device \"s\".",
    "-nofs x\t\tDisables Four-Score emulation if x is 1.",
    "-gg x           Enable Game Genie emulation if x is 1.",
    "-no8lim x       Disables the 8 sprites per scanline limitation.",
    "                 0 = Limitation enabled.",
    "                 1 = Limitation disabled.",
    "-snapname x\tSelects what type of file name snapshots will have.",
    "\t\t 0 = Numeric(0.png)",
    "\t\t 1 = File base and numeric(mario-0.png)",
    "-nothrottle x\tDisable artificial speed throttling if x is non-zero.",
    "-clipsides x\tClip leftmost and rightmost 8 columns of pixels of video output.",
    "                 0 = No clipping.",
    "                 1 = Clipping.",
    "-slstart x\tSet the first drawn emulated scanline.  Valid values for x are",
    "\t        0 through 239.",
    "-slend x\tSet the last drawn emulated scanline.  Valid values for x are",
    "\t\t0 through 239.",
};

const char* const subFolders[] = {"zms", "zmm", "snaps", "gameinfo", "sav", "cheats"};

// Without HOME the base folder would be the file-system root; the current
// folder's ".zamotron" is used instead, and the user is told so.
char* GetBaseDirectory(void) {
    const char* home = getenv("HOME");
    if (!home || !*home) {
        puts("HOME is not set: settings and saves are kept in .zamotron in the current folder.");
        return strdup(".zamotron");
    }
    return strdup((std::string(home) + "/.zamotron").c_str());
}

void CreateFolders(void) {
    mkdir(DrBaseDirectory, 0700);
    for (const char* name : subFolders) mkdir((std::string(DrBaseDirectory) + "/" + name).c_str(), 0700);
}

std::string ConfigPath(void) { return std::string(DrBaseDirectory) + "/zamo98.cfg"; }

void SaveConfig(void) {
    ZAMOI_GetNTSCTH(&DrNTSCTint, &DrNTSCHue);
    SaveZAMOConfig(ConfigPath().c_str(), zamoconfig);
}

// Values that later index tables or size buffers fall back to their defaults
// when a damaged file or an option put them out of range.
void CheckSettings(void) {
    if (soundrate < 8000 || soundrate > 192000) soundrate = 48000;
    if (soundbufsize < 1 || soundbufsize > 1000) soundbufsize = 24;
    if (soundq != 0 && soundq != 1) soundq = 0;
    if (Settings.special < 0 || Settings.special > 4) Settings.special = 0;
    if (Settings.specialfs < 0 || Settings.specialfs > 4) Settings.specialfs = 0;
    double* scales[] = {&Settings.xscale, &Settings.yscale, &Settings.xscalefs, &Settings.yscalefs};
    const double defaults[] = {2.5, 2.0, 2.0, 2.0};
    for (int i = 0; i < 4; i++) {
        if (!std::isfinite(*scales[i]) || *scales[i] < 0 || *scales[i] > 64) *scales[i] = defaults[i];
    }
    CheckInputConfig();
}

void CheckRenderedLines(void) {
    for (int i = 0; i < 2; i++) {
        if (srendlinev[i] < 0 || srendlinev[i] > 239) srendlinev[i] = 0;
        if (erendlinev[i] < srendlinev[i] || erendlinev[i] > 239) erendlinev[i] = 239;
    }
}

// 64 colours of red, green and blue; a file that is shorter is refused.
void LoadCustomPalette(void) {
    uint8_t rgb[192];
    FILE* file = fopen(cpalette, "rb");
    bool loaded = file && fread(rgb, 1, sizeof rgb, file) == sizeof rgb;
    if (file) fclose(file);
    if (loaded) {
        ZAMOI_SetPaletteArray(rgb);
    } else {
        printf(" Error loading custom palette from file: %s\n", cpalette);
    }
}

void SetSignals(void (*handler)(int)) {
    for (int sig : handledSignals) signal(sig, handler);
}

void PrintSignal(int signum) {
    printf("\nSignal %d has been caught and dealt with...\n", signum);
    const char* line = "Killing your processes is not nice.";
    switch (signum) {
        case SIGHUP: line = "Reach out and hang-up on someone."; break;
        case SIGINT: line = "How DARE you interrupt me!"; break;
        case SIGABRT: line = "Abort, Retry, Ignore, Fail?"; break;
        case SIGFPE: line = "Those darn floating points.  Ne'er know when they'll bite!"; break;
        case SIGSEGV: line = "Iyeeeeeeeee!!!  A segmentation fault has occurred.  Have a fluffy day."; break;
        case SIGPIPE: line = "The pipe has broken!  Better watch out for floods..."; break;
        case SIGALRM: line = "Don't throw your clock at the meowing cats!"; break;
        case SIGTERM: line = "MUST TERMINATE ALL HUMANS"; break;
        default: break;
    }
    puts(line);
}

// A crash signal: the host's parts are stopped and the configuration saved
// (through a temporary file, so a failure leaves the old one whole); the
// game is left open, since its memory may be damaged.
void CloseStuff(int signum) {
    DriverKill();
    PrintSignal(signum);
    exit(1);
}

// A crash signal sent by another process finds the program anywhere, in the
// middle of an allocation or of the media layer, where shutting the host
// down from the handler can itself crash; it is noted, and the frame loop
// ends the run as the handler would, leaving the game open. A real fault,
// or an abort of the program's own, must end the run here: returning would
// only repeat it.
volatile sig_atomic_t pendingCrash;

void CrashSignal(int signum, siginfo_t* info, void*) {
    if (!info || info->si_code > 0 || info->si_pid == getpid() || pendingSignal) CloseStuff(signum);
    pendingCrash = 1;
    pendingSignal = signum;
}

// A stopping signal is only noted here; the frame loop then closes the game
// normally so that saves and recordings are written. A second one while the
// first is still pending (the loop is stuck) ends the program at once.
void NoteSignal(int signum) {
    if (pendingSignal) CloseStuff(signum);
    pendingSignal = signum;
}

void FreeRunTexts(void) {
    free(cpalette);
    cpalette = nullptr;
    free(soundrecfn);
    soundrecfn = nullptr;
    free(DrBaseDirectory);
    DrBaseDirectory = nullptr;
}

// Steps 2 to 5 of the host's close.
void CloseRunningGame(void) {
    ZAMOI_CloseGame();
    DriverKill();
    CurGame = nullptr;
    isloaded = 0;
    if (soundrecfn) ZAMOI_EndWaveRecord();
}

// Settings the video start refused are not kept, or every later start would
// fail too: an option's value gives way to the file's, and the file's own,
// when they were what failed, to the defaults.
void DropRefusedVideoSettings(void) {
    if (videoOptionGiven)
        Settings = fileSettings;
    else
        SetDefaultSettings();
}

void DrawPicture(void* picture) { BlitScreen((uint8_t*)picture); }

void EndBySignal(int signum) {
    SetSignals(SIG_IGN);
    if (pendingCrash) {
        DriverKill();
        PrintSignal(signum);
        exit(1);
    }
    if (!DriverCloseGame()) DriverKill();
    PrintSignal(signum);
    fflush(stdout);
    ZAMOI_Kill();
    FreeRunTexts();
    SDL_Quit();
    exit(1);
}

}  // namespace

void InstallSignals(void) {
    SetSignals(NoteSignal);
    struct sigaction crash {};
    crash.sa_sigaction = CrashSignal;
    crash.sa_flags = SA_SIGINFO;
    sigfillset(&crash.sa_mask);
    for (int sig : {SIGSEGV, SIGFPE, SIGABRT}) sigaction(sig, &crash, nullptr);
}

ArgEntry ZAMOArgs[] = {
    {"-soundbufsize", nullptr, &soundbufsize, ARG_INT},
    {"-soundrate", nullptr, &soundrate, ARG_INT},
    {"-soundq", nullptr, &soundq, ARG_INT},
    {"-sound", nullptr, &_sound, ARG_INT},
    {"-soundvol", nullptr, &soundvol, ARG_INT},
    {"-cpalette", nullptr, &cpalette, ARG_ALLOCTEXT},
    {"-soundrecord", nullptr, &soundrecfn, ARG_ALLOCTEXT},
    {"-ntsccol", nullptr, &DrNTSCCol, ARG_INT},
    {"-pal", nullptr, &eoptions, ARG_FLAGS + EO_PAL},
    {"-lowpass", nullptr, &eoptions, ARG_FLAGS + EO_LOWPASS},
    {"-gg", nullptr, &eoptions, ARG_FLAGS + EO_GAMEGENIE},
    {"-no8lim", nullptr, &eoptions, ARG_FLAGS + EO_NO8LIM},
    {"-snapname", nullptr, &eoptions, ARG_FLAGS + EO_SNAPNAME},
    {"-nofs", nullptr, &eoptions, ARG_FLAGS + EO_NOFOURSCORE},
    {"-clipsides", nullptr, &eoptions, ARG_FLAGS + EO_CLIPSIDES},
    {"-nothrottle", nullptr, &eoptions, ARG_FLAGS + EO_NOTHROTTLE},
    {"-slstart", nullptr, &srendlinev[0], ARG_INT},
    {"-slend", nullptr, &erendlinev[0], ARG_INT},
    {"-slstartp", nullptr, &srendlinev[1], ARG_INT},
    {"-slendp", nullptr, &erendlinev[1], ARG_INT},
    {nullptr, InputArgs, nullptr, 0},
    {nullptr, DriverArgs, nullptr, 0},
    {nullptr, nullptr, nullptr, 0},
};

ConfigEntry zamoconfig[] = {
    {"soundrate", &soundrate, 4},
    {"soundq", &soundq, 4},
    {"_sound", &_sound, 4},
    {"soundvol", &soundvol, 4},
    {"soundbufsize", &soundbufsize, 4},
    {"cpalette", &cpalette, 0},
    {"ntsctint", &DrNTSCTint, 4},
    {"ntschue", &DrNTSCHue, 4},
    {"ntsccol", &DrNTSCCol, 4},
    {"eoptions", &eoptions, 4},
    {"srendlinev", srendlinev, 8},
    {"erendlinev", erendlinev, 8},
    {nullptr, InputConfig, 0},
    {nullptr, DriverConfig, 0},
    {nullptr, nullptr, 0},
};

FILE* ZAMOD_UTF8fopen(const char* path, const char* mode) { return fopen(path, mode); }

void ZAMOD_PrintError(const char* text) { puts(text); }

void ZAMOD_Message(const char* text) { fputs(text, stdout); }

uint64_t ZAMOD_GetTime(void) { return SDL_GetTicks(); }

uint64_t ZAMOD_GetTimeFreq(void) { return 1000; }

void LockConsole(void) {}
void UnlockConsole(void) {}
void UpdateKeyboard(void) {}

void ShowUsage(const char* program) {
    printf("\nUsage is as follows:\n%s <options> filename\n\n", program);
    puts("Options:");
    for (const char* line : DriverUsage) puts(line);
    for (const char* line : CoreUsage) puts(line);
}

void DriverKill(void) {
    SaveConfig();
    SetSignals(SIG_IGN);
    if (inited & INITED_JOYSTICKS) KillJoysticks();
    if (inited & INITED_VIDEO) KillVideo();
    if (inited & INITED_SOUND) KillSound();
    inited = 0;
}

int32_t DriverCloseGame(void) {
    if (!isloaded) return 0;
    CloseRunningGame();
    InputUserActiveFix();
    return 1;
}

int32_t LoadGame(const char* path) {
    if (isloaded) CloseRunningGame();
    GameInfo* game = ZAMOI_LoadGame(path);
    if (!game) return 0;
    CurGame = game;
    ParseGIInput(game);
    RefreshThrottleFPS();
    InstallSignals();
    if (!InitVideo(game)) {
        DropRefusedVideoSettings();
        return 0;
    }
    inited |= INITED_VIDEO;
    if (InitSound())
        inited |= INITED_SOUND;
    else if (soundrecfn)
        // A recording still gets the sound unit's output at the configured
        // rate; the frames are then paced by the clock.
        ZAMOI_Sound(soundrate);
    if (InitJoysticks()) inited |= INITED_JOYSTICKS;
    inited |= INITED_KEYBOARD;
    InitOtherInput();
    if (soundrecfn && !ZAMOI_BeginWaveRecord(soundrecfn)) {
        free(soundrecfn);
        soundrecfn = nullptr;
    }
    isloaded = 1;
    return 1;
}

void ZAMOD_Update(uint8_t* picture, int32_t* samples, int32_t count) {
    bool videoOn = picture && (inited & INITED_VIDEO);
    if (count > 0 && (inited & INITED_SOUND)) {
        static const HandOffRing ring = {GetWriteSound, GetMaxSound, WriteSound};
        HandOffSound(ring, samples, count, NoWaiting, &uflow, videoOn ? DrawPicture : nullptr, picture);
    } else {
        if (!NoWaiting && !(eoptions & EO_NOTHROTTLE)) SpeedThrottle();
        if (videoOn) BlitScreen(picture);
    }
    ZAMOD_UpdateInput();
}

void DoFun(void) {
    uint8_t* picture;
    int32_t* samples;
    int32_t count;
    ZAMOI_Emulate(&picture, &samples, &count, 0);
    ZAMOD_Update(picture, samples, count);
}

int32_t CLImain(int argc, char* argv[]) {
    if (!ZAMOI_Initialize()) return 0;
    DrBaseDirectory = GetBaseDirectory();
    ZAMOI_SetBaseDirectory(DrBaseDirectory);
    CreateFolders();

    if (argc < 2) {
        ShowUsage(argc > 0 && argv[0] ? argv[0] : "zamotron");
        ZAMOI_Kill();
        FreeRunTexts();
        return 0;
    }

    ZAMOI_GetNTSCTH(&DrNTSCTint, &DrNTSCHue);
    LoadZAMOConfig(ConfigPath().c_str(), zamoconfig);
    CheckSettings();
    InputUserActiveFix();
    fileSettings = Settings;

    ParseArguments(argc - 2, argv + 1, ZAMOArgs);
    // The binding window of "-inputcfg" ends on a signal or on its quit
    // event, and so does the run.
    if (pendingSignal) EndBySignal(pendingSignal);
    if (bindingQuit) {
        DriverKill();
        ZAMOI_Kill();
        FreeRunTexts();
        return 1;
    }
    CheckSettings();
    if (cpalette && strcmp(cpalette, "0") == 0) {
        free(cpalette);
        cpalette = nullptr;
    }

    ZAMOI_SetVidSystem((eoptions & EO_PAL) ? 1 : 0);
    ZAMOI_SetGameGenie((eoptions & EO_GAMEGENIE) ? 1 : 0);
    ZAMOI_SetLowPass((eoptions & EO_LOWPASS) ? 1 : 0);
    ZAMOI_DisableSpriteLimitation((eoptions & EO_NO8LIM) ? 1 : 0);
    ZAMOI_SetSnapName((eoptions & EO_SNAPNAME) ? 1 : 0);
    CheckRenderedLines();
    ZAMOI_SetRenderedLines(srendlinev[0], erendlinev[0], srendlinev[1], erendlinev[1]);
    ZAMOI_SetNTSCTH(DrNTSCCol, DrNTSCTint, DrNTSCHue);
    ZAMOI_SetSoundVolume((uint32_t)(soundvol < 0 ? 0 : soundvol));
    ZAMOI_SetSoundQuality(soundq);
    if (cpalette) LoadCustomPalette();

    if (!LoadGame(argv[argc - 1])) {
        DriverKill();
        ZAMOI_Kill();
        FreeRunTexts();
        return 0;
    }

    while (CurGame && !pendingSignal) DoFun();
    if (pendingSignal) EndBySignal(pendingSignal);

    SaveConfig();
    ZAMOI_Kill();
    FreeRunTexts();
    return 1;
}

int main(int argc, char* argv[]) {
    setvbuf(stdout, nullptr, _IOLBF, 0);  // progress lines show as they happen, also in a pipe
    ZAMOD_Message("\nStarting Zamotron 0.98.12...\n");
    if (SDL_Init(SDL_INIT_VIDEO) < 0) {
        printf("Could not initialize SDL: %s.\n", SDL_GetError());
        return -1;
    }
    SetDefaultSettings();
    int32_t ran = CLImain(argc, argv);
    SDL_Quit();
    return ran ? 0 : -1;
}
