// Game file access: plain files, gzip streams, zip entries and IPS-patched
// memory copies, all read through one family of functions.
#include "file.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include <minizip/unzip.h>
#include <zlib.h>

#include "driver.h"
#include "utils.h"

namespace {

// The kind decides what a GameFile's handle points to: a FILE for plain, a gzFile for gzip, and a
// MemFile for both zip and patched. MakeMemWrap takes the same values but reads them as the type
// of its source, so there KIND_ZIP means an open unzFile.
enum : int32_t { KIND_PLAIN = 0, KIND_GZIP = 1, KIND_ZIP = 2, KIND_PATCHED = 3 };

// No game image comes near this; a larger memory copy (a declared zip size,
// a decompressed gzip stream) is refused instead of allocated.
constexpr uint32_t kMaxMemImage = 64u << 20;
// An IPS patch may not grow the image past this size.
constexpr uint32_t kMaxPatchedImage = 16u << 20;

// The zip reader opens the archive through the host's file-open function.
voidpf ZCALLBACK ZipOpen(voidpf, const char* path, int mode) {
    // Archives are only ever read here, so a request to create or write one is refused before the
    // path is touched.
    if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ) return nullptr;
    return ZAMOD_UTF8fopen(path, "rb");
}
uLong ZCALLBACK ZipRead(voidpf, voidpf stream, void* buffer, uLong size) {
    return (uLong)fread(buffer, 1, size, (FILE*)stream);
}
// Reporting zero bytes written makes any write by the archive library count as failed.
uLong ZCALLBACK ZipWrite(voidpf, voidpf, const void*, uLong) { return 0; }
long ZCALLBACK ZipTell(voidpf, voidpf stream) { return ftell((FILE*)stream); }
long ZCALLBACK ZipSeek(voidpf, voidpf stream, uLong offset, int origin) {
    int whence;
    // The library has its own origin constants, so they are translated instead of being assumed
    // equal to those of stdio.
    switch (origin) {
        case ZLIB_FILEFUNC_SEEK_SET: whence = SEEK_SET; break;
        case ZLIB_FILEFUNC_SEEK_CUR: whence = SEEK_CUR; break;
        case ZLIB_FILEFUNC_SEEK_END: whence = SEEK_END; break;
        default: return -1;
    }
    return fseek((FILE*)stream, (long)offset, whence) == 0 ? 0 : -1;
}
int ZCALLBACK ZipClose(voidpf, voidpf stream) { return fclose((FILE*)stream); }
int ZCALLBACK ZipError(voidpf, voidpf stream) { return ferror((FILE*)stream); }

// A zip archive is taken only when the file begins with an entry's local
// header. The archive reader finds its directory from the file's end, so
// without this check an image that merely carries an archive in its data
// (some test programs embed one in their pattern memory) would be opened as
// that archive instead of as itself.
bool StartsLikeZip(const char* path) {
    // The check uses its own handle and closes it again, so the archive reader later starts from a
    // fresh one. An archive without entries has no local header and therefore ends up opened as a
    // plain file.
    FILE* f = ZAMOD_UTF8fopen(path, "rb");
    if (!f) return false;
    uint8_t magic[4];
    bool zip = fread(magic, 1, 4, f) == 4 && memcmp(magic, "PK\x03\x04", 4) == 0;
    fclose(f);
    return zip;
}

unzFile OpenZip(const char* path) {
    if (!StartsLikeZip(path)) return nullptr;
    zlib_filefunc_def funcs = {ZipOpen, ZipRead, ZipWrite, ZipTell, ZipSeek, ZipClose, ZipError, nullptr};
    return unzOpen2(path, &funcs);
}

// An entry is a game when its last four characters are the wanted extension
// (or a known game extension), or its last five are ".unif", in any case.
bool IsGameEntry(const char* name, const char* ext) {
    // A name of exactly four characters, such as ".nes", still counts. Since ext is compared with
    // the last four characters, only an ext of four characters, dot included, can match.
    size_t length = strlen(name);
    if (length > 3) {
        const char* last4 = name + length - 4;
        if (ext) {
            if (strcasecmp(last4, ext) == 0) return true;
        } else {
            static const char* const kGameExtensions[] = {".nes", ".fds", ".nsf", ".unf", ".nez"};
            for (const char* known : kGameExtensions)
                if (strcasecmp(last4, known) == 0) return true;
        }
    }
    // "unif" with its dot is five characters, so the four-character tests above cannot find it.
    // This test applies even when the caller asked for another extension.
    return length > 4 && strcasecmp(name + length - 5, ".unif") == 0;
}

