// The iNES loader's repairs that depend on the image's MD5 (the battery table)
// and the VS check's say over mapper and mirroring, watched through a wrapped
// digest and a wrapped VS check.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver.h"
#include "boards/boards.h"
#include "boards/oldboard.h"
#include "ines.h"
#include "romimage.h"
#include "testhost.h"
#include "vsuni.h"

// The linker wraps the mangled names listed in ines_repair.wrap; these labels
// tie each wrapper and its pass-through to them.
void real_md5_finish(md5_context* ctx, uint8_t digest[16]) __asm__("__real__Z10md5_finishP11md5_contextPh");
void wrap_md5_finish(md5_context* ctx, uint8_t digest[16]) __asm__("__wrap__Z10md5_finishP11md5_contextPh");
void real_VSUniCheck(uint32_t md5Part0, uint32_t md5Part1, int32_t* mapper, uint8_t* mirroring)
    __asm__("__real__Z15ZAMO_VSUniCheckjjPiPh");
void wrap_VSUniCheck(uint32_t md5Part0, uint32_t md5Part1, int32_t* mapper, uint8_t* mirroring)
    __asm__("__wrap__Z15ZAMO_VSUniCheckjjPiPh");

namespace {

// When set, the digest's last eight bytes are replaced by these.
bool forceDigest = false;
uint8_t forcedTail[8];
// When set, its first eight bytes, which the VS check reads, by these.
bool forceHead = false;
uint8_t forcedHead[8];

struct VSCall {
    bool seen = false;
    uint32_t part0 = 0, part1 = 0;
    int32_t mapperIn = -1;
    int32_t mirroringIn = -1;
};
VSCall vsCall;
int32_t vsMapper = -1;  // >= 0: the VS check claims the game with this mapper
uint8_t vsMirroring = 0;

}  // namespace

void wrap_md5_finish(md5_context* ctx, uint8_t digest[16]) {
    real_md5_finish(ctx, digest);
    if (forceDigest) memcpy(digest + 8, forcedTail, 8);
    if (forceHead) memcpy(digest, forcedHead, 8);
}

void wrap_VSUniCheck(uint32_t md5Part0, uint32_t md5Part1, int32_t* mapper, uint8_t* mirroring) {
    vsCall.seen = true;
    vsCall.part0 = md5Part0;
    vsCall.part1 = md5Part1;
    vsCall.mapperIn = *mapper;
    vsCall.mirroringIn = *mirroring;
    real_VSUniCheck(md5Part0, md5Part1, mapper, mirroring);
    if (vsMapper >= 0) {
        *mapper = vsMapper;
        *mirroring = vsMirroring;
        ZAMOGameInfo->kind = GIT_VSUNI;
    }
}

