// Input: the device choice per port, the binding tables, the per-frame poll
// of keyboard, joysticks and mouse into the devices' buffers, the hot keys,
// the Family BASIC keyboard capture, barcode entry and the interactive
// binding of buttons ("-inputcfg").
#include <SDL.h>

#include <cstring>
#include <strings.h>

#include "cheatmenu.h"
#include "main.h"

// Turns the host's keys, joysticks and mouse into small data buffers that the core is given by
// address. At a game load ParseGIInput settles which device sits on which port, and InitOtherInput
// then registers the matching buffers. ZAMOD_UpdateInput runs once per frame: it drains the
// events, finds newly pressed keys, runs the hot keys and lastly refills the buffers of the
// connected devices. UsrInputType holds the user's saved choice, while InputType is the choice in
// force and may be overridden by the game. The binding tables, read through DTestButton, can come
// from the built-in defaults, the configuration file or the interactive binding window.
int32_t UsrInputType[3] = {1, 1, 0};
int32_t InputType[3];

namespace {

// One keyboard binding in slot 0. The kind bytes stay 0, so the defaults work as keys only while
// BUTTONC_KEYBOARD is 0.
constexpr ButtonConfig Key(uint16_t sym) { return ButtonConfig{{0, 0, 0, 0}, {0, 0, 0, 0}, {sym, 0, 0, 0}, 1}; }
constexpr ButtonConfig Unbound() { return ButtonConfig{{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0}; }

// The column order is the bit order UpdateGamePad sends: A, B, select, start, up, down, left,
// right, then the two rapid buttons. Only the first pad has keys; the omitted rows are zeroed, so
// their count of 0 makes them unbound.
constexpr ButtonConfig DefaultGamePad[4][10] = {
    {Key(SDLK_KP3), Key(SDLK_KP2), Key(SDLK_TAB), Key(SDLK_RETURN), Key(SDLK_w), Key(SDLK_z), Key(SDLK_a),
     Key(SDLK_s), Unbound(), Unbound()},
};
// Shared by both power pads and by the FTrainer table.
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
// The position in this list is the index into fkbkeys, so reordering entries changes which
// emulated key each host key presses.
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
// Two picture coordinates, then the button bits; GetMouseData fills it for the mouse-driven
// devices.
int32_t MouseData[3];
uint32_t powerpadbuf[2];
uint8_t fkbkeys[72];
uint8_t HyperShotData;
uint32_t MahjongData;
uint8_t QuizKingData;
uint32_t FTrainerData;
uint8_t TopRiderData;
// Byte 0 is set to 1 when a barcode is handed over; bytes 1 to 14 hold up to 13 digits and their
// terminating zero.
uint8_t BWorldData[15];

int32_t cspec;
int32_t cidisabled;  // the Family BASIC keyboard has the keyboard
Uint8* KeyState;
// Flips between 0 and 1 on each gamepad poll and gates the rapid buttons.
int32_t rapid;
SDL_Joystick* Joysticks[MAX_JOYSTICKS];
// Lets KillJoysticks report whether there was anything to stop, which the binding window uses to
// restore the earlier state.
bool joysticksStarted;

// These numbers are written to the configuration file through UsrInputType and also index the name
// list in SetPortDevice, so existing values must not be renumbered.
enum : int32_t { SI_NONE = 0, SI_GAMEPAD = 1, SI_ZAPPER = 2, SI_POWERPADA = 3, SI_POWERPADB = 4, SI_ARKANOID = 5 };
enum : int32_t {
    SIFC_NONE = 0, SIFC_ARKANOID = 1, SIFC_SHADOW = 2, SIFC_4PLAYER = 3, SIFC_FKB = 4, SIFC_HYPERSHOT = 5,
    SIFC_MAHJONG = 6, SIFC_QUIZKING = 7, SIFC_FTRAINERA = 8, SIFC_FTRAINERB = 9, SIFC_OEKAKIDS = 10,
    SIFC_BWORLD = 11, SIFC_TOPRIDER = 12,
};
constexpr int32_t LAST_PORT_DEVICE = SI_ARKANOID;
// Devices of the binding window that are not port devices.
enum : int32_t { BIND_HYPERSHOT = 100, BIND_QUIZKING = 101 };
constexpr int32_t LAST_USER_EXPANSION = SIFC_OEKAKIDS;  // 11 and 12 only when a game asks

// Decodes one joystick binding. Bit 15 marks an axis, with bit 14 for its negative direction and
// the axis number below; otherwise bit 13 marks a hat, with its number in bits 8 to 12 and a
// direction mask in the low byte; anything else is a button number. For example 0xC001 is axis 1
// pushed negative, and 0x2102 is hat 1 pushed right.
int32_t DTestButtonJoy(const ButtonConfig& bc, int slot) {
    if (bc.joystick[slot] >= MAX_JOYSTICKS) return 0;
    SDL_Joystick* joy = Joysticks[bc.joystick[slot]];
    // A joystick that is unplugged or failed to open has a null handle and counts as not pressed.
    if (!joy) return 0;
    uint16_t code = bc.code[slot];
    if (code & 0x8000) {
        int axis = code & 0x3FFF;
        Sint16 value = SDL_JoystickGetAxis(joy, axis);
        // About half of the full travel is needed, so a stick resting slightly off centre presses
        // nothing.
        return (code & 0x4000) ? value <= -16383 : value > 16362;
    }
    // Testing by mask lets a diagonal count for both of its directions: a hat at up and right (3)
    // satisfies a binding for up (1) and one for right (2).
    if (code & 0x2000) return (SDL_JoystickGetHat(joy, (code >> 8) & 0x1F) & (code & 0xFF)) != 0;
    return SDL_JoystickGetButton(joy, code) != 0;
}

// The bindings are alternatives: one pressed slot is enough. An entry with count 0 is never
// pressed.
int32_t DTestButton(const ButtonConfig& bc) {
    for (uint32_t i = 0; i < bc.count && i < 4; i++) {
        if (bc.kind[i] == BUTTONC_KEYBOARD) {
            // KeyState is null until the first poll with a game open, and the range check keeps a
            // bad code from reading past SDL's key array.
            if (KeyState && bc.code[i] < SDLK_LAST && KeyState[bc.code[i]]) return 1;
        } else if (DTestButtonJoy(bc, (int)i)) {
            return 1;
        }
    }
    return 0;
}

// Entry i becomes bit i, so the table order defines the device's bit layout. The largest table
// used here has 21 entries, which fits the 32-bit result.
template <size_t N>
uint32_t ButtonBits(const ButtonConfig (&table)[N]) {
    uint32_t bits = 0;
    for (size_t i = 0; i < N; i++) {
        if (DTestButton(table[i])) bits |= 1u << i;
    }
    return bits;
}

void UpdateGamePad(void) {
    // Must happen once per frame. With a rapid button held, its bit is on in one frame and off in
    // the next, which the game sees as repeated presses.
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
        // Opposite directions cannot be pressed together on a real pad and can confuse games, so
        // both are dropped: bits 0x31 become 0x01.
        if ((bits & 0x30) == 0x30) bits &= ~0x30u;  // up and down
        if ((bits & 0xC0) == 0xC0) bits &= ~0xC0u;  // left and right
        // Each pad takes one byte of the shared word, the first pad lowest; A on the third pad is
        // therefore bit 16.
        data |= bits << (8 * pad);
    }
    JSreturn = data;
}

void GetMouseData(void) {
    int x, y;
    Uint8 buttons = SDL_GetMouseState(&x, &y);
    // PtoV converts window coordinates to picture coordinates packed in one word. A result of
    // 0x00780080 gives 128 in MouseData[0] and 120 in MouseData[1].
    uint32_t picture = PtoV(x, y);
    MouseData[0] = (int32_t)(picture & 0xFFFF);
    MouseData[1] = (int32_t)(picture >> 16);
    MouseData[2] = 0;
    // The left button becomes bit 0 and the right button bit 1; the middle one is ignored.
    if (buttons & SDL_BUTTON(1)) MouseData[2] |= 1;
    if (buttons & SDL_BUTTON(3)) MouseData[2] |= 2;
}

void UpdatePhysicalInput(void) {
    // The devices are first collected in flags because ports share the gamepad and mouse buffers.
    // Polling per port would flip rapid twice with two gamepads connected, leaving it in the same
    // phase every frame.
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
        case SIFC_FKB:
            // The emulated keyboard receives keys only while it has captured the host keyboard;
            // otherwise the same keys act as hot keys.
            if (cidisabled) {
                for (int i = 0; i < 72; i++) fkbkeys[i] = (uint8_t)DTestButton(fkbmap[i]);
            }
            break;
        default: break;
    }
    if (gamepads) UpdateGamePad();
    if (mouse) GetMouseData();
}

