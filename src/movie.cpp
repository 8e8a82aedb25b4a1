// Input movies. A movie file is a complete save state followed by a stream of
// records, one per button change or console command:
//   byte: bit 7 command (1) or button (0); bits 5-6 number of frame-count
//         bytes that follow (0-3); bits 0-4 the command, or pad (bits 3-4)
//         and button bit (bits 0-2) whose state toggles;
//   then the frames since the previous record, least significant byte first.
// Command 0 does nothing; it ends the stream and fills long idle stretches.
#include "movie.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "driver.h"
#include "filenames.h"
#include "input.h"
#include "state.h"
#include "video.h"
#include "zamo.h"

int32_t CurrentMovie = 0;
int32_t MovieStatus[10] = {0};
int32_t MovieShow = 0;

namespace {

constexpr int32_t SLOT_COUNT = 10;
constexpr int32_t SHOW_FRAMES = 180;
constexpr uint32_t MAX_COUNT = 0xFFFFFFu;  // three count bytes of ones
constexpr uint8_t COMMAND_RECORD = 0x80;

int32_t current = 0;  // 0 idle; s + 1 recording slot s; -1 - s playing slot s
FILE* slots[SLOT_COUNT] = {nullptr};
uint8_t joop[4] = {0};
uint32_t framets = 0;
uint32_t nextts = 0;
int32_t nextd = -1;

// A recording goes to a temporary file beside its target, which replaces the
// target only once the whole movie has been written and closed, so that a
// failed recording never destroys the movie already there.
std::string recordTarget;
std::string recordTemp;

bool SlotInRange(int32_t slot) { return slot >= 0 && slot < SLOT_COUNT; }
bool Recording() { return current > 0; }
bool Playing() { return current < 0; }
int32_t RecordSlot() { return current - 1; }
int32_t PlaySlot() { return -1 - current; }

// The file of the slot being recorded or played.
FILE*& ActiveFile() { return slots[Recording() ? RecordSlot() : PlaySlot()]; }

// The path of path, or of the selected slot's file; empty when no name can be
// made (no game loaded).
std::string TargetPath(const char* path) {
    if (path) return path;
    char* name = ZAMO_MakeFName(ZAMOMKF_MOVIE, CurrentMovie, nullptr);
    std::string target = name ? name : "";
    free(name);
    return target;
}

// Writes one record: its byte with the length code of framets, then framets
// a byte at a time, which leaves it at 0.
void WriteRecord(uint8_t bits) {
    FILE* fp = ActiveFile();
    if (framets > MAX_COUNT) framets = MAX_COUNT;
    uint8_t length = 0;
    if (framets > 0xFFFF)
        length = 3;
    else if (framets > 0xFF)
        length = 2;
    else if (framets > 0)
        length = 1;
    fputc(bits | (uint8_t)(length << 5), fp);
    while (framets) {
        fputc((int)(framets & 0xFF), fp);
        framets >>= 8;
    }
}

void StopPlayback() {
    FILE*& fp = ActiveFile();
    if (fp) fclose(fp);
    fp = nullptr;
    current = 0;
    ZAMO_DispMessage("Movie playback stopped.");
}

void StopRecording() {
    const int32_t slot = RecordSlot();
    FILE*& fp = ActiveFile();
    WriteRecord(COMMAND_RECORD);
    bool ok = ferror(fp) == 0;
    ok = fclose(fp) == 0 && ok;
    fp = nullptr;
    current = 0;
    ok = ok && rename(recordTemp.c_str(), recordTarget.c_str()) == 0;
    if (!ok) {
        remove(recordTemp.c_str());
        ZAMO_PrintError("Error writing movie file \"%s\"!", recordTarget.c_str());
        return;
    }
    MovieStatus[slot] = 1;
    ZAMO_DispMessage("Movie recording stopped.");
}

void StartRecording(const char* path) {
    const std::string target = TargetPath(path);
    if (target.empty()) return;
    const std::string temp = target + ".tmp";
    FILE* fp = ZAMOD_UTF8fopen(temp.c_str(), "wb");
    if (!fp) return;
    if (!ZAMOSS_SaveFP(fp) || fseek(fp, 0, SEEK_END) != 0 || ferror(fp)) {
        fclose(fp);
        remove(temp.c_str());
        return;
    }
    recordTarget = target;
    recordTemp = temp;
    memset(joop, 0, sizeof joop);
    framets = 0;
    current = CurrentMovie + 1;
    slots[CurrentMovie] = fp;
    ZAMOI_SelectState(-1);
    MovieShow = SHOW_FRAMES;
    ZAMO_DispMessage("-recording movie %d-", CurrentMovie);
}

void StartPlayback(const char* path) {
    const std::string target = TargetPath(path);
    if (target.empty()) return;
    FILE* fp = ZAMOD_UTF8fopen(target.c_str(), "rb");
    if (!fp) return;
    // The state reader checks the whole state before it applies any of it.
    if (!ZAMOSS_LoadFP(fp)) {
        fclose(fp);
        return;
    }
    memset(joop, 0, sizeof joop);
    framets = 0;
    nextts = 0;
    nextd = -1;
    current = -1 - CurrentMovie;
    slots[CurrentMovie] = fp;
    MovieStatus[CurrentMovie] = 1;
    ZAMOI_SelectState(-1);
    MovieShow = SHOW_FRAMES;
    ZAMO_DispMessage("-playing movie %d-", CurrentMovie);
}

void ApplyRecord(uint8_t record) {
    if (record & COMMAND_RECORD)
        ZAMO_DoSimpleCommand(record & 0x1F);
    else
        joop[(record >> 3) & 3] ^= (uint8_t)(1 << (record & 7));
}

// Reads the next record into nextd and nextts; false at the end of the file,
// a record cut short included.
bool ReadRecord(FILE* fp) {
    const int record = fgetc(fp);
    if (record == EOF) return false;
    const int length = (record >> 5) & 3;
    uint32_t count = 0;
    for (int i = 0; i < length; i++) {
        const int byte = fgetc(fp);
        if (byte == EOF) return false;
        count |= (uint32_t)byte << (8 * i);
    }
    // A one- or two-byte count of 0 carries one more byte above it.
    if ((length == 1 || length == 2) && count == 0) {
        const int byte = fgetc(fp);
        if (byte == EOF) return false;
        count = (uint32_t)byte << (8 * length);
    }
    nextts = count;
    nextd = record;
    framets = 0;
    return true;
}

void RecordPads(const uint8_t* pads) {
    for (int pad = 0; pad < 4; pad++) {
        if (pads[pad] == joop[pad]) {
            if (framets == MAX_COUNT) WriteRecord(COMMAND_RECORD);
            continue;
        }
        const uint8_t changed = pads[pad] ^ joop[pad];
        for (int bit = 0; bit < 8; bit++)
            if (changed & (1 << bit)) WriteRecord((uint8_t)((pad << 3) | bit));
        joop[pad] = pads[pad];
    }
    framets++;
}

void PlayPads(uint8_t* pads) {
    if (framets == nextts) {
        do {
            if (nextd != -1) {
                ApplyRecord((uint8_t)nextd);
                // A command may have stopped or replaced the movie.
                if (!Playing()) return;
            }
            if (!ReadRecord(ActiveFile())) {
                StopPlayback();
                return;
            }
        } while (nextts == 0);
    }
    memcpy(pads, joop, sizeof joop);
    framets++;
}

}  // namespace

