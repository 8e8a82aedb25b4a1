// The disk drive behind 0x4020-0x4033, driven through the CPU's handler
// tables on a loaded three-sided disk: the head, writes, status, the timer
// and transfer IRQs, mirroring, the player's disk commands and save states.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "driver.h"
#include "fds.h"
#include "fds_image.h"
#include "romimage.h"
#include "testhost.h"

namespace {

using fdsimage::kSide;

void Write(uint32_t A, uint8_t V) { BWrite[A](A, V); }
uint8_t Read(uint32_t A) { return ARead[A](A); }

// Hands the drive cycles one at a time, as after one-cycle instructions;
// returns after how many the interrupt bits appeared, 0 when they did not.
int CyclesUntil(uint32_t bits, int limit) {
    for (int c = 1; c <= limit; c++) {
        MapIRQHook(1);
        if (X.interrupts & bits) return c;
    }
    return 0;
}

std::vector<uint8_t> SaveState() {
    std::vector<uint8_t> bytes;
    FILE* f = tmpfile();
    if (!f) return bytes;
    if (ZAMOSS_SaveFP(f) && fseek(f, 0, SEEK_END) == 0) {
        bytes.resize((size_t)ftell(f));
        rewind(f);
        if (fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) bytes.clear();
    }
    fclose(f);
    return bytes;
}

bool LoadState(const std::vector<uint8_t>& bytes) {
    FILE* f = tmpfile();
    if (!f) return false;
    fwrite(bytes.data(), 1, bytes.size(), f);
    rewind(f);
    const bool ok = ZAMOSS_LoadFP(f) == 1;
    fclose(f);
    return ok;
}

const romimage::GameField* Field(const std::vector<romimage::GameField>& fields, const char* tag) {
    for (const romimage::GameField& f : fields)
        if (f.tag == tag) return &f;
    return nullptr;
}

struct FdsDrive : ::testing::Test {
    romimage::Session session;
    std::vector<uint8_t> side0 = fdsimage::Side(0);

    void SetUp() override {
        ASSERT_TRUE(fdsimage::InstallBIOS(session.dir));
        ASSERT_NE(session.Load(fdsimage::Raw(3 * kSide), "disk.fds"), nullptr);
        X.interrupts = 0;
    }

