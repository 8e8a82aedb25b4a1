// Names of every per-game and base-folder file, and the base folder.
#include "filenames.h"

#include <sys/stat.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "md5.h"
#include "movie.h"
#include "state.h"
#include "zamo.h"

// Builds the paths of per-game and base-folder files from shared text buffers.
// ZAMOI_SetBaseDirectory fills the base folder and GetFileBase splits the image path into folder,
// name and extension; both need to run before a name that uses their parts is asked for.
// ZAMO_MakeFName then picks a pattern by kind, takes an override folder from odirs where the kind
// has one set, and returns a newly allocated text. A part that did not fit sets a flag, and later
// requests that depend on it return null.
char BaseDirectory[ZAMO_PATH_MAX];
char FileBaseDirectory[ZAMO_PATH_MAX];
char FileBase[ZAMO_PATH_MAX];
char FileExt[ZAMO_PATH_MAX];
// Borrowed pointers, not copies; a null entry means the default folder below BaseDirectory.
const char* odirs[6];

namespace {

// Set when a folder or image path did not fit its text: names built from it
// are refused rather than made from a cut text, which could name another file.
bool baseTooLong = false;
// Covers the image's folder, name and extension together: one that did not fit is enough to set
// it.
bool imageTooLong = false;
// One error per name asked for, though a kind may build two.
bool reportedTooLong = false;

void ReportTooLong() {
    if (!reportedTooLong) ZAMO_PrintError("File name too long (more than %d characters).", ZAMO_PATH_MAX - 1);
    reportedTooLong = true;
}

// Indexed by kind, giving the entry in odirs, or -1 for kinds that no override moves. Kinds 3 and
// 9 both give 2, so saves and FDS files share a folder.
constexpr int32_t kOverrideOfKind[12] = {-1, 0, 1, 2, 3, -1, 4, -1, -1, 2, 0, -1};

// Formats a path into a new allocation; null (with an error) when it would
// exceed the longest path a file name may have.
char* FormatPath(const char* format, ...) __attribute__((format(printf, 1, 2)));
char* FormatPath(const char* format, ...) {
    char text[ZAMO_PATH_MAX];
    va_list ap;
    va_start(ap, format);
    int length = vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    // vsnprintf returns the length the whole text needs, even when it cut it, so 2047 still fits
    // with its terminator and 2048 does not.
    if (length < 0 || length >= ZAMO_PATH_MAX) {
        ReportTooLong();
        return nullptr;
    }
    char* path = (char*)ZAMO_malloc((uint32_t)length + 1);
    if (path) memcpy(path, text, (size_t)length + 1);
    return path;
}

bool Exists(const char* path) {
    struct stat info;
    return stat(path, &info) == 0;
}

// Returns the plain name when a file of that name exists, else the MD5 name.
char* PlainOrMD5(char* plain, char* withMD5) {
    if (plain && Exists(plain)) {
        free(withMD5);
        return plain;
    }
    free(plain);
    return withMD5;
}

// Copies text into a path buffer; false when it does not fit.
bool CopyPart(char* dest, const char* text, size_t length) {
    // The length excludes the terminator, hence >= here. On failure the text is left empty, so
    // callers must keep the result.
    if (length >= (size_t)ZAMO_PATH_MAX) {
        dest[0] = 0;
        return false;
    }
    memcpy(dest, text, length);
    dest[length] = 0;
    return true;
}

}  // namespace

