// Video output: the SDL video mode for the running game, the host palette the
// core writes, the drawing of each frame through the blitter, the full-screen
// toggle and the mapping of pointer positions back to the picture.
#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "blit.h"
#include "main.h"

DriverSettings Settings;

namespace {

SDL_Surface* screen;
SDL_Surface* IconSurface;
BlitColor psdl[256];
int32_t paletterefresh;
int32_t exs, eys, eefx, sponge;
int32_t srendline, erendline, tlines;
int32_t curbpp;
int32_t inited;  // bit 0: the video part was started here

// The window icon: width, height, bytes per pixel, then red, green, blue per
// pixel, 32 rows of 96 bytes.
struct PlayIcon {
    uint32_t width, height, bytesPerPixel;
    uint8_t data[32 * 32 * 3];
};
PlayIcon zamo_playicon;

// A controller outline on a dark field.
void MakeIcon(void) {
    zamo_playicon.width = 32;
    zamo_playicon.height = 32;
    zamo_playicon.bytesPerPixel = 3;
    for (int y = 0; y < 32; y++) {
        for (int x = 0; x < 32; x++) {
            uint8_t* p = &zamo_playicon.data[(y * 32 + x) * 3];
            bool body = y >= 10 && y < 22 && x >= 3 && x < 29;
            bool cross = (x >= 7 && x < 10 && y >= 12 && y < 20) || (y >= 14 && y < 17 && x >= 5 && x < 12);
            bool buttons = y >= 14 && y < 18 && ((x >= 20 && x < 23) || (x >= 24 && x < 27));
            uint8_t r = 16, g = 16, b = 40;
            if (body) r = g = b = 200;
            if (cross) r = g = b = 30;
            if (buttons) r = 220, g = 30, b = 30;
            p[0] = r;
            p[1] = g;
            p[2] = b;
        }
    }
}

int32_t DrawnWidth(void) { return (eoptions & EO_CLIPSIDES) ? 240 : 256; }

int32_t FilterFactor(int32_t filter) { return (filter == BLIT_HQ3X || filter == BLIT_SCALE3X) ? 3 : 2; }

// The picture's place on the surface: the top-left corner in a window,
// centred in full screen.
void Borders(int32_t* left, int32_t* top) {
    *left = *top = 0;
    if (!screen || !Settings.fullscreen) return;
    *left = (screen->w - DrawnWidth() * exs) / 2;
    if (tlines * eys < screen->h) *top = (screen->h - tlines * eys) / 2;
}

void StopVideoPart(void) {
    if (IconSurface) SDL_FreeSurface(IconSurface);
    IconSurface = nullptr;
    if (inited & 1) {
        if (curbpp > 8) KillBlitToHigh();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        inited &= ~1;
    }
    screen = nullptr;
}

}  // namespace

// An X server may refuse a client that reconnects at once after closing its
// last connection (the binding window, the cheat menu, a full-screen toggle).
// A restart therefore keeps to the driver that worked before (the media layer
// would otherwise fall back to another one, a text terminal's), and a failed
// start is tried a few more times before it counts.
bool StartVideoSubsystem(void) {
    static char driver[32];
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        if (!driver[0]) SDL_VideoDriverName(driver, sizeof driver);
        return true;
    }
    if (driver[0]) setenv("SDL_VIDEODRIVER", driver, 1);
    for (int attempt = 0; attempt < 5; attempt++) {
        if (attempt) SDL_Delay(200);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    }
    return false;
}

void SetDefaultSettings(void) {
    Settings.xres = 640;
    Settings.yres = 480;
    Settings.xscale = 2.5;
    Settings.yscale = 2.0;
    Settings.xscalefs = 2.0;
    Settings.yscalefs = 2.0;
    Settings.efx = 0;
    Settings.efxfs = 0;
    Settings.bpp = 8;
    Settings.fullscreen = 0;
    Settings.doublebuf = 0;
    Settings.special = 0;
    Settings.specialfs = 0;
}

void ZAMOD_SetPalette(uint8_t index, uint8_t r, uint8_t g, uint8_t b) {
    psdl[index].r = r;
    psdl[index].g = g;
    psdl[index].b = b;
    paletterefresh = 1;
}

void ZAMOD_GetPalette(uint8_t index, uint8_t* r, uint8_t* g, uint8_t* b) {
    *r = psdl[index].r;
    *g = psdl[index].g;
    *b = psdl[index].b;
}