void ZAMOI_SaveMovie(const char* path) {
    if (Playing()) return;
    if (Recording())
        StopRecording();
    else
        StartRecording(path);
}

void ZAMOI_LoadMovie(const char* path) {
    if (Recording()) return;
    if (Playing())
        StopPlayback();
    else
        StartPlayback(path);
}

void ZAMOI_SelectMovie(int32_t slot) {
    if (slot == -1) {
        MovieShow = 0;
        return;
    }
    if (!SlotInRange(slot)) return;
    ZAMOI_SelectState(-1);
    CurrentMovie = slot;
    MovieShow = SHOW_FRAMES;
    if (Playing())
        ZAMO_DispMessage("-playing movie %d-", PlaySlot());
    else if (Recording())
        ZAMO_DispMessage("-recording movie %d-", RecordSlot());
    else
        ZAMO_DispMessage("-select movie-");
}

void ZAMOMOV_CheckMovies(void) {
    for (int32_t slot = 0; slot < SLOT_COUNT; slot++) {
        char* path = ZAMO_MakeFName(ZAMOMKF_MOVIE, slot, nullptr);
        FILE* fp = path ? ZAMOD_UTF8fopen(path, "rb") : nullptr;
        MovieStatus[slot] = fp ? 1 : 0;
        if (fp) fclose(fp);
        free(path);
    }
}

void ZAMOMOV_Stop(void) {
    if (Playing()) StopPlayback();
}

void ZAMOMOV_Close(void) {
    if (Recording())
        StopRecording();
    else
        ZAMOMOV_Stop();
}

int32_t ZAMOMOV_IsPlaying(void) { return Playing() ? 1 : 0; }

void ZAMOMOV_AddCommand(int32_t command) {
    if (!Recording()) return;
    WriteRecord((uint8_t)(COMMAND_RECORD | (command & 0x1F)));
}

void ZAMOMOV_AddJoy(uint8_t* pads) {
    if (Recording())
        RecordPads(pads);
    else if (Playing())
        PlayPads(pads);
}

void ZAMO_DrawMovies(uint8_t* frame) {
    if (MovieShow <= 0) return;
    ZAMO_DrawNumberRow(frame, MovieStatus, CurrentMovie);
    MovieShow--;
}
