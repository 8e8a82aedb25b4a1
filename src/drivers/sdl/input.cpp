// Input: the device choice per port, the binding tables, the per-frame poll
// of keyboard, joysticks and mouse into the devices' buffers, and the hot
// keys.
//
// Built so far: every binding table with its defaults, the option handlers
// for the device choice, the buffers of every device handed to the core, the
// poll of gamepads (rapid buttons, opposing directions), power pads, the
// buttoned expansion devices and the mouse, the quit event, and the hot keys
// for quitting and fast-forward. Still to come: the other hot keys, the
// Family BASIC keyboard capture, barcode entry and interactive binding
// ("-inputcfg" is accepted and does nothing yet).
#include <SDL.h>

#include <cstring>
#include <strings.h>

#include "main.h"

int32_t UsrInputType[3] = {1, 1, 0};
int32_t InputType[3];

namespace {

constexpr ButtonConfig Key(uint16_t sym) { return ButtonConfig{{0, 0, 0, 0}, {0, 0, 0, 0}, {sym, 0, 0, 0}, 1}; }
constexpr ButtonConfig Unbound() { return ButtonConfig{{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0}; }

constexpr ButtonConfig DefaultGamePad[4][10] = {
    {Key(SDLK_KP3), Key(SDLK_KP2), Key(SDLK_TAB), Key(SDLK_RETURN), Key(SDLK_w), Key(SDLK_z), Key(SDLK_a),
     Key(SDLK_s), Unbound(), Unbound()},
};
constexpr ButtonConfig DefaultMat[12] = {
    Key(SDLK_o), Key(SDLK_p),     Key(SDLK_LEFTBRACKET), Key(SDLK_RIGHTBRACKET), Key(SDLK_k),      Key(SDLK_l),
    Key(SDLK_SEMICOLON), Key(SDLK_QUOTE), Key(SDLK_m), Key(SDLK_COMMA), Key(SDLK_PERIOD), Key(SDLK_SLASH),
};
constexpr ButtonConfig DefaultQuizKing[6] = {Key(SDLK_q), Key(SDLK_w), Key(SDLK_e),
                                             Key(SDLK_r), Key(SDLK_t), Key(SDLK_y)};
constexpr ButtonConfig DefaultHyperShot[4] = {Key(SDLK_q), Key(SDLK_w), Key(SDLK_e), Key(SDLK_r)};
constexpr ButtonConfig DefaultMahjong[21] = {
    Key(SDLK_q), Key(SDLK_w), Key(SDLK_e), Key(SDLK_r), Key(SDLK_t), Key(SDLK_a), Key(SDLK_s),
    Key(SDLK_d), Key(SDLK_f), Key(SDLK_g), Key(SDLK_h), Key(SDLK_j), Key(SDLK_k), Key(SDLK_l),
    Key(SDLK_z), Key(SDLK_x), Key(SDLK_c), Key(SDLK_v), Key(SDLK_b), Key(SDLK_n), Key(SDLK_m),
};
constexpr ButtonConfig DefaultTopRider[8] = {Key(SDLK_q), Key(SDLK_w), Key(SDLK_e), Key(SDLK_r),
                                             Key(SDLK_t), Key(SDLK_y), Key(SDLK_u), Key(SDLK_i)};
constexpr ButtonConfig DefaultFkb[72] = {
    Key(SDLK_F1),        Key(SDLK_F2),        Key(SDLK_F3),       Key(SDLK_F4),        Key(SDLK_F5),
    Key(SDLK_F6),        Key(SDLK_F7),        Key(SDLK_F8),       Key(SDLK_1),         Key(SDLK_2),
    Key(SDLK_3),         Key(SDLK_4),         Key(SDLK_5),        Key(SDLK_6),         Key(SDLK_7),
    Key(SDLK_8),         Key(SDLK_9),         Key(SDLK_0),        Key(SDLK_MINUS),     Key(SDLK_EQUALS),
    Key(SDLK_BACKSLASH), Key(SDLK_BACKSPACE), Key(SDLK_ESCAPE),   Key(SDLK_q),         Key(SDLK_w),
    Key(SDLK_e),         Key(SDLK_r),         Key(SDLK_t),        Key(SDLK_y),         Key(SDLK_u),
    Key(SDLK_i),         Key(SDLK_o),         Key(SDLK_p),        Key(SDLK_BACKQUOTE), Key(SDLK_LEFTBRACKET),
    Key(SDLK_RETURN),    Key(SDLK_LCTRL),     Key(SDLK_a),        Key(SDLK_s),         Key(SDLK_d),
    Key(SDLK_f),         Key(SDLK_g),         Key(SDLK_h),        Key(SDLK_j),         Key(SDLK_k),
    Key(SDLK_l),         Key(SDLK_SEMICOLON), Key(SDLK_QUOTE),    Key(SDLK_RIGHTBRACKET), Key(SDLK_INSERT),
    Key(SDLK_LSHIFT),    Key(SDLK_z),         Key(SDLK_x),        Key(SDLK_c),         Key(SDLK_v),
    Key(SDLK_b),         Key(SDLK_n),         Key(SDLK_m),        Key(SDLK_COMMA),     Key(SDLK_PERIOD),
    Key(SDLK_SLASH),     Key(SDLK_RALT),      Key(SDLK_RSHIFT),   Key(SDLK_LALT),      Key(SDLK_SPACE),
    Key(SDLK_DELETE),    Key(SDLK_END),       Key(SDLK_PAGEDOWN), Key(SDLK_UP),        Key(SDLK_LEFT),
    Key(SDLK_RIGHT),     Key(SDLK_DOWN),
};

// Device data buffers handed to the core.
uint32_t JSreturn;
int32_t MouseData[3];
uint32_t powerpadbuf[2];
uint8_t fkbkeys[72];
uint8_t HyperShotData;
uint32_t MahjongData;
uint8_t QuizKingData;
uint32_t FTrainerData;
uint8_t TopRiderData;
uint8_t BWorldData[15];

int32_t cspec;
Uint8* KeyState;
int32_t rapid;
SDL_Joystick* Joysticks[MAX_JOYSTICKS];
bool joysticksStarted;

enum : int32_t { SI_NONE = 0, SI_GAMEPAD = 1, SI_ZAPPER = 2, SI_POWERPADA = 3, SI_POWERPADB = 4, SI_ARKANOID = 5 };
enum : int32_t {
    SIFC_NONE = 0, SIFC_ARKANOID = 1, SIFC_SHADOW = 2, SIFC_4PLAYER = 3, SIFC_FKB = 4, SIFC_HYPERSHOT = 5,
    SIFC_MAHJONG = 6, SIFC_QUIZKING = 7, SIFC_FTRAINERA = 8, SIFC_FTRAINERB = 9, SIFC_OEKAKIDS = 10,
    SIFC_BWORLD = 11, SIFC_TOPRIDER = 12,
};
constexpr int32_t LAST_PORT_DEVICE = SI_ARKANOID;
constexpr int32_t LAST_USER_EXPANSION = SIFC_OEKAKIDS;  // 11 and 12 only when a game asks

int32_t DTestButtonJoy(const ButtonConfig& bc, int slot) {
    if (bc.joystick[slot] >= MAX_JOYSTICKS) return 0;
    SDL_Joystick* joy = Joysticks[bc.joystick[slot]];
    if (!joy) return 0;
    uint16_t code = bc.code[slot];
    if (code & 0x8000) {
        int axis = code & 0x3FFF;
        Sint16 value = SDL_JoystickGetAxis(joy, axis);
        return (code & 0x4000) ? value <= -16383 : value > 16362;
    }
    if (code & 0x2000) return (SDL_JoystickGetHat(joy, (code >> 8) & 0x1F) & (code & 0xFF)) != 0;
    return SDL_JoystickGetButton(joy, code) != 0;
}

int32_t DTestButton(const ButtonConfig& bc) {
    for (uint32_t i = 0; i < bc.count && i < 4; i++) {
        if (bc.kind[i] == BUTTONC_KEYBOARD) {
            if (KeyState && bc.code[i] < SDLK_LAST && KeyState[bc.code[i]]) return 1;
        } else if (DTestButtonJoy(bc, (int)i)) {
            return 1;
        }
    }
    return 0;
}

template <size_t N>
uint32_t ButtonBits(const ButtonConfig (&table)[N]) {
    uint32_t bits = 0;
    for (size_t i = 0; i < N; i++) {
        if (DTestButton(table[i])) bits |= 1u << i;
    }
    return bits;
}

void UpdateGamePad(void) {
    rapid ^= 1;
    uint32_t data = 0;
    for (int pad = 0; pad < 4; pad++) {
        uint32_t bits = 0;
        for (int i = 0; i < 8; i++) {
            if (DTestButton(GamePadConfig[pad][i])) bits |= 1u << i;
        }
        if (rapid) {
            if (DTestButton(GamePadConfig[pad][8])) bits |= 1;
            if (DTestButton(GamePadConfig[pad][9])) bits |= 2;
        }
        if ((bits & 0x30) == 0x30) bits &= ~0x30u;  // up and down
        if ((bits & 0xC0) == 0xC0) bits &= ~0xC0u;  // left and right
        data |= bits << (8 * pad);
    }
    JSreturn = data;
}

void GetMouseData(void) {
    int x, y;
    Uint8 buttons = SDL_GetMouseState(&x, &y);
    uint32_t picture = PtoV(x, y);
    MouseData[0] = (int32_t)(picture & 0xFFFF);
    MouseData[1] = (int32_t)(picture >> 16);
    MouseData[2] = 0;
    if (buttons & SDL_BUTTON(1)) MouseData[2] |= 1;
    if (buttons & SDL_BUTTON(3)) MouseData[2] |= 2;
}

void UpdatePhysicalInput(void) {
    bool gamepads = false, mouse = false;
    for (int port = 0; port < 2; port++) {
        switch (InputType[port]) {
            case SI_GAMEPAD: gamepads = true; break;
            case SI_ZAPPER:
            case SI_ARKANOID: mouse = true; break;
            case SI_POWERPADA:
            case SI_POWERPADB: powerpadbuf[port] = ButtonBits(powerpadsc[port]); break;
            default: break;
        }
    }
    switch (InputType[2]) {
        case SIFC_ARKANOID:
        case SIFC_SHADOW:
        case SIFC_OEKAKIDS: mouse = true; break;
        case SIFC_HYPERSHOT: HyperShotData = (uint8_t)ButtonBits(HyperShotButtons); break;
        case SIFC_MAHJONG: MahjongData = ButtonBits(MahjongButtons); break;
        case SIFC_QUIZKING: QuizKingData = (uint8_t)ButtonBits(QuizKingButtons); break;
        case SIFC_FTRAINERA:
        case SIFC_FTRAINERB: FTrainerData = ButtonBits(FTrainerButtons); break;
        case SIFC_TOPRIDER: TopRiderData = (uint8_t)ButtonBits(TopRiderButtons); break;
        default: break;
    }
    if (gamepads) UpdateGamePad();
    if (mouse) GetMouseData();
}

template <size_t N>
void CheckTable(ButtonConfig (&table)[N], const ButtonConfig (&defaults)[N]) {
    for (size_t i = 0; i < N; i++) {
        const ButtonConfig& bc = table[i];
        bool bad = bc.count > 4;
        for (uint32_t s = 0; !bad && s < bc.count; s++) {
            if (bc.kind[s] == BUTTONC_KEYBOARD) {
                bad = bc.code[s] >= SDLK_LAST;
            } else {
                bad = bc.kind[s] != BUTTONC_JOYSTICK || bc.joystick[s] >= MAX_JOYSTICKS;
            }
        }
        if (bad) table[i] = defaults[i];
    }
}

void SetPortDevice(int32_t port, const char* value) {
    static const char* const names[] = {"none", "gamepad", "zapper", "powerpada", "powerpadb", "arkanoid"};
    for (int32_t i = 0; i <= LAST_PORT_DEVICE; i++) {
        if (strcmp(value, names[i]) == 0) UsrInputType[port] = i;
    }
}

}  // namespace

ButtonConfig GamePadConfig[4][10] = {
    {DefaultGamePad[0][0], DefaultGamePad[0][1], DefaultGamePad[0][2], DefaultGamePad[0][3], DefaultGamePad[0][4],
     DefaultGamePad[0][5], DefaultGamePad[0][6], DefaultGamePad[0][7], DefaultGamePad[0][8], DefaultGamePad[0][9]},
};
ButtonConfig powerpadsc[2][12];
ButtonConfig QuizKingButtons[6];
ButtonConfig FTrainerButtons[12];
ButtonConfig HyperShotButtons[4];
ButtonConfig MahjongButtons[21];
ButtonConfig TopRiderButtons[8];
ButtonConfig fkbmap[72];

namespace {
// The tables that have no single-row initialiser get their defaults before
// main runs.
struct TableDefaults {
    TableDefaults() {
        memcpy(powerpadsc[0], DefaultMat, sizeof DefaultMat);
        memcpy(powerpadsc[1], DefaultMat, sizeof DefaultMat);
        memcpy(QuizKingButtons, DefaultQuizKing, sizeof DefaultQuizKing);
        memcpy(FTrainerButtons, DefaultMat, sizeof DefaultMat);
        memcpy(HyperShotButtons, DefaultHyperShot, sizeof DefaultHyperShot);
        memcpy(MahjongButtons, DefaultMahjong, sizeof DefaultMahjong);
        memcpy(TopRiderButtons, DefaultTopRider, sizeof DefaultTopRider);
        memcpy(fkbmap, DefaultFkb, sizeof DefaultFkb);
    }
} tableDefaults;
}  // namespace

void CheckInputConfig(void) {
    for (int port = 0; port < 2; port++) {
        if (UsrInputType[port] < 0 || UsrInputType[port] > LAST_PORT_DEVICE) UsrInputType[port] = SI_GAMEPAD;
    }
    if (UsrInputType[2] < 0 || UsrInputType[2] > LAST_USER_EXPANSION) UsrInputType[2] = SIFC_NONE;
    for (int pad = 0; pad < 4; pad++) CheckTable(GamePadConfig[pad], DefaultGamePad[pad]);
    CheckTable(powerpadsc[0], DefaultMat);
    CheckTable(powerpadsc[1], DefaultMat);
    CheckTable(QuizKingButtons, DefaultQuizKing);
    CheckTable(FTrainerButtons, DefaultMat);
    CheckTable(HyperShotButtons, DefaultHyperShot);
    CheckTable(MahjongButtons, DefaultMahjong);
    CheckTable(TopRiderButtons, DefaultTopRider);
    CheckTable(fkbmap, DefaultFkb);
}

void Input1(const char* value) { SetPortDevice(0, value); }

void Input2(const char* value) { SetPortDevice(1, value); }

void FCExpHandler(const char* value) {
    static const char* const names[] = {"none",     "arkanoid", "shadow",    "4player",   "fkb",     "hypershot",
                                        "mahjong",  "quizking", "ftrainera", "ftrainerb", "oekakids"};
    for (int32_t i = 0; i <= LAST_USER_EXPANSION; i++) {
        if (strcmp(value, names[i]) == 0) UsrInputType[2] = i;
    }
}

void InputCfg(const char* value) { (void)value; }

void InputUserActiveFix(void) { memcpy(InputType, UsrInputType, sizeof InputType); }

void ParseGIInput(GameInfo* game) {
    InputUserActiveFix();
    if (game) {
        if (game->portDevice[0] >= 0 && game->portDevice[0] <= LAST_PORT_DEVICE) InputType[0] = game->portDevice[0];
        if (game->portDevice[1] >= 0 && game->portDevice[1] <= LAST_PORT_DEVICE) InputType[1] = game->portDevice[1];
        if (game->expansionDevice >= 0 && game->expansionDevice <= SIFC_TOPRIDER) InputType[2] = game->expansionDevice;
        gametype = game->kind;
        cspec = game->specialHardware;
    }
}

void InitOtherInput(void) {
    for (int32_t port = 0; port < 2; port++) {
        switch (InputType[port]) {
            case SI_GAMEPAD: ZAMOI_SetInput(port, SI_GAMEPAD, &JSreturn, 0); break;
            case SI_ZAPPER: ZAMOI_SetInput(port, SI_ZAPPER, MouseData, 1); break;
            case SI_POWERPADA:
            case SI_POWERPADB: ZAMOI_SetInput(port, InputType[port], &powerpadbuf[port], 0); break;
            case SI_ARKANOID: ZAMOI_SetInput(port, SI_ARKANOID, MouseData, 0); break;
            default: ZAMOI_SetInput(port, SI_NONE, nullptr, 0); break;
        }
    }
    void* data = nullptr;
    int32_t attrib = 0;
    switch (InputType[2]) {
        case SIFC_ARKANOID: data = MouseData; break;
        case SIFC_SHADOW:
        case SIFC_OEKAKIDS: data = MouseData; attrib = 1; break;
        case SIFC_FKB: data = fkbkeys; break;
        case SIFC_HYPERSHOT: data = &HyperShotData; break;
        case SIFC_MAHJONG: data = &MahjongData; break;
        case SIFC_QUIZKING: data = &QuizKingData; break;
        case SIFC_FTRAINERA:
        case SIFC_FTRAINERB: data = &FTrainerData; break;
        case SIFC_BWORLD: data = BWorldData; break;
        case SIFC_TOPRIDER: data = &TopRiderData; break;
        default: break;
    }
    ZAMOI_SetInputFC(InputType[2], data, attrib);
    ZAMOI_DisableFourScore((eoptions & EO_NOFOURSCORE) ? 1 : 0);
}

int32_t InitJoysticks(void) {
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) < 0) return 1;
    joysticksStarted = true;
    int count = SDL_NumJoysticks();
    if (count > MAX_JOYSTICKS) count = MAX_JOYSTICKS;
    for (int i = 0; i < count; i++) Joysticks[i] = SDL_JoystickOpen(i);
    return 1;
}

int32_t KillJoysticks(void) {
    if (!joysticksStarted) return 0;
    for (SDL_Joystick*& joy : Joysticks) {
        if (joy) SDL_JoystickClose(joy);
        joy = nullptr;
    }
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    joysticksStarted = false;
    return 1;
}

void ZAMOD_UpdateInput(void) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) {
            DriverCloseGame();
            puts("Quit");
        }
    }
    if (!CurGame) return;
    KeyState = SDL_GetKeyState(nullptr);

    if (KeyState[SDLK_BACKQUOTE]) {
        NoWaiting |= 1;
    } else {
        NoWaiting &= ~1;
    }
    if (KeyState[SDLK_F12] || KeyState[SDLK_ESCAPE]) {
        DriverCloseGame();
        return;
    }
    UpdatePhysicalInput();
}