    // The head to byte `at` of the inserted side by reset and reads.
    void HeadTo(int at) {
        Write(0x4025, 0x2F);
        for (int i = 0; i < at; i++) Read(0x4031);
        ASSERT_EQ(DiskPtr, at);
    }
};

TEST_F(FdsDrive, ReadsFollowTheHeadWhichStopsOnTheLastByte) {
    HeadTo(0);
    for (size_t i = 0; i < 300; i++) ASSERT_EQ(Read(0x4031), side0[i]) << i;
    DiskPtr = kSide - 2;
    EXPECT_EQ(Read(0x4031), side0[kSide - 2]);
    EXPECT_EQ(Read(0x4031), side0[kSide - 1]);
    EXPECT_EQ(Read(0x4031), side0[kSide - 1]);
    EXPECT_EQ(DiskPtr, (int)kSide - 1);

    // The debugger's read leaves the head alone; without a disk the last
    // byte read comes again.
    HeadTo(20);
    zamoindbg = 1;
    EXPECT_EQ(Read(0x4031), side0[20]);
    zamoindbg = 0;
    EXPECT_EQ(DiskPtr, 20);
    EXPECT_EQ(Read(0x4031), side0[20]);
    ZAMO_FDSEject();
    EXPECT_EQ(Read(0x4031), side0[20]);
    EXPECT_EQ(Read(0x4031), side0[20]);
}

// Two bytes written after the drive turns to writing are dropped; the third
// lands two bytes behind the head. Writes need a disk, write mode and 0x4023
// bit 0.
TEST_F(FdsDrive, WritesSkipTwoThenLandTwoBehindTheHead) {
    struct Case {
        const char* what;
        uint8_t io;     // 0x4023
        uint8_t ctrl;   // 0x4025 after the head is placed
        bool inserted;
        bool lands;
    };
    const Case cases[] = {
        {"writing", 0x01, 0x69, true, true},
        {"read mode", 0x01, 0x6D, true, false},
        {"disk I/O off", 0x00, 0x69, true, false},
        {"no disk", 0x01, 0x69, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        memcpy(diskdata[0], side0.data(), kSide);
        DiskWritten = 0;
        Write(0x4023, c.io);
        HeadTo(10);
        Write(0x4025, c.ctrl);
        if (!c.inserted) ZAMO_FDSEject();
        Write(0x4024, 0xA1);
        Write(0x4024, 0xA2);
        Write(0x4024, 0xA3);
        EXPECT_EQ(diskdata[0][8], c.lands ? 0xA3 : side0[8]);
        EXPECT_EQ(diskdata[0][9], side0[9]);
        EXPECT_EQ(diskdata[0][7], side0[7]);
        EXPECT_EQ(DiskWritten, c.lands ? 1 : 0);
        if (!c.inserted) ZAMO_FDSInsert(0);
    }
}

TEST_F(FdsDrive, StatusRegisters) {
    X.dataBus = 0xA8;
    struct Case {
        bool inserted;
        uint8_t ctrl;
        uint8_t status;
    };
    const Case cases[] = {{true, 0x2D, 0xA8}, {true, 0x2F, 0xAA}, {true, 0x2C, 0xAA}, {false, 0x2D, 0xAF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ctrl);
        Write(0x4025, c.ctrl);
        if (!c.inserted) ZAMO_FDSEject();
        X.dataBus = 0xA8;
        EXPECT_EQ(Read(0x4032), c.status);
    }
    EXPECT_EQ(Read(0x4033), 0x80);

    X6502_IRQBegin(ZAMO_IQEXT | ZAMO_IQEXT2 | ZAMO_IQFCOUNT);
    zamoindbg = 1;
    EXPECT_EQ(Read(0x4030), 0x03);
    zamoindbg = 0;
    EXPECT_EQ(Read(0x4030), 0x03);
    EXPECT_EQ(Read(0x4030), 0x00);
    EXPECT_EQ(X.interrupts, (uint32_t)ZAMO_IQFCOUNT);
}

TEST_F(FdsDrive, TimerRepeatsOrFiresOnce) {
    for (uint8_t control : {0x03, 0x02}) {
        SCOPED_TRACE(control);
        Write(0x4020, 0x10);
        Write(0x4021, 0x00);
        Write(0x4022, control);
        EXPECT_EQ(CyclesUntil(ZAMO_IQEXT, 100), 16);
        Write(0x4021, 0x00);  // any timer write lowers the IRQ
        EXPECT_EQ(X.interrupts & ZAMO_IQEXT, 0u);
        EXPECT_EQ(CyclesUntil(ZAMO_IQEXT, 100), control & 1 ? 16 : 0);
        X.interrupts = 0;
    }
    // The single shot cleared the latch: starting again without a new one
    // stays silent.
    Write(0x4022, 0x03);
    EXPECT_EQ(CyclesUntil(ZAMO_IQEXT, 100), 0);
}

// A start, reset or step back arms the transfer IRQ 200 cycles ahead, each
// byte read 150 cycles; it is raised only with 0x4025 bit 7 set.
TEST_F(FdsDrive, TransferIRQTiming) {
    Write(0x4025, 0xED);
    EXPECT_EQ(CyclesUntil(ZAMO_IQEXT2, 1000), 200);
    Read(0x4031);
    EXPECT_EQ(X.interrupts & ZAMO_IQEXT2, 0u);
    EXPECT_EQ(CyclesUntil(ZAMO_IQEXT2, 1000), 150);
    Write(0x4025, 0xEF);  // also lowers it
    EXPECT_EQ(X.interrupts & ZAMO_IQEXT2, 0u);
    EXPECT_EQ(CyclesUntil(ZAMO_IQEXT2, 1000), 200);
    Write(0x4025, 0x6D);
    EXPECT_EQ(CyclesUntil(ZAMO_IQEXT2, 1000), 0);

    // Leaving a transfer steps the head back two bytes, not before the side.
    HeadTo(5);
    Write(0x4025, 0x6D);
    Write(0x4025, 0x2D);
    EXPECT_EQ(DiskPtr, 3);
    HeadTo(1);
    Write(0x4025, 0x6D);
    Write(0x4025, 0x2D);
    EXPECT_EQ(DiskPtr, 0);
    HeadTo(5);
    Write(0x4025, 0x6D);
    Write(0x4025, 0x3D);  // bit 4: no step back
    EXPECT_EQ(DiskPtr, 5);
}

TEST_F(FdsDrive, MirroringFollows4025Bit3) {
    Write(0x4025, 0x2D);
    EXPECT_EQ(vnapage[0], vnapage[1]);
    EXPECT_NE(vnapage[0], vnapage[2]);
    Write(0x4025, 0x25);
    EXPECT_EQ(vnapage[0], vnapage[2]);
    EXPECT_NE(vnapage[0], vnapage[1]);
}

TEST_F(FdsDrive, DiskCommandsAndTheirMessages) {
    EXPECT_EQ(InDisk, 0);
    ZAMOI_FDSSelect();
    EXPECT_STREQ(errmsg, "Eject disk before selecting.");
    EXPECT_EQ(SelectDisk, 0);
    ZAMOI_FDSInsert();
    EXPECT_STREQ(errmsg, "Disk 0 Side A Ejected");
    EXPECT_EQ(InDisk, FDS_NO_DISK);

    const char* const selected[] = {"Disk 0 Side B Selected", "Disk 1 Side A Selected", "Disk 0 Side A Selected",
                                    "Disk 0 Side B Selected"};
    const int sides[] = {1, 2, 0, 1};
    for (int i = 0; i < 4; i++) {
        ZAMOI_FDSSelect();
        EXPECT_STREQ(errmsg, selected[i]);
        EXPECT_EQ(SelectDisk, sides[i]);
    }
    ZAMOI_FDSInsert();
    EXPECT_STREQ(errmsg, "Disk 0 Side B Inserted");
    EXPECT_EQ(InDisk, 1);
    HeadTo(100);
    EXPECT_EQ(Read(0x4031), fdsimage::SideByte(1, 100));
    ASSERT_NE(fdsimage::SideByte(1, 100), fdsimage::SideByte(0, 100));

    // Eject takes the disk out without a word.
    errmsg[0] = 0;
    EXPECT_EQ(ZAMOI_FDSEject(), 1);
    EXPECT_EQ(InDisk, FDS_NO_DISK);
    EXPECT_STREQ(errmsg, "");
}

// A state holds each side XORed with the image's, so an unchanged side is
// all zero; loading brings the sides and the head back, and bounds what a
// damaged state says about them.
TEST_F(FdsDrive, StateHoldsTheChangesAndIsBoundedOnLoad) {
    Write(0x4023, 0x01);
    HeadTo(40);
    Write(0x4025, 0x69);
    for (uint8_t v : {0x00, 0x00, 0x5A}) Write(0x4024, v);
    ASSERT_EQ(diskdata[0][38], 0x5A);
    const std::vector<uint8_t> state = SaveState();
    const std::vector<romimage::GameField> fields = romimage::GameFieldList(state);
    const romimage::GameField* ddt0 = Field(fields, "DDT0");
    const romimage::GameField* ddt2 = Field(fields, "DDT2");
    ASSERT_TRUE(ddt0 && ddt2);
    EXPECT_EQ(ddt0->size, kSide);
    for (size_t i = 0; i < kSide; i++) {
        ASSERT_EQ(state[ddt0->offset + i], i == 38 ? (0x5A ^ side0[38]) : 0) << i;
        ASSERT_EQ(state[ddt2->offset + i], 0) << i;
    }
    std::string tags;
    for (const romimage::GameField& f : fields) tags += f.tag + " ";
    EXPECT_EQ(tags, "WAVE MWAV AMPL SPSG B88 CLOC B60 B66 B68 B76 DDT0 DDT1 DDT2 FDSR FREG CHRR IRQC IQL1 IRQA WSKI "
                    "DPTR DSIR SELD INDI DSKW ");
    EXPECT_EQ(diskdata[0][38], 0x5A);  // the live side is whole again

    diskdata[0][38] = 0x11;
    diskdata[1][0] = 0x22;
    ZAMO_FDSEject();
    DiskPtr = 7;
    ASSERT_TRUE(LoadState(state));
    EXPECT_EQ(diskdata[0][38], 0x5A);
    EXPECT_EQ(diskdata[1][0], fdsimage::Side(1)[0]);
    EXPECT_EQ(InDisk, 0);
    EXPECT_EQ(DiskPtr, 40);

    std::vector<uint8_t> damaged = state;
    damaged[Field(fields, "INDI")->offset] = 3;
    damaged[Field(fields, "SELD")->offset] = 200;
    const size_t ptr = Field(fields, "DPTR")->offset;
    for (int i = 0; i < 4; i++) damaged[ptr + i] = 0x7F;
    ASSERT_TRUE(LoadState(damaged));
    EXPECT_EQ(InDisk, FDS_NO_DISK);
    EXPECT_EQ(SelectDisk, 0);
    EXPECT_EQ(DiskPtr, (int)kSide - 1);
    for (int i = 0; i < 4; i++) damaged[ptr + i] = 0x80;
    ASSERT_TRUE(LoadState(damaged));
    EXPECT_EQ(DiskPtr, 0);
}

// States older than version 9810 hold the sides themselves.
TEST_F(FdsDrive, OlderStatesHoldTheSidesWhole) {
    std::vector<uint8_t> state = SaveState();
    const std::vector<romimage::GameField> fields = romimage::GameFieldList(state);
    const romimage::GameField* ddt1 = Field(fields, "DDT1");
    ASSERT_TRUE(ddt1);
    const std::vector<uint8_t> side1 = fdsimage::Side(1);
    memcpy(&state[ddt1->offset], side1.data(), kSide);
    state[ddt1->offset + 100] ^= 0xFF;
    state[8] = 9809 & 0xFF;
    state[9] = 9809 >> 8;
    ASSERT_TRUE(LoadState(state));
    EXPECT_EQ(diskdata[1][100], side1[100] ^ 0xFF);
    EXPECT_EQ(diskdata[1][101], side1[101]);
}

}  // namespace
