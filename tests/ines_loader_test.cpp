// The iNES loader: recognition, padding, digests, the printed description,
// dumper tags, the repair tables and the four-screen rules.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "driver.h"
#include "boards/boards.h"
#include "boards/oldboard.h"
#include "ines.h"
#include "loaders.h"
#include "romimage.h"
#include "testhost.h"

namespace {

using romimage::Spec;

// The PRG and CHR buffers as the loader should hold them: the file's banks,
// then 0xFF up to the next power of two.
std::vector<uint8_t> Padded(const std::vector<uint8_t>& image, uint32_t prgBytes, uint32_t chrBytes) {
    // CHR data follows the trainer as well as the PRG banks, so this offset decides where both
    // copies begin: 16 for a plain image, 528 when bit 2 of header byte 6 announces a 512-byte
    // trainer.
    const size_t start = 16 + ((image[6] & 4) ? 512 : 0);
    // Filling with 0xFF first lets the two copies below stop at the end of a short file and leave
    // the rest as padding. The caller must pass sizes no smaller than the header's banks, since
    // the copies are bounded by the file and not by this buffer.
    std::vector<uint8_t> data(prgBytes + chrBytes, 0xFF);
    const uint32_t prgInFile = image[4] * 16384u, chrInFile = image[5] * 8192u;
    for (uint32_t i = 0; i < prgInFile && start + i < image.size(); i++) data[i] = image[start + i];
    // The source offset uses the PRG size the header claims, while the target offset uses the
    // padded size. With three PRG banks, CHR is read from 49152 past the start and stored at
    // 65536.
    for (uint32_t i = 0; i < chrInFile && start + prgInFile + i < image.size(); i++)
        data[prgBytes + i] = image[start + prgInFile + i];
    return data;
}

// The counts passed in are the header's, not the padded ones: an image of three PRG banks prints 3
// although four are held. The extra lines carry their own line ends.
std::string Description(int prg, int chr, uint32_t crc, const uint8_t* md5, int mapper, const char* mirroring,
                        const char* extra = "") {
    char text[512];
    snprintf(text, sizeof text,
             " PRG ROM:  %3d x 16KiB\n CHR ROM:  %3d x  8KiB\n ROM CRC32:  0x%08x\n ROM MD5:  0x%s\n Mapper:  %d\n"
             " Mirroring: %s\n%s",
             prg, chr, crc, testhost::HexDigest(md5).c_str(), mapper, mirroring, extra);
    return text;
}

// The trailing two spaces belong to the text, because the corrections are appended directly after
// it and each ends in two spaces as well.
const char* const kNotice =
    "The iNES header contains incorrect information.  For now, the information will be corrected in RAM.  ";

// GoogleTest builds a new fixture for each test, so a session is not shared between tests, but the
// loads inside one test's loop do share it and follow one another.
struct Loader : ::testing::Test {
    romimage::Session session;
};

TEST_F(Loader, ShortOrForeignHeaderIsDeclinedSilently) {
    // The third image has all 16 header bytes and differs from a valid one only in the fourth byte
    // of the magic, so it tests the comparison and not the length check.
    const std::vector<std::vector<uint8_t>> images = {
        {},
        {'N', 'E', 'S', 0x1A, 1, 1, 0, 0, 0, 0},  // 10 bytes
        {'N', 'E', 'S', 0x1B, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {'U', 'N', 'I', 'F', 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const auto& image : images) {
        testhost::WriteFile(session.Path("x.nes"), image);
        GameFile* file = ZAMO_fopen(session.Path("x.nes").c_str(), nullptr, "rb", nullptr);
        ASSERT_NE(file, nullptr);
        // The record is emptied after the open, so that the checks below see only what the loader
        // itself reports.
        testhost::Clear();
        EXPECT_EQ(iNESLoad("x.nes", file), 0);
        EXPECT_EQ(testhost::messages, "");
        EXPECT_TRUE(testhost::errors.empty());
        EXPECT_EQ(ZAMO_ftell(file), 0u) << "the next loader reads from the start";
        ZAMO_fclose(file);
    }
    // Through the life cycle the other loaders get their turn and refuse too.
    EXPECT_EQ(session.Load(images[2]), nullptr);
    // A foreign file leaves just the general error. Compare the zero PRG count below, where the
    // loader recognises the file and adds its own error before the general one.
    ASSERT_EQ(testhost::errors.size(), 1u);
    EXPECT_EQ(testhost::errors[0], "An error occurred while loading the file.");
}

TEST_F(Loader, ZeroPrgCountIsRefused) {
    Spec spec;
    spec.prg16 = 0;
    EXPECT_EQ(session.Load(spec), nullptr);
    ASSERT_EQ(testhost::errors.size(), 2u);
    EXPECT_EQ(testhost::errors[0], "No PRG ROM!");
    EXPECT_EQ(testhost::errors[1], "An error occurred while loading the file.");
}

TEST_F(Loader, PrintsDescriptionWithDigestsOfPaddedBuffers) {
    struct Case {
        int prg16, chr8;
        uint8_t flags6;
        uint32_t prgBytes, chrBytes;
        const char* mirroring;
        const char* extra;
    };
    // Sizes round up to a power of two: three CHR banks are 24576 bytes and become 32768. Flags
    // 0x09 set both the four-screen and the vertical bit, and four-screen wins.
    const Case cases[] = {
        {1, 1, 0x01, 16384, 8192, "Vertical", ""},
        {3, 0, 0x00, 65536, 0, "Horizontal", ""},  // three banks read, a fourth of 0xFF
        {2, 3, 0x09, 32768, 32768, "None(Four-screen)", ""},
        {1, 1, 0x02, 16384, 8192, "Horizontal", " Battery-backed.\n"},
        {1, 1, 0x04, 16384, 8192, "Horizontal", " Trained.\n"},
    };
    for (const Case& c : cases) {
        Spec spec;
        spec.prg16 = c.prg16;
        spec.chr8 = c.chr8;
        spec.flags6 = c.flags6;
        std::vector<uint8_t> image = romimage::Build(spec);
        ASSERT_NE(session.Load(image), nullptr);
        const std::vector<uint8_t> want = Padded(image, c.prgBytes, c.chrBytes);
        // One checksum runs over padded PRG and then padded CHR. Header and trainer are left out,
        // so the trained case is digested from its banks alone.
        uint32_t crc = (uint32_t)crc32(0, want.data(), (uInt)want.size());
        md5_context ctx;
        uint8_t md5[16];
        md5_starts(&ctx);
        md5_update(&ctx, want.data(), (uint32_t)want.size());
        md5_finish(&ctx, md5);

        EXPECT_EQ(ROM_size * 16384, c.prgBytes);
        EXPECT_EQ(VROM_size * 8192, c.chrBytes);
        EXPECT_EQ(memcmp(ROM, want.data(), c.prgBytes), 0);
        // Without CHR banks there is nothing to compare, and memcmp may not be given a null
        // pointer even for a length of zero.
        if (c.chrBytes) {
            EXPECT_EQ(memcmp(VROM, want.data() + c.prgBytes, c.chrBytes), 0);
        }
        EXPECT_EQ(iNESGameCRC32, crc);
        EXPECT_EQ(iNESCart.CRC32, crc);
        EXPECT_EQ(memcmp(iNESCart.MD5, md5, 16), 0);
        EXPECT_EQ(memcmp(ZAMOGameInfo->md5, md5, 16), 0);
        const std::string loading = "Loading " + session.Path("game.nes") + "...\n\n";
        // The whole output is compared, so an additional line, such as an unexpected repair
        // notice, fails the test too.
        EXPECT_EQ(testhost::messages,
                  loading + Description(c.prg16, c.chr8, crc, md5, 0, c.mirroring, c.extra) + "\n");
        EXPECT_TRUE(testhost::errors.empty());
    }
}

TEST_F(Loader, FileShorterThanHeaderClaimsIsPaddedNotOverRead) {
    Spec spec;
    spec.prg16 = 2;
    spec.chr8 = 2;
    // The file ends 20000 bytes into its 32768 bytes of PRG, so the tail of PRG and all 16384
    // bytes of CHR must come out as padding.
    spec.keepBytes = 16 + 20000;
    std::vector<uint8_t> image = romimage::Build(spec);
    ASSERT_NE(session.Load(image), nullptr);
    for (uint32_t i = 0; i < 20000; i++) ASSERT_EQ(ROM[i], romimage::PrgTag(i));
    for (uint32_t i = 20000; i < 32768; i++) ASSERT_EQ(ROM[i], 0xFF);
    for (uint32_t i = 0; i < 16384; i++) ASSERT_EQ(VROM[i], 0xFF);

    // A trainer cut short: the header and part of the trainer only.
    spec.flags6 = 4;
    // Only trainer bytes 0 to 99 are in the file. Byte 100 is therefore the first padded one, and
    // no PRG byte is left to read.
    spec.keepBytes = 16 + 100;
    ASSERT_NE(session.Load(spec), nullptr);
    EXPECT_EQ(trainerpoo[99], 0x5A);
    EXPECT_EQ(trainerpoo[100], 0xFF);
    EXPECT_EQ(ROM[0], 0xFF);
}

TEST_F(Loader, LargestHeaderCountsAllocateWithinBounds) {
    Spec spec;
    spec.prg16 = 255;
    spec.chr8 = 255;
    // Keeping 1000 bytes after the header makes the file small while the counts still ask for the
    // largest buffers: 255 banks round up to 256, which is 4 MiB of PRG and 2 MiB of CHR.
    spec.keepBytes = 16 + 1000;
    ASSERT_NE(session.Load(spec), nullptr);
    EXPECT_EQ(ROM_size, 256u);
    EXPECT_EQ(VROM_size, 256u);
    EXPECT_NE(testhost::messages.find(" PRG ROM:  255 x 16KiB\n CHR ROM:  255 x  8KiB\n"), std::string::npos);
}

TEST_F(Loader, DumperTagsAreCleared) {
    struct Case {
        std::vector<uint8_t> tail;
        int mapper;
    };
    // The tail stands for header bytes 7 to 15, so index 3 is header byte 10. The text must fit in
    // the nine bytes from the given index on; nothing here checks that.
    auto text = [](const char* s, int at) {
        std::vector<uint8_t> tail(9, 0);
        for (int i = 0; s[i]; i++) tail[at + i] = (uint8_t)s[i];
        return tail;
    };
    std::vector<uint8_t> ni03Kept = text("Ni03", 3);
    ni03Kept[0] = 0x30;  // bytes 7-9 keep the mapper's high nibble
    // The low nibble of the mapper comes from byte 6 and the high one from byte 7. A wiped byte 7
    // leaves 2, a kept 0x30 gives 0x32, and the unknown text keeps its 'O' (0x4F), which gives
    // 0x42.
    const Case cases[] = {
        {text("DiskDude!", 0), 2},
        {text("demiforce", 0), 2},
        {text("DisNi03", 0), 2},
        {ni03Kept, 0x32},
        {text("Other", 0), 2 | ('O' & 0xF0)},
    };
    for (const Case& c : cases) {
        Spec spec;
        spec.mapper = 2;
        spec.tail = c.tail;
        ASSERT_NE(session.Load(spec), nullptr);
        EXPECT_EQ(MapperNo, c.mapper);
        // The unknown text is exempt, since its letters reach header bytes 10 and 11 and stay
        // there.
        if (c.mapper == 2 || c.mapper == 0x32) {
            for (int i = 10; i < 16; i++) EXPECT_EQ(head[i], 0) << i;
        }
    }
}

TEST_F(Loader, InputRepairSetsDevices) {
    Spec spec;
    std::vector<uint8_t> image = romimage::Build(spec);
    // The repair tables are looked up by checksum, so a generated image is given the listed value
    // and no real game is needed.
    romimage::ForceCRC32(image, 0x3A1694F9);
    GameInfo* info = session.Load(image);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(iNESGameCRC32, 0x3A1694F9u);
    EXPECT_EQ(info->portDevice[0], 1);
    EXPECT_EQ(info->portDevice[1], 1);
    EXPECT_EQ(info->expansionDevice, 3);

    romimage::ForceCRC32(image, 0x24598791);
    info = session.Load(image);
    ASSERT_NE(info, nullptr);
    // All three values differ from those of the load before, so a device left over from it would
    // show.
    EXPECT_EQ(info->portDevice[0], -1);
    EXPECT_EQ(info->portDevice[1], 2);
    EXPECT_EQ(info->expansionDevice, 0);
}

TEST_F(Loader, HeaderRepairNoticeNamesEachCorrectionInOrder) {
    struct Case {
        uint32_t crc;
        int mapper;
        uint8_t flags6;
        int wantMapper;
        int wantMirroring;
        std::string notice;  // without the common opening
        bool chrDropped;
    };
    // A mirroring code of 0 is horizontal, 1 vertical, 5 hard-wired vertical and 0x14 a single
    // screen. The first two rows share a checksum: four-screen is corrected to horizontal, but a
    // vertical header is left alone.
    const Case cases[] = {
        {0x9CBADC25, 0, 0x08, 5, 0, "The mapper number should be set to 5.  Mirroring should be set to \"Horizontal\".  ",
         false},
        {0x9CBADC25, 5, 0x01, 5, 1, "", false},
        {0xA5E6BAF9, 4, 0x01, 4, 5, "", false},  // hard-wired vertical: nothing to tell
        {0xA5E6BAF9, 4, 0x00, 4, 5, "Mirroring should be set to \"Vertical\".  ", false},
        {0x243A8735, 32, 0x00, 32, 0x14, "", false},  // one screen: nothing to tell
        {0x243A8735, 3, 0x01, 32, 0x14, "The mapper number should be set to 32.  ", false},
        {0xA912B064, 0, 0x08, 51, 0,
         "The mapper number should be set to 51.  Mirroring should be set to \"Horizontal\".  This game should not "
         "have any CHR ROM.  ",
         true},
        {0xA912B064, 51, 0x00, 51, 0, "This game should not have any CHR ROM.  ", true},
    };
    for (const Case& c : cases) {
        Spec spec;
        spec.mapper = c.mapper;
        spec.flags6 = c.flags6;
        std::vector<uint8_t> image = romimage::Build(spec);
        // The checksum does not cover the header, so the same value can be forced under different
        // mapper numbers and flags.
        romimage::ForceCRC32(image, c.crc);
        ASSERT_NE(session.Load(image), nullptr);
        EXPECT_EQ(MapperNo, c.wantMapper);
        EXPECT_EQ(iNESMirroring, c.wantMirroring);
        EXPECT_EQ(VROM_size == 0, c.chrDropped);
        if (c.chrDropped) {
            EXPECT_EQ(VROM, nullptr);
        }
        // The description shows the header's values, the notice the repair.
        char mapperLine[32];
        snprintf(mapperLine, sizeof mapperLine, " Mapper:  %d\n", c.mapper);
        EXPECT_NE(testhost::messages.find(mapperLine), std::string::npos);
        const size_t at = testhost::messages.find(kNotice);
        if (c.notice.empty()) {
            EXPECT_EQ(at, std::string::npos) << testhost::messages;
        } else {
            ASSERT_NE(at, std::string::npos);
            // Comparing from the notice to the end of the output fixes the order of the
            // corrections and shows that nothing is printed after them.
            EXPECT_EQ(testhost::messages.substr(at), std::string(kNotice) + c.notice + "\n\n");
        }
    }
}

TEST_F(Loader, MirroringCodeSetsNameTablesAndHardWiring) {
    struct Case {
        uint32_t crc;  // 0: no repair
        int mapper;
        uint8_t flags6;
        const char* slots;
        int hard;
    };
    // Each digit names the memory page behind one of the four name tables: 0011 is horizontal,
    // 0101 vertical, 0123 four separate pages and 0000 a single screen. Only the plain horizontal
    // and vertical cases stay open to change by the board.
    const Case cases[] = {
        {0, 0, 0x00, "0011", 0},
        {0, 0, 0x01, "0101", 0},
        {0, 0, 0x08, "0123", 1},
        {0, 0, 0x09, "0123", 1},
        {0xA5E6BAF9, 4, 0x00, "0101", 1},
        {0x243A8735, 32, 0x00, "0000", 1},
    };
    for (const Case& c : cases) {
        Spec spec;
        spec.mapper = c.mapper;
        spec.flags6 = c.flags6;
        std::vector<uint8_t> image = romimage::Build(spec);
        if (c.crc) romimage::ForceCRC32(image, c.crc);
        ASSERT_NE(session.Load(image), nullptr);
        EXPECT_EQ(romimage::Mirroring(), c.slots) << c.mapper << " " << (int)c.flags6;
        EXPECT_EQ(mirrorhard, c.hard);
        // The board sees the mirroring through the cart structure, so that copy must hold the
        // value after repair and not the header's.
        EXPECT_EQ(iNESCart.mirror, iNESMirroring);
    }
}

TEST_F(Loader, FourScreenRulesOfMappers) {
    struct Case {
        int mapper;
        uint8_t flags6;
        int wantMirroring;
        bool notice;
    };
    // Mappers 24, 26 and 118 turn a four-screen header into horizontal and say so, mapper 99
    // becomes four-screen silently whatever bit 0 says, and mapper 2 keeps what the header asks
    // for.
    const Case cases[] = {
        {24, 0x08, 0, true}, {26, 0x08, 0, true}, {118, 0x08, 0, true}, {24, 0x01, 1, false},
        {99, 0x00, 2, false}, {99, 0x01, 2, false}, {2, 0x08, 2, false},
    };
    for (const Case& c : cases) {
        Spec spec;
        spec.mapper = c.mapper;
        spec.flags6 = c.flags6;
        ASSERT_NE(session.Load(spec), nullptr);
        EXPECT_EQ(iNESMirroring, c.wantMirroring) << c.mapper;
        const bool hasNotice = testhost::messages.find(kNotice) != std::string::npos;
        EXPECT_EQ(hasNotice, c.notice) << c.mapper;
        if (c.notice) {
            // The line end straight after the sentence proves that mirroring was the only
            // correction.
            EXPECT_NE(testhost::messages.find(std::string(kNotice) + "Mirroring should be set to \"Horizontal\".  \n"),
                      std::string::npos);
        }
        if (c.wantMirroring == 2) {
            EXPECT_EQ(romimage::Mirroring(), "0123");
        }
    }
}

TEST_F(Loader, UnservedMapperLoadsAndReportsAtPowerOn) {
    Spec spec;
    spec.mapper = 100;  // in neither board table
    ASSERT_NE(session.Load(spec), nullptr);
    ASSERT_EQ(testhost::errors.size(), 1u);
    EXPECT_EQ(testhost::errors[0], "iNES mapper #100 is not supported at all.");
    EXPECT_NE(testhost::messages.find(" Mapper:  100\n"), std::string::npos);
    // The defaults stand: the first and last 16 KB.
    EXPECT_EQ(romimage::PrgBankAt(0x8000), 0);
    EXPECT_EQ(romimage::PrgBankAt(0xE000), 3);

    // A served mapper loaded next must not inherit the error of the one before.
    spec.mapper = 0;
    ASSERT_NE(session.Load(spec), nullptr);
    EXPECT_TRUE(testhost::errors.empty());
}

TEST_F(Loader, TrainerGoesIntoWorkRamWithoutTouchingBoardRegisters) {
    for (int mapper : {0, 66, 1}) {
        Spec spec;
        spec.mapper = mapper;
        // Bank 1 has to exist in both PRG and CHR. With a single bank, a stray register write
        // could wrap round to bank 0 and go unnoticed by the last two checks.
        spec.prg16 = 8;
        spec.chr8 = 4;
        spec.flags6 = 4;
        spec.trainerFill = 0x11;  // as a bank register write: PRG 1, CHR 1
        ASSERT_NE(session.Load(spec), nullptr);
        EXPECT_NE(testhost::messages.find(" Trained.\n"), std::string::npos);
        for (uint32_t A = 0x7000; A < 0x7200; A++) ASSERT_EQ(romimage::Read(A), 0x11) << mapper;
        // The trainer is 512 bytes long, so the first address after it must still hold cleared
        // RAM.
        EXPECT_EQ(romimage::Read(0x7200), 0x00);
        EXPECT_EQ(GetReadHandler(0x7000), GetReadHandler(0x6000)) << "the RAM answers, no extra handler";
        EXPECT_EQ(romimage::PrgBankAt(0x8000), 0) << mapper;
        EXPECT_EQ(romimage::ChrBankAt(0x0000), 0) << mapper;
    }
}

TEST_F(Loader, TrainerIsReadFromItsBufferWhereNoRamAnswers) {
    Spec spec;
    spec.flags6 = 4;
    spec.trainerFill = 0x3C;
    ASSERT_NE(session.Load(spec), nullptr);
    // A board that leaves ROM at 0x6000-0x7FFF.
    void (*power)(void) = iNESCart.Power;
    // Without its power function the board cannot put its RAM back at 0x6000 during the call to
    // iNESGI, which has to find ROM there. The pointer is restored afterwards.
    iNESCart.Power = nullptr;
    setprg8(0x6000, 0);
    SetReadHandler(0x6000, 0x7FFF, CartBR);
    iNESGI(2);
    iNESCart.Power = power;
    EXPECT_NE(GetReadHandler(0x7000), GetReadHandler(0x6000));
    EXPECT_EQ(romimage::Read(0x7000), 0x3C);
    EXPECT_EQ(romimage::Read(0x71FF), 0x3C);
    // Past the trainer the ROM shows through again: 0x7200 lies 0x1200 bytes into the bank mapped
    // at 0x6000.
    EXPECT_EQ(romimage::Read(0x7200), romimage::PrgTag(0x1200));
    EXPECT_EQ(ROM[0x1000], romimage::PrgTag(0x1000)) << "the ROM is never written";
}

TEST_F(Loader, OlderBoardBatteryRamIsSavedAndKeptAcrossPowerCycle) {
    Spec spec;
    spec.mapper = 3;
    spec.flags6 = 2;
    ASSERT_NE(session.Load(spec), nullptr);
    EXPECT_EQ(iNESCart.battery, 1);
    EXPECT_EQ(iNESCart.SaveGame[0], GameMemBlock);
    EXPECT_EQ(iNESCart.SaveGameLen[0], 8192u);
    // The first and last bytes of the 8 KB are marked, so a save or restore of the wrong length is
    // caught.
    romimage::Write(0x6000, 0x42);
    romimage::Write(0x7FFF, 0x24);
    // This selects CHR bank 2, and the lines after it dirty the shared mapper state. The power
    // cycle must reset all of that while it leaves the battery RAM alone.
    romimage::Write(0x8000, 2);
    MapperBytes1[0] = 7;
    MapperCHRRAM[0] = 7;
    iNESIRQCount = 5;
    PowerNES();
    EXPECT_EQ(romimage::Read(0x6000), 0x42);
    EXPECT_EQ(romimage::Read(0x7FFF), 0x24);
    EXPECT_EQ(MapperBytes1[0], 0);
    EXPECT_EQ(MapperCHRRAM[0], 0);
    EXPECT_EQ(iNESIRQCount, 0);
    EXPECT_EQ(romimage::ChrBankAt(0), 0);

    // The save file is written when the game closes, so it can be read only after this call.
    ZAMOI_CloseGame();
    std::vector<uint8_t> saved = testhost::ReadFile(session.SaveFile());
    ASSERT_EQ(saved.size(), 8192u);
    EXPECT_EQ(saved[0], 0x42);
    EXPECT_EQ(saved[0x1FFF], 0x24);

    // Loading the same image again must bring the RAM back from the file just written.
    ASSERT_NE(session.Load(spec), nullptr);
    EXPECT_EQ(romimage::Read(0x6000), 0x42);
    EXPECT_EQ(romimage::Read(0x7FFF), 0x24);
}

TEST_F(Loader, WorkRamWithoutBatteryIsClearedAtPowerOn) {
    Spec spec;
    spec.mapper = 2;
    ASSERT_NE(session.Load(spec), nullptr);
    // With no save area registered, the power cycle clears the RAM that the battery case above
    // keeps.
    EXPECT_EQ(iNESCart.SaveGame[0], nullptr);
    romimage::Write(0x6000, 0x42);
    PowerNES();
    EXPECT_EQ(romimage::Read(0x6000), 0);
    ZAMOI_CloseGame();
    EXPECT_EQ(session.SaveFile(), "");
}

}  // namespace