// Replaces an entry by its default as a whole when its count or a slot in use is out of range.
// Slots at or beyond count are not examined, since DTestButton does not read them.
template <size_t N>
void CheckTable(ButtonConfig (&table)[N], const ButtonConfig (&defaults)[N]) {
    for (size_t i = 0; i < N; i++) {
        const ButtonConfig& bc = table[i];
        bool bad = bc.count > 4;
        // Testing bad first keeps a count above 4 from running past the slot arrays, and stops a
        // later valid slot from overwriting the verdict on an earlier one.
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

// The comparison is case-sensitive, and an unknown name leaves the earlier choice in place.
void SetPortDevice(int32_t port, const char* value) {
    static const char* const names[] = {"none", "gamepad", "zapper", "powerpada", "powerpadb", "arkanoid"};
    for (int32_t i = 0; i <= LAST_PORT_DEVICE; i++) {
        if (strcmp(value, names[i]) == 0) UsrInputType[port] = i;
    }
}

// The binding window: a small window of its own that takes the key and
// joystick events while the buttons are asked for.
int32_t bcpv, bcpj;
// Rest position by joystick and axis during one wait in DWaitButton.
int32_t LastAx[64][64];
// Lies outside the 16-bit axis range, so no real reading can be mistaken for it.
constexpr int32_t NO_REST = 0x100000;

void ButtonConfigBegin(void) {
    // The results tell ButtonConfigEnd what was running, so that it restarts just that and starts
    // nothing new when binding happens before a game is loaded.
    bcpv = KillVideo();
    bcpj = KillJoysticks();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) < 0) {
        ZAMOD_Message(SDL_GetError());
    } else {
        // The window is one pixel high because the prompts appear in its title bar and on standard
        // output.
        SDL_SetVideoMode(300, 1, 8, 0);
        SDL_WM_SetCaption("Button Config", nullptr);
    }
    InitJoysticks();
}