char* ZAMO_MakeFName(int32_t kind, int32_t id, const char* ext) {
    if (kind < 1 || kind > 11) return nullptr;
    // These kinds put the game's MD5 in the name, so they need a loaded game.
    bool perGame = kind == ZAMOMKF_STATE || kind == ZAMOMKF_SAV || kind == ZAMOMKF_FDS || kind == ZAMOMKF_MOVIE;
    if (perGame && !ZAMOGameInfo) return nullptr;
    bool usesBase = kind != ZAMOMKF_IPS;
    bool usesImage = kind != ZAMOMKF_FDSROM && kind != ZAMOMKF_GGROM && kind != ZAMOMKF_NPTEMP &&
                     !(kind == ZAMOMKF_SNAP && !FSettings.snapName);
    reportedTooLong = false;
    if ((usesBase && baseTooLong) || (usesImage && imageTooLong)) {
        ReportTooLong();
        return nullptr;
    }

    // A null must not reach a %s in the patterns below.
    if (!ext) ext = "";
    const char* base = BaseDirectory;
    const char* name = FileBase;
    int32_t overrideEntry = kOverrideOfKind[kind];
    const char* ovr = overrideEntry >= 0 ? odirs[overrideEntry] : nullptr;
    const char* md5 = perGame ? md5_asciistr(ZAMOGameInfo->md5) : "";

    switch (kind) {
        case ZAMOMKF_STATE:
            if (ovr)
                return PlainOrMD5(FormatPath("%s/%s.zm%d", ovr, name, id),
                                  FormatPath("%s/%s.%s.zm%d", ovr, name, md5, id));
            return PlainOrMD5(FormatPath("%s/zms/%s.zm%d", base, name, id),
                              FormatPath("%s/zms/%s.%s.zm%d", base, name, md5, id));
        case ZAMOMKF_SNAP:
            if (FSettings.snapName) {
                if (ovr) return FormatPath("%s/%s-%d.%s", ovr, name, id, ext);
                return FormatPath("%s/snaps/%s-%d.%s", base, name, id, ext);
            }
            if (ovr) return FormatPath("%s/%d.%s", ovr, id, ext);
            return FormatPath("%s/snaps/%d.%s", base, id, ext);
        case ZAMOMKF_SAV:
            if (ovr)
                return PlainOrMD5(FormatPath("%s/%s.%s", ovr, name, ext),
                                  FormatPath("%s/%s.%s.%s", ovr, name, md5, ext));
            return PlainOrMD5(FormatPath("%s/sav/%s.%s", base, name, ext),
                              FormatPath("%s/sav/%s.%s.%s", base, name, md5, ext));
        case ZAMOMKF_CHEAT:
            if (ovr) return FormatPath("%s/%s.cht", ovr, name);
            return FormatPath("%s/cheats/%s.cht", base, name);
        case ZAMOMKF_FDSROM:
            return FormatPath("%s/disksys.rom", base);
        case ZAMOMKF_PALETTE:
            if (ovr) return FormatPath("%s/%s.pal", ovr, name);
            return FormatPath("%s/gameinfo/%s.pal", base, name);
        case ZAMOMKF_GGROM:
            return FormatPath("%s/gg.rom", base);
        case ZAMOMKF_IPS:
            // FileExt keeps its dot, so /roms/game.nes gives /roms/game.nes.ips.
            return FormatPath("%s/%s%s.ips", FileBaseDirectory, name, FileExt);
        case ZAMOMKF_FDS:
            if (ovr) return FormatPath("%s/%s.%s.fds", ovr, name, md5);
            return FormatPath("%s/sav/%s.%s.fds", base, name, md5);
        case ZAMOMKF_MOVIE:
            if (ovr)
                return PlainOrMD5(FormatPath("%s/%s.%d.zmm", ovr, name, id),
                                  FormatPath("%s/%s.%s.%d.zmm", ovr, name, md5, id));
            return PlainOrMD5(FormatPath("%s/zms/%s.%d.zmm", base, name, id),
                              FormatPath("%s/zms/%s.%s.%d.zmm", base, name, md5, id));
        // The range check at the top leaves only kind 11 to arrive here.
        default:
            return FormatPath("%s/m590plqd94fo.tmp", base);
    }
}

void GetFileBase(const char* path) {
    const char* slash = strrchr(path, '/');
    const char* fileName = slash ? slash + 1 : path;
    // An image in the root folder gives an empty text, which still works because the patterns add
    // the slash themselves.
    bool fits = slash ? CopyPart(FileBaseDirectory, path, (size_t)(slash - path))
                      : CopyPart(FileBaseDirectory, ".", 1);

    // A dot counts only when it lies after the file name's first character.
    const char* dot = strrchr(path, '.');
    size_t nameLength = strlen(fileName);
    if (dot && dot > fileName) {
        // CopyPart stands before fits so that it runs even after an earlier failure; otherwise the
        // buffer would keep the previous image's text.
        fits = CopyPart(FileBase, fileName, (size_t)(dot - fileName)) && fits;
        // For game.nes the length is 8 - 4 = 4, which copies .nes with its dot.
        fits = CopyPart(FileExt, dot, nameLength - (size_t)(dot - fileName)) && fits;
    } else {
        fits = CopyPart(FileBase, fileName, nameLength) && fits;
        FileExt[0] = 0;
    }
    imageTooLong = !fits;
}

void ZAMOI_SetBaseDirectory(const char* folder) {
    baseTooLong = !CopyPart(BaseDirectory, folder, strlen(folder));
    reportedTooLong = false;
    if (baseTooLong) ReportTooLong();
}

// The pointer itself is kept, so the folder text must outlive its use here; null restores the
// default folder.
void ZAMOI_SetDirOverride(int32_t entry, const char* folder) {
    if (entry < 0 || entry > 5) return;
    odirs[entry] = folder;
    if (!ZAMOGameInfo) return;
    if (entry == 0) ZAMOSS_CheckStates();
    if (entry == 5) ZAMOMOV_CheckMovies();
}