int32_t InitVideo(GameInfo* game) {
    ZAMO_printf("Initializing video...");
    ZAMOI_GetCurrentVidSystem(&srendline, &erendline);
    sponge = Settings.fullscreen ? Settings.specialfs : Settings.special;

    if (!StartVideoSubsystem()) {
        ZAMOD_PrintError(SDL_GetError());
        return 0;
    }
    inited |= 1;
    SDL_ShowCursor(0);
    tlines = erendline - srendline + 1;

    const SDL_VideoInfo* info = SDL_GetVideoInfo();
    Uint32 flags = SDL_HWPALETTE;
    if (info && info->hw_available) flags |= SDL_HWSURFACE;
    if (Settings.fullscreen) flags |= SDL_FULLSCREEN;
    if (Settings.doublebuf && info && info->hw_available) flags |= SDL_DOUBLEBUF;

    int32_t width = DrawnWidth();
    if (Settings.fullscreen) {
        exs = (int32_t)Settings.xscalefs;
        eys = (int32_t)Settings.yscalefs;
        eefx = Settings.efxfs;
        // A filter draws at its own factor whatever the scales say, so the
        // picture is sized, checked and placed with that factor.
        if (sponge) exs = eys = FilterFactor(sponge);
        if (Settings.xres < width * exs || exs < 1) {
            ZAMOD_PrintError("xscale out of bounds.");
            StopVideoPart();
            return 0;
        }
        if (Settings.yres < eys * tlines || eys < 1) {
            ZAMOD_PrintError("yscale out of bounds.");
            StopVideoPart();
            return 0;
        }
        screen = SDL_SetVideoMode(Settings.xres, Settings.yres, Settings.bpp, flags);
    } else {
        exs = (int32_t)Settings.xscale;
        eys = (int32_t)Settings.yscale;
        eefx = Settings.efx;
        int32_t depth = 8;
        if (sponge) {
            exs = eys = FilterFactor(sponge);
            eefx = 0;
            depth = (sponge == BLIT_HQ2X || sponge == BLIT_HQ3X) ? 32 : (info ? info->vfmt->BitsPerPixel : 8);
        }
        // A scale below 1 would draw nothing and divide by zero in PtoV.
        if (exs < 1) {
            ZAMOD_PrintError("xscale out of bounds.");
            StopVideoPart();
            return 0;
        }
        if (eys < 1) {
            ZAMOD_PrintError("yscale out of bounds.");
            StopVideoPart();
            return 0;
        }
        screen = SDL_SetVideoMode(width * exs, eys * tlines, depth, flags);
    }
    if (!screen) {
        ZAMOD_PrintError(SDL_GetError());
        StopVideoPart();
        return 0;
    }

    curbpp = screen->format->BitsPerPixel;
    ZAMO_printf(" Video Mode: %d x %d x %d bpp %s\n", screen->w, screen->h, curbpp,
                Settings.fullscreen ? "full screen" : "");
    if (curbpp != 8 && curbpp != 16 && curbpp != 24 && curbpp != 32) {
        ZAMO_printf("  Sorry, %dbpp modes are not supported by Zamotron.  Supported bit depths are 8bpp, 16bpp, and "
                    "32bpp.\n",
                    curbpp);
        curbpp = 8;
        StopVideoPart();
        return 0;
    }

    const char* title = game && game->title ? game->title : "Zamotron";
    SDL_WM_SetCaption(title, title);
    MakeIcon();
    IconSurface = SDL_CreateRGBSurfaceFrom(zamo_playicon.data, 32, 32, 24, 32 * 3, 0xFF0000, 0x00FF00, 0x0000FF, 0);
    if (IconSurface) SDL_WM_SetIcon(IconSurface, nullptr);
    paletterefresh = 1;

    if (curbpp > 8) {
        const SDL_PixelFormat* f = screen->format;
        if (!InitBlitToHigh(curbpp / 8, f->Rmask, f->Gmask, f->Bmask, eefx, sponge)) {
            curbpp = 8;
            StopVideoPart();
            return 0;
        }
    }
    return 1;
}

int32_t KillVideo(void) {
    if (!(inited & 1)) return 0;
    StopVideoPart();
    return 1;
}

void BlitScreen(uint8_t* picture) {
    if (!screen) return;
    if (paletterefresh) {
        if (curbpp == 8) {
            SDL_Color colors[256];
            for (int i = 0; i < 256; i++) colors[i] = SDL_Color{psdl[i].r, psdl[i].g, psdl[i].b, 0};
            SDL_SetPalette(screen, SDL_PHYSPAL, colors, 0, 256);
        } else {
            SetPaletteBlitToHigh(psdl);
        }
        paletterefresh = 0;
    }
    if (SDL_MUSTLOCK(screen) && SDL_LockSurface(screen) < 0) return;

    int32_t width = DrawnWidth();
    int32_t left, top;
    Borders(&left, &top);
    uint8_t* dest = (uint8_t*)screen->pixels + top * screen->pitch + left * screen->format->BytesPerPixel;
    const uint8_t* src = picture + srendline * 256 + ((eoptions & EO_CLIPSIDES) ? 8 : 0);
    if (curbpp == 8) {
        Blit8To8(src, dest, width, tlines, screen->pitch, exs, eys, eefx, sponge);
    } else {
        Blit8ToHigh(src, dest, width, tlines, screen->pitch, exs, eys);
    }

    if (SDL_MUSTLOCK(screen)) SDL_UnlockSurface(screen);
    SDL_UpdateRect(screen, left, top, width * exs, tlines * eys);
    if (screen->flags & SDL_DOUBLEBUF) SDL_Flip(screen);
}

void ToggleFS(void) {
    StopVideoPart();
    Settings.fullscreen = !Settings.fullscreen;
    if (!InitVideo(CurGame)) {
        Settings.fullscreen = !Settings.fullscreen;
        InitVideo(CurGame);
    }
}

// In full screen the borders around the centred picture are taken off, so
// the pointer lands on the pixel under it.
uint32_t PtoV(int32_t x, int32_t y) {
    int32_t left, top;
    Borders(&left, &top);
    x -= left;
    y -= top;
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    int32_t sx = exs > 0 ? exs : 1;
    int32_t sy = eys > 0 ? eys : 1;
    uint32_t px = (uint32_t)(x / sx + ((eoptions & EO_CLIPSIDES) ? 8 : 0)) & 0xFFFF;
    uint32_t py = (uint32_t)(y / sy + srendline);
    return px | (py << 16);
}