void ButtonConfigEnd(void) {
    // The window's own joystick handles go first; otherwise InitJoysticks would overwrite them
    // with newly opened ones.
    KillJoysticks();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (bcpv) InitVideo(CurGame);
    if (bcpj) InitJoysticks();
}

void Store(ButtonConfig& bc, int slot, uint8_t kind, uint8_t joystick, uint16_t code) {
    bc.kind[slot] = kind;
    bc.joystick[slot] = joystick;
    bc.code[slot] = code;
}

// A hat pushed away from its centre also ends the wait.
int32_t DWaitButton(const char* prompt, ButtonConfig& bc, int slot) {
    SDL_WM_SetCaption(prompt, nullptr);
    puts(prompt);
    // Forgetting the rest positions for every prompt means an axis must be seen near its centre
    // before it can be bound, so a stick still held from the previous answer is not taken again at
    // once.
    for (auto& axes : LastAx)
        for (int32_t& rest : axes) rest = NO_REST;
    SDL_Event event;
    // If waiting fails, the loop ends with 0 and the slot keeps its previous contents.
    while (SDL_WaitEvent(&event)) {
        switch (event.type) {
            case SDL_KEYDOWN:
                Store(bc, slot, BUTTONC_KEYBOARD, 0, (uint16_t)event.key.keysym.sym);
                return 1;
            case SDL_JOYBUTTONDOWN:
                Store(bc, slot, BUTTONC_JOYSTICK, event.jbutton.which, event.jbutton.button);
                return 1;
            case SDL_JOYHATMOTION:
                // The return to centre is also a hat event and must not be taken as an answer.
                if (event.jhat.value != SDL_HAT_CENTERED) {
                    Store(bc, slot, BUTTONC_JOYSTICK, event.jhat.which,
                          (uint16_t)(0x2000 | ((event.jhat.hat & 0x1F) << 8) | event.jhat.value));
                    return 1;
                }
                break;
            case SDL_JOYAXISMOTION: {
                // Keeps the indexes inside LastAx and the axis number clear of the flag bits in
                // the code.
                if (event.jaxis.which >= 64 || event.jaxis.axis >= 64) break;
                int32_t& rest = LastAx[event.jaxis.which][event.jaxis.axis];
                int32_t value = event.jaxis.value;
                // The first reading within 1000 of zero becomes the rest position; a later one
                // must differ from it by more than 8191. From a rest of 200, 8391 is still ignored
                // and 8392 is accepted. Binding thus takes a lighter push than DTestButtonJoy
                // needs for a press.
                if (rest == NO_REST) {
                    if (value > -1000 && value < 1000) rest = value;
                } else if (value - rest > 8191 || rest - value > 8191) {
                    Store(bc, slot, BUTTONC_JOYSTICK, event.jaxis.which,
                          (uint16_t)(0x8000 | event.jaxis.axis | (value < 0 ? 0x4000 : 0)));
                    return 1;
                }
                break;
            }
            default:
                break;
        }
    }
    return 0;
}