// Positions the archive at the entry to load: the first with a game's
// extension, else the first entry. False when the archive is unreadable.
bool ChooseZipEntry(unzFile zip, const char* ext) {
    if (unzGoToFirstFile(zip) != UNZ_OK) return false;
    for (;;) {
        char name[512];
        unz_file_info info;
        if (unzGetCurrentFileInfo(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
        // The library leaves out the terminator when a name fills the buffer. A longer name is cut
        // at 511 characters and judged by what is left.
        name[sizeof name - 1] = 0;
        if (IsGameEntry(name, ext)) return true;
        // Running out of entries and failing to advance are treated alike: both fall back to the
        // first entry.
        if (unzGoToNextFile(zip) != UNZ_OK) return unzGoToFirstFile(zip) == UNZ_OK;
    }
}

void CloseIPS(FILE* ips) {
    if (ips) fclose(ips);
}

// Shared exit for a failed open. It frees the GameFile but not its handle, so callers must already
// have closed the handle or passed it to MakeMemWrap, which closes it.
GameFile* Fail(GameFile* file, FILE* ips) {
    CloseIPS(ips);
    ZAMO_free(file);
    return nullptr;
}

// Grows the image so that it covers end bytes, zero-filling the new part.
// Capacity grows geometrically so that many small growths stay cheap.
bool GrowImage(MemFile* image, uint32_t end, uint32_t* capacity) {
    // Only growth is limited: a patch that stays inside the image passes here even when the image
    // is already larger than kMaxPatchedImage.
    if (end <= image->size) return true;
    if (end > kMaxPatchedImage) return false;
    if (end > *capacity) {
        // With a 40960-byte image and an end of 40970, capacity doubles to 81920 while size
        // becomes 40970. Later records up to 81920 then need no new block.
        uint32_t newCapacity = *capacity < 4096 ? 4096 : *capacity;
        while (newCapacity < end) newCapacity *= 2;
        if (newCapacity > kMaxPatchedImage) newCapacity = kMaxPatchedImage;
        // The result goes to a local first, so when realloc fails the image still owns its old
        // block and stays usable.
        uint8_t* data = (uint8_t*)realloc(image->data, newCapacity);
        if (!data) return false;
        image->data = data;
        *capacity = newCapacity;
    }
    memset(image->data + image->size, 0, end - image->size);
    image->size = end;
    return true;
}

// Valid only for kinds that pass IsMem; for the others the handle is a stream and this cast would
// be wrong.
MemFile* Mem(GameFile* file) { return (MemFile*)file->handle; }
bool IsMem(GameFile* file) { return file->kind == KIND_ZIP || file->kind == KIND_PATCHED; }

// Reads exactly count bytes; false (position unchanged for memory copies)
// when fewer remain.
bool ReadExact(GameFile* file, uint8_t* bytes, uint32_t count) {
    if (IsMem(file)) {
        MemFile* mem = Mem(file);
        // The subtraction cannot wrap, because reads and seeks keep position at or below size.
        if (mem->size - mem->position < count) return false;
        memcpy(bytes, mem->data + mem->position, count);
        mem->position += count;
        return true;
    }
    return ZAMO_fread(bytes, 1, count, file) == count;
}

// Only a regular file is an image: opening a FIFO would wait for a writer
// forever, and a folder opens but reads nothing.
bool IsRegularFile(const char* path) {
    // stat follows symbolic links, so a link to a regular file is accepted.
    struct stat info;
    return stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

// Tries zip, then gzip, then plain, and returns null on failure. A zip is always unpacked to
// memory; gzip and plain files stay streams unless a patch was opened, since patching needs a
// writable copy of the whole image. The caller releases the result with ZAMO_fclose.
GameFile* ZAMO_fopen(const char* path, const char* ipsPath, const char* mode, const char* ext) {
    // The check is limited to read modes because a file about to be written need not exist yet.
    if (strchr(mode, 'r') && !IsRegularFile(path)) return nullptr;
    FILE* ips = nullptr;
    // A patch that cannot be opened is not an error: ips stays null and the game loads unpatched.
    if (ipsPath && strchr(mode, 'r')) ips = ZAMOD_UTF8fopen(ipsPath, "rb");

    GameFile* file = (GameFile*)ZAMO_malloc(sizeof(GameFile));
    if (!file) return Fail(nullptr, ips);

    if (unzFile zip = OpenZip(path)) {
        if (!ChooseZipEntry(zip, ext) || unzOpenCurrentFile(zip) != UNZ_OK) {
            unzClose(zip);
            return Fail(file, ips);
        }
        // The archive handle belongs to MakeMemWrap from here on and is closed there even on
        // failure, so neither branch below closes it.
        MemFile* mem = MakeMemWrap(zip, KIND_ZIP);
        if (!mem) return Fail(file, ips);
        file->handle = mem;
        file->kind = KIND_ZIP;
        // The kind remains KIND_ZIP after patching, so ZAMO_fisarchive still reports an archive;
        // patched gzip and plain files become KIND_PATCHED.
        if (ips) ApplyIPS(ips, mem);
        return file;
    }

    if (FILE* probe = ZAMOD_UTF8fopen(path, "rb")) {
        uint8_t magic[3];
        // Two gzip signature bytes and the deflate method byte. All three must be present, so a
        // shorter file is treated as plain.
        bool isGzip = fread(magic, 1, 3, probe) == 3 && magic[0] == 0x1F && magic[1] == 0x8B && magic[2] == 0x08;
        if (isGzip) {
            // Closing the probe closes its descriptor, so the gzip reader is given a duplicate.
            int fd = dup(fileno(probe));
            fclose(probe);
            gzFile gz = nullptr;
            if (fd >= 0) {
                // A duplicate shares its file offset with the original, which the probe's read has
                // moved. Without this the gzip reader could start past the header.
                lseek(fd, 0, SEEK_SET);
                gz = gzdopen(fd, mode);
                // gzdopen takes over the descriptor only on success, so after a failure it must be
                // closed here. Control then falls through to the plain open below, which delivers
                // the compressed bytes as they are.
                if (!gz) close(fd);
            }
            if (gz) {
                file->handle = gz;
                file->kind = KIND_GZIP;
                if (ips) {
                    // This reads the stream to its end and closes it, so the gz pointer stored in
                    // the handle is dead and is replaced straight away.
                    MemFile* mem = MakeMemWrap(gz, KIND_GZIP);
                    if (!mem) return Fail(file, ips);
                    file->handle = mem;
                    file->kind = KIND_PATCHED;
                    ApplyIPS(ips, mem);
                }
                return file;
            }
        } else {
            fclose(probe);
        }
    }

    FILE* plain = ZAMOD_UTF8fopen(path, mode);
    if (!plain) return Fail(file, ips);
    fseek(plain, 0, SEEK_SET);
    file->handle = plain;
    file->kind = KIND_PLAIN;
    if (ips) {
        MemFile* mem = MakeMemWrap(plain, KIND_PLAIN);
        if (!mem) return Fail(file, ips);
        file->handle = mem;
        file->kind = KIND_PATCHED;
        ApplyIPS(ips, mem);
    }
    return file;
}

// Returns 1 in every case, null included, so the result says nothing about whether the close
// succeeded.
int32_t ZAMO_fclose(GameFile* file) {
    if (!file) return 1;
    if (file->kind == KIND_PLAIN) {
        fclose((FILE*)file->handle);
    } else if (file->kind == KIND_GZIP) {
        gzclose((gzFile)file->handle);
    } else {
        // Memory copies have no stream left to close, since MakeMemWrap closed it after reading.
        // The data block goes first because its pointer lives in the MemFile.
        free(Mem(file)->data);
        ZAMO_free(Mem(file));
    }
    ZAMO_free(file);
    return 1;
}

// Reads a whole source into memory and takes ownership of the handle, which is closed on success
// and failure alike. The ok flag carries a failure forward instead of returning early, so each
// branch still reaches its close call. The result is null or a complete image at position 0.
MemFile* MakeMemWrap(void* handle, int32_t kind) {
    MemFile* mem = (MemFile*)ZAMO_malloc(sizeof(MemFile));
    bool ok = mem != nullptr;
    if (mem) {
        mem->data = nullptr;
        mem->size = 0;
        mem->position = 0;
    }

    if (kind == KIND_PLAIN) {
        FILE* fp = (FILE*)handle;
        // Stays at -1 when the allocation or the seek failed, which the range check below then
        // rejects.
        long size = -1;
        if (ok && fseek(fp, 0, SEEK_END) == 0) size = ftell(fp);
        ok = ok && size >= 0 && (unsigned long)size <= kMaxMemImage && fseek(fp, 0, SEEK_SET) == 0;
        if (ok) {
            mem->size = (uint32_t)size;
            mem->data = (uint8_t*)ZAMO_malloc(mem->size);
            ok = mem->data && fread(mem->data, 1, mem->size, fp) == mem->size;
        }
        fclose(fp);
    } else if (kind == KIND_GZIP) {
        // The stream's size is known only by reading it to its end.
        gzFile gz = (gzFile)handle;
        uint32_t capacity = 0;
        while (ok) {
            if (mem->size == capacity) {
                // Capacity doubles from 65536, and ten doublings land exactly on kMaxMemImage, so
                // equality is enough. A stream of exactly that size is still accepted: the
                // one-byte probe must find the end.
                if (capacity == kMaxMemImage) {
                    uint8_t probe;
                    ok = gzread(gz, &probe, 1) == 0;  // more data than any image holds
                    break;
                }
                uint32_t newCapacity = capacity ? capacity * 2 : 65536;
                uint8_t* data = (uint8_t*)realloc(mem->data, newCapacity);
                if (!data) {
                    ZAMO_PrintError("Error allocating memory!");
                    ok = false;
                    break;
                }
                mem->data = data;
                capacity = newCapacity;
            }
            // The buffer was grown above if it was full, so at least one byte is requested and a
            // result of 0 can only mean the end of the stream.
            int got = gzread(gz, mem->data + mem->size, capacity - mem->size);
            if (got < 0) ok = false;
            if (got <= 0) break;
            mem->size += (uint32_t)got;
        }
        gzclose(gz);
    } else {
        unzFile zip = (unzFile)handle;
        unz_file_info info;
        // The declared size is checked before anything is allocated, and the read below must
        // deliver exactly that many bytes.
        ok = ok && unzGetCurrentFileInfo(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) == UNZ_OK &&
             info.uncompressed_size <= kMaxMemImage;
        if (ok) {
            mem->size = (uint32_t)info.uncompressed_size;
            mem->data = (uint8_t*)ZAMO_malloc(mem->size);
            ok = mem->data && unzReadCurrentFile(zip, mem->data, mem->size) == (int)mem->size;
        }
        // Closing the entry after reading it whole checks its CRC.
        if (unzCloseCurrentFile(zip) != UNZ_OK) ok = false;
        unzClose(zip);
    }

    if (!ok && mem) {
        free(mem->data);
        ZAMO_free(mem);
        return nullptr;
    }
    return mem;
}

// Patches dest in place and closes ips on every path. Nothing is rolled back: when a patch is cut
// short or a record cannot fit, the records before it remain applied. A file without the "PATCH"
// header changes nothing.
void ApplyIPS(FILE* ips, MemFile* dest) {
    ZAMO_printf(" Applying IPS...\n");
    uint8_t header[5];
    if (fread(header, 1, 5, ips) != 5 || memcmp(header, "PATCH", 5) != 0) {
        fclose(ips);
        return;
    }

    // The block may really be larger, as the gzip reader can leave spare room. Assuming the
    // smaller figure costs at most an earlier realloc.
    uint32_t capacity = dest->size;
    int32_t count = 0;
    for (;;) {
        uint8_t record[5];
        if (fread(record, 1, 3, ips) != 3) break;
        // The end marker sits where an offset would, so a record for offset 0x454F46 cannot be
        // told from it and ends the patch.
        if (memcmp(record, "EOF", 3) == 0) {
            ZAMO_printf(" IPS EOF:  Did %d patches\n\n", count);
            fclose(ips);
            return;
        }
        if (fread(record + 3, 1, 2, ips) != 2) break;
        // Numbers are big-endian, three bytes of offset and two of size: 00 01 00 00 04 means 4
        // bytes at offset 256. The largest sum of both stays far below 32 bits, so the end passed
        // to GrowImage cannot wrap.
        uint32_t offset = ((uint32_t)record[0] << 16) | ((uint32_t)record[1] << 8) | record[2];
        uint32_t size = ((uint32_t)record[3] << 8) | record[4];

        // A size of zero marks a run: a two-byte count and one byte to repeat follow in place of
        // literal data.
        if (size) {
            if (!GrowImage(dest, offset + size, &capacity)) {
                ZAMO_printf("  Oops.  IPS patch %d(type normal) goes beyond end of file.  Could not allocate memory.\n",
                            count);
                fclose(ips);
                return;
            }
            if (fread(dest->data + offset, 1, size, ips) != size) break;
        } else {
            uint8_t run[3];
            if (fread(run, 1, 3, ips) != 3) break;
            uint32_t runCount = ((uint32_t)run[0] << 8) | run[1];
            // A stored count of zero stands for 65536, one more than two bytes can hold.
            if (runCount == 0) runCount = 65536;
            if (!GrowImage(dest, offset + runCount, &capacity)) {
                ZAMO_printf("  Oops.  IPS patch %d(type RLE) goes beyond end of file.  Could not allocate memory.\n",
                            count);
                fclose(ips);
                return;
            }
            memset(dest->data + offset, run[2], runCount);
        }
        count++;
    }
    // The patch ended inside a record.
    fclose(ips);
    ZAMO_printf(" Hard IPS end!\n");
}

// Returns whole elements, like fread. Bytes of an incomplete last element are still copied and
// consumed, though not counted.
uint64_t ZAMO_fread(void* buffer, size_t size, size_t count, GameFile* file) {
    if (size == 0 || count == 0) return 0;
    if (file->kind == KIND_PLAIN) return fread(buffer, size, count, (FILE*)file->handle);
    if (file->kind == KIND_GZIP) {
        // gzread counts in an int: read in pieces and count whole elements.
        uint64_t total = (uint64_t)size * count;
        // Dividing back detects a product that overflowed 64 bits; such a request reads nothing.
        if (total / size != count) return 0;
        uint64_t done = 0;
        while (done < total) {
            uint64_t piece = total - done > (1u << 30) ? (1u << 30) : total - done;
            int got = gzread((gzFile)file->handle, (uint8_t*)buffer + done, (unsigned)piece);
            if (got <= 0) break;
            done += (uint64_t)got;
        }
        return done / size;
    }
    MemFile* mem = Mem(file);
    if (mem->position >= mem->size) return 0;
    uint64_t left = mem->size - mem->position;
    // Comparing count with left / size avoids multiplying before the result is known to fit. With
    // 10 bytes left, size 4 and count 3, 3 exceeds 2, so all 10 bytes are copied and 2 is
    // returned.
    uint64_t copied = count > left / size ? left : (uint64_t)size * count;
    memcpy(buffer, mem->data + mem->position, copied);
    mem->position += (uint32_t)copied;
    return copied / size;
}

// Memory copies are read-only through this interface: zip and patched files accept nothing and
// return 0.
uint64_t ZAMO_fwrite(const void* buffer, size_t size, size_t count, GameFile* file) {
    if (file->kind == KIND_PLAIN) return fwrite(buffer, size, count, (FILE*)file->handle);
    if (file->kind == KIND_GZIP) {
        uint64_t total = (uint64_t)size * count;
        // Unlike the gzip read, a write is not split into pieces, so more than 1 GiB in one call
        // is refused. The size test comes first because the division depends on it.
        if (size == 0 || total / size != count || total > (1u << 30)) return 0;
        int wrote = gzwrite((gzFile)file->handle, buffer, (unsigned)total);
        return wrote > 0 ? (uint64_t)wrote / size : 0;
    }
    return 0;
}

int32_t ZAMO_fgetc(GameFile* file) {
    if (file->kind == KIND_PLAIN) return fgetc((FILE*)file->handle);
    if (file->kind == KIND_GZIP) return gzgetc((gzFile)file->handle);
    MemFile* mem = Mem(file);
    // The end is reported as -1, the same value the gzip reader gives and a value no data byte can
    // have.
    if (mem->position >= mem->size) return -1;
    return mem->data[mem->position++];
}

// Returns 0 or -1 for every kind; gzseek gives the new position instead, so its result is reduced
// to that. Memory copies support SEEK_SET and SEEK_CUR only and keep their position when a seek is
// refused.
int32_t ZAMO_fseek(GameFile* file, int64_t offset, int32_t whence) {
    if (file->kind == KIND_PLAIN) return fseek((FILE*)file->handle, (long)offset, whence) == 0 ? 0 : -1;
    if (file->kind == KIND_GZIP) return gzseek((gzFile)file->handle, (z_off_t)offset, whence) < 0 ? -1 : 0;
    MemFile* mem = Mem(file);
    if (whence == SEEK_SET) {
        // An absolute seek must land on an existing byte, while the relative seek below may also
        // stop right at the end. In a 16-byte image SEEK_SET accepts 0 to 15.
        if (offset < 0 || offset >= (int64_t)mem->size) return -1;
        mem->position = (uint32_t)offset;
        return 0;
    }
    if (whence == SEEK_CUR) {
        int64_t target = (int64_t)mem->position + offset;
        if (target < 0 || target > (int64_t)mem->size) return -1;
        mem->position = (uint32_t)target;
        return 0;
    }
    return -1;
}

uint64_t ZAMO_ftell(GameFile* file) {
    if (file->kind == KIND_PLAIN) return (uint64_t)ftell((FILE*)file->handle);
    // This counts decompressed bytes, so it matches the offsets ZAMO_fseek takes.
    if (file->kind == KIND_GZIP) return (uint64_t)gztell((gzFile)file->handle);
    return Mem(file)->position;
}

void ZAMO_rewind(GameFile* file) {
    if (file->kind == KIND_PLAIN)
        rewind((FILE*)file->handle);
    else if (file->kind == KIND_GZIP)
        gzrewind((gzFile)file->handle);
    else
        Mem(file)->position = 0;
}

// The size is that of the data as read, after decompression, and the read position is put back
// afterwards.
uint64_t ZAMO_fgetsize(GameFile* file) {
    if (file->kind == KIND_PLAIN) {
        FILE* fp = (FILE*)file->handle;
        long position = ftell(fp);
        fseek(fp, 0, SEEK_END);
        long size = ftell(fp);
        fseek(fp, position, SEEK_SET);
        return size < 0 ? 0 : (uint64_t)size;
    }
    if (file->kind == KIND_GZIP) {
        gzFile gz = (gzFile)file->handle;
        z_off_t position = gztell(gz);
        // A gzip stream does not give its decompressed length up front, so it is read through from
        // the start. Returning to the old position decompresses again up to there, which makes
        // this costly on large streams.
        gzrewind(gz);
        uint64_t size = 0;
        uint8_t buffer[65536];
        int got;
        while ((got = gzread(gz, buffer, sizeof buffer)) > 0) size += (uint64_t)got;
        gzseek(gz, position, SEEK_SET);
        return size;
    }
    return Mem(file)->size;
}

// Returns 1 on success. For streams other than plain files a short read returns 0 and leaves value
// untouched. The bytes 78 56 34 12 give 0x12345678 on any host, because they are combined by
// shifts.
int32_t ZAMO_read32le(uint32_t* value, GameFile* file) {
    if (file->kind == KIND_PLAIN) return read32le(value, (FILE*)file->handle);
    uint8_t bytes[4];
    if (!ReadExact(file, bytes, 4)) return 0;
    *value = (uint32_t)bytes[0] | ((uint32_t)bytes[1] << 8) | ((uint32_t)bytes[2] << 16) | ((uint32_t)bytes[3] << 24);
    return 1;
}

// All kinds go through ReadExact here, plain files included. When only one byte remains, a memory
// copy keeps its position but a stream has consumed that byte.
int32_t ZAMO_read16le(uint16_t* value, GameFile* file) {
    uint8_t bytes[2];
    if (!ReadExact(file, bytes, 2)) return 0;
    *value = (uint16_t)(bytes[0] | (bytes[1] << 8));
    return 1;
}

int32_t ZAMO_fisarchive(GameFile* file) { return file->kind == KIND_ZIP ? 1 : 0; }