namespace {

using romimage::Spec;

const char* const kNotice =
    "The iNES header contains incorrect information.  For now, the information will be corrected in RAM.  ";

struct Repair : ::testing::Test {
    romimage::Session session;
    void SetUp() override {
        const uint8_t listed[8] = {0x49, 0x8C, 0x10, 0xDC, 0x46, 0x3C, 0xFE, 0x95};
        memcpy(forcedTail, listed, 8);
        forceDigest = false;
        forceHead = false;
        vsCall = VSCall();
        vsMapper = -1;
    }
    void TearDown() override {
        forceDigest = false;
        forceHead = false;
        vsMapper = -1;
    }
};

TEST_F(Repair, BatteryTableSetsTheBatteryBit) {
    forceDigest = true;
    Spec spec;
    spec.mapper = 2;
    ASSERT_NE(session.Load(spec), nullptr);
    EXPECT_EQ(testhost::messages.find(" Battery-backed.\n"), std::string::npos) << "the header's value is shown";
    EXPECT_NE(testhost::messages.find(std::string(kNotice) + "The battery-backed bit should be set.  \n\n"),
              std::string::npos)
        << testhost::messages;
    EXPECT_EQ(head[6] & 2, 2);
    EXPECT_EQ(iNESCart.battery, 1);
    EXPECT_EQ(iNESCart.SaveGame[0], MapperWRAM);

    // Already battery-backed: nothing to tell.
    spec.flags6 = 2;
    ASSERT_NE(session.Load(spec), nullptr);
    EXPECT_EQ(testhost::messages.find(kNotice), std::string::npos);

    // Another digest: no repair.
    forcedTail[7] ^= 1;
    spec.flags6 = 0;
    ASSERT_NE(session.Load(spec), nullptr);
    EXPECT_EQ(iNESCart.battery, 0);
    EXPECT_EQ(testhost::messages.find(kNotice), std::string::npos);
}

TEST_F(Repair, NoticeSentencesComeInFixedOrder) {
    forceDigest = true;
    Spec spec;
    spec.flags6 = 8;
    std::vector<uint8_t> image = romimage::Build(spec);
    romimage::ForceCRC32(image, 0xA912B064);
    ASSERT_NE(session.Load(image), nullptr);
    EXPECT_NE(testhost::messages.find(std::string(kNotice) +
                                      "The mapper number should be set to 51.  Mirroring should be set to "
                                      "\"Horizontal\".  The battery-backed bit should be set.  This game should not "
                                      "have any CHR ROM.  \n\n"),
              std::string::npos)
        << testhost::messages;
}

TEST_F(Repair, VSCheckSeesDigestWordsAndMayChangeMapperAndMirroring) {
    Spec spec;
    spec.mapper = 2;
    spec.flags6 = 1;
    ASSERT_NE(session.Load(spec), nullptr);
    ASSERT_TRUE(vsCall.seen);
    const uint8_t* md5 = iNESCart.MD5;
    EXPECT_EQ(vsCall.part0, (uint32_t)md5[0] << 24 | md5[1] << 16 | md5[2] << 8 | md5[3]);
    EXPECT_EQ(vsCall.part1, (uint32_t)md5[4] << 24 | md5[5] << 16 | md5[6] << 8 | md5[7]);
    EXPECT_EQ(vsCall.mapperIn, 2);
    EXPECT_EQ(vsCall.mirroringIn, 1);

    // A claimed game runs on the mapper and mirroring the check returns.
    vsMapper = 1;
    vsMirroring = 2;
    ASSERT_NE(session.Load(spec), nullptr);
    EXPECT_EQ(MapperNo, 1);
    EXPECT_EQ(iNESCart.mirror, 2);
    EXPECT_EQ(romimage::Mirroring(), "0123");
    EXPECT_NE(iNESCart.Power, iNESPower) << "the MMC1 board of the bmap is attached";
    EXPECT_EQ(ZAMOGameInfo->kind, GIT_VSUNI);
}

// A VS game recognised by its digest starts on the board the table names
// and runs: no "not supported", and the board answers its registers.
TEST_F(Repair, VSGamesStartOnTheirBoards) {
    struct Game {
        const char* name;
        uint32_t A;
        uint8_t V;
        int bankAt8000;  // the 8 KB bank tag seen at 0x8000 after the write
    };
    const Game games[] = {{"VS Super Mario Bros", 0x4016, 0x04, 4}, {"Goonies", 0x8000, 5, 5}, {"Platoon", 0xF000, 3, 6}};
    for (const Game& g : games) {
        SCOPED_TRACE(g.name);
        const VSUniGame* row = VSUniGames;
        while (row->name && strcmp(row->name, g.name) != 0) row++;
        ASSERT_NE(row->name, nullptr);
        memcpy(forcedHead, row->md5, 8);
        forceHead = true;
        Spec spec;
        spec.prg16 = 8;
        spec.chr8 = 8;
        ASSERT_NE(session.Load(spec), nullptr);
        EXPECT_EQ(ZAMOGameInfo->kind, GIT_VSUNI);
        EXPECT_EQ(MapperNo, row->mapper);
        uint8_t* frame;
        int32_t* sound;
        int32_t count;
        for (int i = 0; i < 5; i++) ZAMOI_Emulate(&frame, &sound, &count, 0);
        EXPECT_TRUE(testhost::errors.empty()) << testhost::errors[0];
        EXPECT_EQ(testhost::messages.find("not supported"), std::string::npos) << testhost::messages;
        romimage::Write(g.A, g.V);
        EXPECT_EQ(romimage::PrgBankAt(0x8000), g.bankAt8000);
    }
}

}  // namespace