bool SameBinding(const ButtonConfig& bc, int a, int b) {
    return bc.kind[a] == bc.kind[b] && bc.joystick[a] == bc.joystick[b] && bc.code[a] == bc.code[b];
}

// Up to four bindings per button; giving the same input twice ends the list.
void ConfigButton(const char* label, ButtonConfig& bc) {
    char prompt[64];
    // Two answers are always asked for, because a repeat can only be recognised from the second
    // one on.
    for (int slot = 0; slot < 2; slot++) {
        snprintf(prompt, sizeof prompt, "%s (%d)", label, slot + 1);
        DWaitButton(prompt, bc, slot);
    }
    bc.count = 1;
    if (SameBinding(bc, 0, 1)) return;
    for (int slot = 2; slot < 4; slot++) {
        snprintf(prompt, sizeof prompt, "%s (%d)", label, slot + 1);
        DWaitButton(prompt, bc, slot);
        // Set before the comparison so that the repeated slot is left out. Answering z, x, x stops
        // at slot 2 with a count of 2, keeping z and x.
        bc.count = (uint32_t)slot;
        if (SameBinding(bc, slot - 1, slot)) return;
    }
    bc.count = 4;
}

// Asks for every button of one device and writes straight into the live tables, which the
// configuration save later stores. The index is zero-based and unchecked here; InputCfg keeps it
// in range.
void ConfigDevice(int32_t device, int32_t index) {
    static const char* const padNames[10] = {"A", "B", "SELECT", "START", "UP", "DOWN", "LEFT", "RIGHT",
                                             "Rapid A", "Rapid B"};
    static const char* const hyperNames[4] = {"RUN", "JUMP", "RUN", "JUMP"};
    char label[48];
    ButtonConfigBegin();
    switch (device) {
        case SI_GAMEPAD:
            for (int i = 0; i < 10; i++) {
                snprintf(label, sizeof label, "GamePad #%d: %s", index + 1, padNames[i]);
                ConfigButton(label, GamePadConfig[index][i]);
            }
            break;
        // Stands for both power pads, since index picks the table row; SI_POWERPADB has no case of
        // its own.
        case SI_POWERPADA:
            for (int i = 0; i < 12; i++) {
                snprintf(label, sizeof label, "PowerPad %d: %d", index + 1, i + 11);
                ConfigButton(label, powerpadsc[index][i]);
            }
            break;
        case BIND_HYPERSHOT:
            for (int i = 0; i < 4; i++) {
                // Entries 0 and 1 belong to the first player, 2 and 3 to the second, hence i / 2 +
                // 1.
                snprintf(label, sizeof label, "Hyper Shot %d: %s", i / 2 + 1, hyperNames[i]);
                ConfigButton(label, HyperShotButtons[i]);
            }
            break;
        case BIND_QUIZKING:
            for (int i = 0; i < 6; i++) {
                snprintf(label, sizeof label, "Quiz King Buzzer #%d", i + 1);
                ConfigButton(label, QuizKingButtons[i]);
            }
            break;
        default:
            break;
    }
    ButtonConfigEnd();
}

}  // namespace

// Pads two to four start unbound and need the configuration file or "-inputcfg" to become usable.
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
    // Runs during static initialisation, so the configuration file is loaded over these values
    // later and not the other way round. Each copy is sized by its default table, which must have
    // as many entries as its target.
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

// Called after the configuration file is read and again after the options, because both can put
// values into these tables. Later code uses the device numbers and binding codes on the strength
// of this check.
void CheckInputConfig(void) {
    for (int port = 0; port < 2; port++) {
        if (UsrInputType[port] < 0 || UsrInputType[port] > LAST_PORT_DEVICE) UsrInputType[port] = SI_NONE;
    }
    // Devices above the user limit are reset here, although ParseGIInput accepts them from a game.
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
    // The name list must have an entry for every value up to LAST_USER_EXPANSION, in SIFC_ order,
    // or this loop reads past its end.
    for (int32_t i = 0; i <= LAST_USER_EXPANSION; i++) {
        if (strcmp(value, names[i]) == 0) UsrInputType[2] = i;
    }
}

void InputCfg(const char* value) {
    if (strncasecmp(value, "gamepad", 7) == 0) {
        unsigned char c = (unsigned char)value[7];
        // Maps digits to rows 0 to 3: '1' is 49, and 48 % 4 gives 0; '4' gives 3. Other digits
        // wrap around, so '5' is the first pad again and '0' the fourth.
        if (c >= '0' && c <= '9') ConfigDevice(SI_GAMEPAD, (c - 1) % 4);
    } else if (strncasecmp(value, "powerpad", 8) == 0) {
        unsigned char c = (unsigned char)value[8];
        // The low bit of the character picks the pad, so both "powerpad1" and "powerpada" mean the
        // first, and "powerpad2" and "powerpadb" the second. With no character after the name
        // nothing is configured.
        if (c) ConfigDevice(SI_POWERPADA, (c & 1) ? 0 : 1);
    } else if (strcasecmp(value, "hypershot") == 0) {
        ConfigDevice(BIND_HYPERSHOT, 0);
    } else if (strcasecmp(value, "quizking") == 0) {
        ConfigDevice(BIND_QUIZKING, 0);
    }
}

// Puts the user's choice back in force. DriverCloseGame calls it so that a closed game's device
// overrides do not linger, and UsrInputType itself stays as it will be saved.
void InputUserActiveFix(void) { memcpy(InputType, UsrInputType, sizeof InputType); }

// Starts from the user's devices and lets the game replace each one separately. A value out of
// range, such as a negative one, leaves the user's device on that port. It must run before
// InitOtherInput, which registers whatever InputType then holds.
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

// Hands over addresses of file-level buffers, which the per-frame poll refills in place. A
// device's buffer here must be the one UpdatePhysicalInput writes for it, or its input goes
// unseen.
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
    // Stays null for devices without a buffer of their own, such as the four-player adapter, whose
    // extra pads travel in JSreturn.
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
    // Failure also returns 1 but leaves joysticksStarted false, so play continues without
    // joysticks and KillJoysticks has nothing to do.
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) < 0) return 1;
    joysticksStarted = true;
    int count = SDL_NumJoysticks();
    if (count > MAX_JOYSTICKS) count = MAX_JOYSTICKS;
    for (int i = 0; i < count; i++) Joysticks[i] = SDL_JoystickOpen(i);
    return 1;
}

// Returns 1 only if the joystick subsystem was running, and may be called repeatedly. Handles are
// closed and cleared before the subsystem quits, so later polls find null instead of a stale
// handle.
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

namespace {

// Once-per-press keys: pressed[k] is set in the frame key k goes down.
uint8_t keyonce[SDLK_LAST];
uint8_t pressed[SDLK_LAST];
int32_t DIPS;        // bit 0: the VS switch panel is shown
int32_t barcoder;    // barcode entry is open
char bbuf[14];       // the typed digits, zero-terminated
// Number of digits typed, 0 to 13; also the index of the terminating zero in bbuf.
int32_t bbuft;

void TakeKeyPresses(void) {
    for (int k = 0; k < SDLK_LAST; k++) {
        // Must read keyonce before the next line updates it. A key held for three polls gives 1,
        // 0, 0, and has to be released before it can count again.
        pressed[k] = KeyState[k] && !keyonce[k];
        keyonce[k] = KeyState[k] != 0;
    }
}

bool Held(int key) { return KeyState[key] != 0; }
bool Shift(void) { return Held(SDLK_LSHIFT) || Held(SDLK_RSHIFT); }
bool Alt(void) { return Held(SDLK_LALT) || Held(SDLK_RALT); }

// Either the expansion device or the game's special hardware can supply the reader; ToggleBarcode
// uses the same distinction to choose where the digits go.
bool HasBarcodeReader(void) { return InputType[2] == SIFC_BWORLD || cspec == 1; }

// The first call opens an empty entry, the second closes it and delivers the digits.
void ToggleBarcode(void) {
    if (!barcoder) {
        bbuft = 0;
        bbuf[0] = 0;
        barcoder = 1;
        ZAMO_DispMessage("Enter Barcode");
        return;
    }
    barcoder = 0;
    if (InputType[2] == SIFC_BWORLD) {
        // The extra byte is the terminating zero; 13 digits plus it fill bytes 1 to 14 exactly.
        // The flag in byte 0 is set after the digits are in place.
        memcpy(&BWorldData[1], bbuf, (size_t)bbuft + 1);
        BWorldData[0] = 1;
    } else {
        ZAMOI_DatachSet((const uint8_t*)bbuf);
    }
    ZAMO_DispMessage("Barcode Entered");
}

void BarcodeDigit(int digit) {
    // Leaves room for the terminator in the 14-byte buffer; further digits are dropped and the
    // message shows the unchanged text.
    if (bbuft < 13) {
        bbuf[bbuft++] = (char)('0' + digit);
        bbuf[bbuft] = 0;
    }
    ZAMO_DispMessage("Barcode: %s", bbuf);
}

// The console cheat menu runs on standard input and output while the
// emulation, the picture and the sound wait.
void CheatMenu(void) {
    SilenceSound(1);
    KillVideo();
    DoConsoleCheatConfig();
    InitVideo(CurGame);
    SilenceSound(0);
}

// Returns false when the run has ended.
bool HotKeys(void) {
    if (pressed[SDLK_F4]) {
        if (Shift()) {
            ZAMOI_SetRenderDisable(-1, 2);
        } else {
            ZAMOI_SetRenderDisable(2, -1);
        }
    }
    if (pressed[SDLK_RETURN] && Alt()) ToggleFS();
    // Follows the key's state, so unpaced running lasts as long as it is held. The clearing branch
    // also ends the unpaced start, since NoWaiting begins at 1. Other bits are preserved.
    if (Held(SDLK_BACKQUOTE)) {
        NoWaiting |= 1;
    } else {
        NoWaiting &= ~1;
    }
    // F6 and F8 are shared: disk actions here, coin and switch panel for VS games, and F8 for
    // barcode entry on other games with a reader.
    if (gametype == GIT_FDS) {
        if (pressed[SDLK_F6]) ZAMOI_FDSSelect();
        if (pressed[SDLK_F8]) ZAMOI_FDSInsert();
    }
    if (pressed[SDLK_F9]) ZAMOI_SaveSnapshot();
    if (gametype != GIT_NSF) {
        if (pressed[SDLK_F2]) CheatMenu();
        if (pressed[SDLK_F5]) {
            if (Shift()) {
                ZAMOI_SaveMovie(nullptr);
            } else {
                ZAMOI_SaveState(nullptr);
            }
        }
        if (pressed[SDLK_F7]) {
            if (Shift()) {
                ZAMOI_LoadMovie(nullptr);
            } else {
                ZAMOI_LoadState(nullptr);
            }
        }
    }
    if (pressed[SDLK_F1]) ZAMOI_ToggleTileView();
    if (pressed[SDLK_F10]) ZAMOI_ResetNES();
    if (pressed[SDLK_F11]) ZAMOI_PowerNES();
    // The false result makes the caller skip the device poll, since the game has just been closed.
    if (Held(SDLK_F12) || Held(SDLK_ESCAPE)) {
        DriverCloseGame();
        return false;
    }

    bool panel = false;  // digit keys toggle VS switches
    if (gametype == GIT_VSUNI) {
        if (pressed[SDLK_F8]) ZAMOI_VSUniCoin();
        if (pressed[SDLK_F6]) {
            DIPS ^= 1;
            ZAMOI_VSUniToggleDIPView();
        }
        panel = DIPS & 1;
        if (panel) {
            for (int i = 0; i < 8; i++) {
                // Relies on the digit key codes being consecutive: key 1 toggles switch 0 and key
                // 8 toggles switch 7.
                if (pressed[SDLK_1 + i]) ZAMOI_VSUniToggleDIP(i);
            }
        }
    } else {
        if (pressed[SDLK_h]) ZAMOI_NTSCSELHUE();
        if (pressed[SDLK_t]) ZAMOI_NTSCSELTINT();
        // These read the held state, so the adjustment repeats on every poll, unlike the
        // single-step keys around them.
        if (Held(SDLK_MINUS) || Held(SDLK_KP_MINUS)) ZAMOI_NTSCDEC();
        if (Held(SDLK_EQUALS) || Held(SDLK_KP_PLUS)) ZAMOI_NTSCINC();
        if (pressed[SDLK_F8] && HasBarcodeReader()) ToggleBarcode();
    }
    // Drops an open entry when no reader is present, so digits go back to choosing states and
    // movies.
    if (!HasBarcodeReader()) barcoder = 0;

    // A digit has one taker: an open barcode entry first, then the VS switch panel, and otherwise
    // the choice of a state, or of a movie with Shift.
    for (int digit = 0; digit < 10; digit++) {
        if (!pressed[SDLK_0 + digit]) continue;
        if (barcoder) {
            BarcodeDigit(digit);
        } else if (!panel) {
            if (Shift()) {
                ZAMOI_SelectMovie(digit);
            } else {
                ZAMOI_SelectState(digit);
            }
        }
    }
    return true;
}

// Scroll Lock hands the whole keyboard to the emulated Family BASIC keyboard
// and back; while it has it, no hot key acts.
void FamilyKeyboardCapture(void) {
    if (pressed[SDLK_SCROLLOCK]) {
        cidisabled ^= 1;
        ZAMO_DispMessage("Family Keyboard %sabled.", cidisabled ? "en" : "dis");
    }
    // Applied on every poll with this device connected, so the grab follows the flag. While
    // grabbed, keys the window manager would normally take can reach the program.
    SDL_WM_GrabInput(cidisabled ? SDL_GRAB_ON : SDL_GRAB_OFF);
}

}  // namespace

void ZAMOD_UpdateInput(void) {
    SDL_Event event;
    // Draining the queue also makes SDL refresh the key, mouse and joystick states read below, so
    // it has to come first.
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) {
            DriverCloseGame();
            puts("Quit");
        }
    }
    // Reached with no game after a quit event too, because DriverCloseGame clears CurGame.
    if (!CurGame) return;
    KeyState = SDL_GetKeyState(nullptr);
    // Runs before the capture test and during capture as well, so a key held while the keyboard is
    // handed back does not count as newly pressed.
    TakeKeyPresses();

    bool capture = false;
    if (InputType[2] == SIFC_FKB) {
        FamilyKeyboardCapture();
        // Taken after the toggle, so Scroll Lock takes effect in the same frame.
        capture = cidisabled;
    }
    // During capture HotKeys is not called at all, so Escape and F12 reach the emulated keyboard
    // instead of ending the run.
    if (!capture && !HotKeys()) return;
    UpdatePhysicalInput();
}
