/*
 * Tests the preferences store: a fixed 784-byte little-endian record, followed in the same file by
 * a tracker block whose 16-bit and size fields are big-endian. The record tests go from raw bytes
 * to SMyPrefs through DecodeRecord and EncodeRecord, then to and from the application state
 * through TakeRecord and PutState. The tracker tests drive CMyTrackerList's ReadBlock and
 * NewBlock; passwords go to the user's credential store rather than into the block. The file tests
 * run Read, Write, WriteFile and WriteReplacing in a scratch folder, covering damaged files,
 * replacing through temporary .new and .old names, and recovery. Credential store entries outlive
 * a test, so every test that stores a password removes it again.
 */
#include "CorvanePrefs.h"
#include "ANSI.h"
#include "../foundation/TestFolder.h"
#include "UFileSys.h"
#include "UMemory.h"
#include "CMyStoredPasswords.h"
#include "CMyTrackerList.h"
#include <gtest/gtest.h>
#include <cstring>
#include <string>

namespace {

// The test's own little-endian and big-endian writers, straight from the stored layouts.
void SetLE16(Bytes &ioData, u32 inOffset, u16 inValue)
{
	// Low byte first: 0x0203 at offset 180 puts 0x03 at 180 and 0x02 at 181.
	ioData[inOffset] = (u8)inValue;
	ioData[inOffset + 1] = (u8)(inValue >> 8);
}

void SetLE32(Bytes &ioData, u32 inOffset, u32 inValue)
{
	// Byte i takes bits 8*i and up, so 1000001 (0xF4241) is written as 41 42 0F 00.
	for (u32 i = 0; i < 4; i++) ioData[inOffset + i] = (u8)(inValue >> (8 * i));
}

void SetText(Bytes &ioData, u32 inOffset, const std::string &inText)
{
	// Writes a Pascal string: one length byte, then the characters, with no terminator. The sample
	// texts all fit their fields.
	ioData[inOffset] = (u8)inText.size();
	std::memcpy(ioData.data() + inOffset + 1, inText.data(), inText.size());
}

void Put16(Bytes &ioData, u16 inValue)
{
	// High byte first, the way the tracker block is stored, unlike the little-endian record.
	ioData.push_back((u8)(inValue >> 8));
	ioData.push_back((u8)inValue);
}

void PutText(Bytes &ioData, const std::string &inText)
{
	ioData.push_back((u8)inText.size());
	ioData.insert(ioData.end(), inText.begin(), inText.end());
}

// Turns a length-prefixed buffer back into a std::string from the counted bytes alone, so no
// terminator is needed.
std::string PStr(const u8 *inText) { return std::string((const char *)inText + 1, inText[0]); }

// A record of version 7 with every field set to something of its own.
Bytes SampleRecordBytes()
{
	// 784 bytes is the whole record. Zero-filling leaves every reserved byte and unset field at
	// zero, and EncodeRecord must give those zeros back exactly.
	Bytes b(784, 0);
	SetLE16(b, 0, 7);
	SetLE16(b, 2, 0x0029);	// toolbar, chat, connectedUsers
	// Ten rectangles of four 32-bit values, 16 bytes apiece from offset 4, so the last ends at
	// 163. Negative coordinates are stored in two's complement through the u32 cast.
	const s32 rects[10][4] = {{10, 20, 300, 80}, {400, 20, 700, 300}, {0, 0, 0, 0}, {-50, 100, 350, 500},
		{1, 2, 3, 4}, {900, 10, 1100, 230}, {5, 6, 7, 8}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
	for (u32 i = 0; i < 10; i++)
		for (u32 j = 0; j < 4; j++) SetLE32(b, 4 + i * 16 + j * 4, (u32)rects[i][j]);
	// Offset 164 decodes as sound.magneticWindows, and rsvd1 follows it, so rsvd1[5] lands at 170.
	b[164] = 0x01;
	b[170] = 0x5A;	// a reserved sound byte, carried whole
	SetLE16(b, 180, 0x0203);	// playSounds, chat, chatInvite
	// The four totals come after the icon guard bytes 184 to 195, which stay zero here.
	SetLE32(b, 196, 1000001);
	SetLE32(b, 200, 2000002);
	SetLE32(b, 204, 3600);
	SetLE32(b, 208, 77);
	SetLE32(b, 212, 0x0145);	// showPrivMsgAtBack, showJoinLeave, refusePrivateMsg, automaticResponse
	// The automatic response at 216 and the user name at 344 take 128 and 32 bytes with their
	// length byte. The cut-length test shows this as 127 and 31 characters.
	SetText(b, 216, "Away for lunch");
	SetText(b, 344, "Kestrel");
	// Four colour sets of seven 16-bit words each: text red, green and blue, back red, green and
	// blue, then the size. That is 14 bytes a set, from 505 to 560. Set 1 is private chat and set
	// 3 the view text.
	const u16 colors[4][7] = {{0x1111, 0x2222, 0x3333, 0xEEEE, 0xDDDD, 0xCCCC, 14},
		{0, 0, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 9}, {0x0101, 0x0202, 0x0303, 0, 0, 0, 24},
		{0xAAAA, 0xBBBB, 0xCCCC, 0x1234, 0x5678, 0x9ABC, 18}};
	for (u32 i = 0; i < 4; i++)
		for (u32 j = 0; j < 7; j++) SetLE16(b, 505 + i * 14 + j * 2, colors[i][j]);
	// The firewall text at 561 owns 128 bytes, ending at 688; from 689 on is reserved.
	SetText(b, 561, "socks.local:1081");
	b[753] = 0x05;	// showTooltips, useHttp
	// 754 and 755 are the files and news window kinds, which TakeRecord reads as list (0) and tree
	// (1).
	b[754] = 0;
	b[755] = 1;
	return b;
}

SMyPrefs Decoded(const Bytes &inBytes)
{
	// DecodeRecord reads from a raw pointer with no length, so the buffer must hold all 784 bytes.
	SMyPrefs record;
	CMyPrefs::DecodeRecord(inBytes.data(), record);
	return record;
}

// The state as the application's constructor leaves it.
SMyPrefsState ConstructorState()
{
	// Value-initialised first so that every field not set below is zero. It then gets the
	// constructor's defaults: icon 414, the first four sound bytes all ones, four options on and
	// the default colours.
	SMyPrefsState state = SMyPrefsState();
	state.iconID = 414;
	std::memset(&state.options.SoundPrefs, 0xFF, 4);
	state.options.bQueueTransfers = state.options.bShowJoinLeaveInChat = true;
	state.options.bShowDateTime = state.options.bShowTooltips = true;
	state.options.ColorPublicChat = state.options.ColorPrivateChat = kDefaultColorInfo;
	state.options.ColorNews = state.options.ColorViewText = kDefaultColorInfo;
	state.firewallName[0] = 0;
	return state;
}

bool SameColors(const SMyColorInfo &inA, const SMyColorInfo &inB)
{
	return inA.textColor == inB.textColor && inA.backColor == inB.backColor && inA.textSize == inB.textSize;
}

}

TEST(CMyPrefsRecord, DecodesEveryFieldAtItsOffset)
{
	SMyPrefs r = Decoded(SampleRecordBytes());
	EXPECT_EQ(7, r.version);
	EXPECT_EQ(0x0029, r.winVis);
	EXPECT_EQ(SRect(10, 20, 300, 80), r.winRect[kWinRect_toolbar]);
	EXPECT_EQ(SRect(-50, 100, 350, 500), r.winRect[kWinRect_chat]);
	EXPECT_EQ(SRect(900, 10, 1100, 230), r.winRect[kWinRect_connectedUsers]);
	EXPECT_EQ(SRect(5, 6, 7, 8), r.winRect[kWinRect_tracker]);
	EXPECT_EQ(1, r.sound.magneticWindows);
	EXPECT_EQ(0x5A, r.sound.rsvd1[5]);
	EXPECT_TRUE(r.sound.playSounds && r.sound.chat && r.sound.chatInvite);
	// Bits of 0x0203 outside playSounds, chat and chatInvite stay clear, so these flags read
	// false.
	EXPECT_FALSE(r.sound.news || r.sound.join || r.sound.error);
	EXPECT_EQ(1000001u, r.totalUploaded);
	EXPECT_EQ(2000002u, r.totalDownloaded);
	EXPECT_EQ(3600u, r.totalOnline);
	EXPECT_EQ(77u, r.totalChat);
	EXPECT_EQ(0x0145u, r.optionBits);
	EXPECT_EQ("Away for lunch", PStr(r.automaticResponseText));
	EXPECT_EQ("Kestrel", PStr(r.userName));
	EXPECT_TRUE(SameColors({{0x1111, 0x2222, 0x3333}, {0xEEEE, 0xDDDD, 0xCCCC}, 14}, r.colorPublicChat));
	EXPECT_TRUE(SameColors({{0, 0, 0xFFFF}, {0xFFFF, 0xFFFF, 0xFFFF}, 9}, r.colorPrivateChat));
	EXPECT_TRUE(SameColors({{0xAAAA, 0xBBBB, 0xCCCC}, {0x1234, 0x5678, 0x9ABC}, 18}, r.colorViewText));
	EXPECT_EQ("socks.local:1081", PStr(r.firewall));
	EXPECT_EQ(0x05, r.moreOptionBits);
	EXPECT_EQ(0, r.filesWindow);
	EXPECT_EQ(1, r.newsWindow);
}

// Encoding the decoded sample gives its bytes back; reserved bytes (but the sound's) come out as zeros.
TEST(CMyPrefsRecord, EncodesTheSameBytesAndZerosTheReserved)
{
	Bytes sample = SampleRecordBytes();
	// Filled with 0xEE so that any byte EncodeRecord failed to write shows up as a mismatch.
	Bytes out(784, 0xEE);
	CMyPrefs::EncodeRecord(Decoded(sample), out.data());
	EXPECT_EQ(sample, out);

	Bytes dirty = sample;
	// These offsets fall in the reserved gaps: 377 and 400 after the user name, 504 before the
	// colours, 689 and 720 after the firewall text, 752 before the option byte, and 756 and 783
	// after the window kinds. Decoding drops them, so encoding gives the clean sample back.
	for (u32 offset : {377u, 400u, 504u, 689u, 720u, 752u, 756u, 783u}) dirty[offset] = 0x99;
	CMyPrefs::EncodeRecord(Decoded(dirty), out.data());
	EXPECT_EQ(sample, out);
}

// A length byte of 255 in a short field never reads or writes past the field.
TEST(CMyPrefsRecord, LongLengthBytesAreCutToTheirFields)
{
	Bytes b = SampleRecordBytes();
	// Each length byte claims 255, with 127 'x' bytes behind it. For the 32-byte user name the x's
	// run on into the reserved gap.
	for (u32 offset : {216u, 344u, 561u}) {
		b[offset] = 255;
		std::memset(b.data() + offset + 1, 'x', 127);
	}
	b[561 + 128] = 'Z';	// the first reserved byte after the firewall text
	// Decoding cuts each length to the room its field has: 127 for the 128-byte texts and 31 for
	// the user name.
	SMyPrefs r = Decoded(b);
	EXPECT_EQ(std::string(127, 'x'), PStr(r.automaticResponseText));
	EXPECT_EQ(std::string(31, 'x'), PStr(r.userName));
	EXPECT_EQ(std::string(127, 'x'), PStr(r.firewall));

	Bytes out(784, 0);
	CMyPrefs::EncodeRecord(r, out.data());
	// Encoding writes the cut lengths, not 255, and carries neither the 'Z' nor the overflowing
	// x's into the reserved bytes.
	EXPECT_EQ(127, out[216]);
	EXPECT_EQ(31, out[344]);
	EXPECT_EQ(0, out[344 + 32]);	// the user name's field ends at 376
	EXPECT_EQ(127, out[561]);
	EXPECT_EQ(0, out[689]);
}

TEST(CMyPrefsRecord, TheGuardedIconComesBackAndAnyChangedByteGivesTheDefault)
{
	// The values include 0, 0xFFFF and 414 itself, which is also what GetIcon gives for a record
	// that fails its check.
	for (u16 icon : {(u16)128, (u16)414, (u16)0, (u16)0xFFFF, (u16)31000}) {
		SMyPrefs r = SMyPrefs();
		CMyPrefs::SetIcon(r, icon);
		EXPECT_EQ(icon, CMyPrefs::GetIcon(r)) << icon;
		Bytes b(784, 0);
		CMyPrefs::EncodeRecord(r, b.data());
		EXPECT_EQ(icon, CMyPrefs::GetIcon(Decoded(b)));
		// The guard bytes are 184 to 195. Flipping bit 0x10 in any one of them must make GetIcon
		// fall back to 414 rather than return some other value.
		for (u32 offset = 184; offset < 196; offset++) {
			Bytes changed = b;
			changed[offset] ^= 0x10;
			EXPECT_EQ(414, CMyPrefs::GetIcon(Decoded(changed))) << icon << " byte " << offset;
		}
	}
	EXPECT_EQ(414, CMyPrefs::GetIcon(SMyPrefs()));	// a zeroed record does not pass
}

TEST(CMyPrefsState, TakesTheOptionBitsOneByOne)
{
	// Member pointers pair each bit of the 32-bit option word at 212 with the one option it
	// drives. The all list holds every option TakeRecord sets from bits, including the three taken
	// from byte 753.
	struct { u32 bit; bool SMyOptions::*member; } cases[] = {
		{0x001, &SMyOptions::bShowPrivMsgAtBack}, {0x002, &SMyOptions::bQueueTransfers},
		{0x004, &SMyOptions::bShowJoinLeaveInChat}, {0x008, &SMyOptions::bShowDateTime},
		{0x010, &SMyOptions::bBrowseFolders}, {0x020, &SMyOptions::bToolbarButtonsTop},
		{0x040, &SMyOptions::bRefusePrivateMsg}, {0x080, &SMyOptions::bRefusePrivateChat},
		{0x100, &SMyOptions::bAutomaticResponse},
	};
	bool SMyOptions::*all[] = {&SMyOptions::bShowPrivMsgAtBack, &SMyOptions::bQueueTransfers,
		&SMyOptions::bShowJoinLeaveInChat, &SMyOptions::bShowDateTime, &SMyOptions::bBrowseFolders,
		&SMyOptions::bToolbarButtonsTop, &SMyOptions::bRefusePrivateMsg, &SMyOptions::bRefusePrivateChat,
		&SMyOptions::bAutomaticResponse, &SMyOptions::bShowTooltips, &SMyOptions::bMagneticWindows,
		&SMyOptions::bUseHttp};
	for (const auto &c : cases) {
		Bytes b = SampleRecordBytes();
		// Only this bit is set at 212 and byte 753 is cleared, so exactly one option must come out
		// true. The constructor state had four options on, so TakeRecord replaces the options
		// rather than ORing into them.
		SetLE32(b, 212, c.bit);
		b[753] = 0;
		SMyPrefsState state = ConstructorState();
		CMyPrefs::TakeRecord(Decoded(b), state);
		for (bool SMyOptions::*m : all) EXPECT_EQ(m == c.member, state.options.*m) << std::hex << c.bit;

		// and back: the bit alone at 212
		SMyPrefs out = SMyPrefs();
		CMyPrefs::PutState(state, out);
		Bytes written(784, 0);
		CMyPrefs::EncodeRecord(out, written.data());
		// Only the low 16 bits are compared; all nine bits fit there.
		EXPECT_EQ(c.bit, written[212] | written[213] << 8) << std::hex << c.bit;
		EXPECT_EQ(0, written[753]);
	}
	struct { u8 bits; bool SMyOptions::*member; } more[] = {
		{0x01, &SMyOptions::bShowTooltips}, {0x02, &SMyOptions::bMagneticWindows}, {0x04, &SMyOptions::bUseHttp}};
	for (const auto &c : more) {
		Bytes b = SampleRecordBytes();
		SetLE32(b, 212, 0);
		// The sample's magnetic-windows byte at 164 is 1, yet bMagneticWindows follows only bit
		// 0x02 here, so that option comes from byte 753 alone.
		b[753] = c.bits;
		SMyPrefsState state = ConstructorState();
		CMyPrefs::TakeRecord(Decoded(b), state);
		for (bool SMyOptions::*m : all) EXPECT_EQ(m == c.member, state.options.*m) << (int)c.bits;
	}
}

TEST(CMyPrefsState, TakesTextsTotalsSoundsAndTheIcon)
{
	Bytes b = SampleRecordBytes();
	// Builds a record whose only value is the guarded icon 191 and grafts its 12 guard bytes into
	// the sample at 184. A valid icon then passes through TakeRecord into state.iconID.
	SMyPrefs guarded = SMyPrefs();
	CMyPrefs::SetIcon(guarded, 191);
	Bytes icon(784, 0);
	CMyPrefs::EncodeRecord(guarded, icon.data());
	std::memcpy(b.data() + 184, icon.data() + 184, 12);

	SMyPrefsState state = ConstructorState();
	CMyPrefs::TakeRecord(Decoded(b), state);
	EXPECT_EQ("Kestrel", PStr(state.userName));
	EXPECT_EQ("Away for lunch", PStr(state.options.psAutomaticResponseText));
	EXPECT_EQ(1000001u, state.totalBytesUploaded);
	EXPECT_EQ(2000002u, state.totalBytesDownloaded);
	EXPECT_EQ(3600u, state.totalSecsOnline);
	EXPECT_EQ(77u, state.totalChatBytes);
	EXPECT_EQ(191, state.iconID);
	EXPECT_EQ(0x5A, state.options.SoundPrefs.rsvd1[5]);
	EXPECT_TRUE(state.options.SoundPrefs.chatInvite);
	// The sample's window kind bytes 0 and 1 map to list and tree.
	EXPECT_EQ(kWindowKind_list, state.options.nFilesWindow);
	EXPECT_EQ(kWindowKind_tree, state.options.nNewsWindow);
}

// A size over 4 is taken; 4 and under gives the whole default set; past 50 is brought to 50.
TEST(CMyPrefsState, ColourSetsNeedASizeOverFour)
{
	// The private chat size sits at 505+14+12 = 531. Size 5 is the smallest taken. 4 and 0 drop
	// the whole set to the default, whose size is 12. 51 and 65535 keep the colours but cap the
	// size at 50.
	struct { u16 size; bool taken; u16 expected; } cases[] = {
		{0, false, 12}, {4, false, 12}, {5, true, 5}, {12, true, 12}, {50, true, 50}, {51, true, 50},
		{65535, true, 50},
	};
	for (const auto &c : cases) {
		Bytes b = SampleRecordBytes();
		SetLE16(b, 505 + 14 + 12, c.size);	// the private chat set
		SMyPrefsState state = ConstructorState();
		CMyPrefs::TakeRecord(Decoded(b), state);
		const SMyColorInfo &got = state.options.ColorPrivateChat;
		EXPECT_EQ(c.expected, got.textSize) << c.size;
		const SColor blue = {0, 0, 0xFFFF};
		// The sample's private text colour is pure blue, so a blue text colour shows the set was
		// taken and not replaced.
		EXPECT_EQ(c.taken, got.textColor == blue) << c.size;
		if (!c.taken) {
			EXPECT_TRUE(SameColors(kDefaultColorInfo, got)) << c.size;
		}
		// The public set's size of 14 shows that a rejected set falls back on its own.
		EXPECT_EQ(14, state.options.ColorPublicChat.textSize);	// its neighbour untouched
	}
}

TEST(CMyPrefsState, FirewallPortAndWindowKinds)
{
	// With no colon the port reads 1080. With any colon, even a bare one, it reads 0 and the name
	// is kept whole.
	struct { std::string firewall; u16 port; } walls[] = {
		{"socks.local:1081", 0}, {"10.0.0.1", 1080}, {"", 1080}, {":", 0},
	};
	for (const auto &c : walls) {
		Bytes b = SampleRecordBytes();
		SetText(b, 561, c.firewall);
		SMyPrefsState state = ConstructorState();
		CMyPrefs::TakeRecord(Decoded(b), state);
		EXPECT_EQ(c.firewall, PStr(state.firewallName));
		EXPECT_EQ(c.port, state.firewallPort) << c.firewall;
	}
	// Any kind past the tree reads as the explorer.
	struct { u8 files, news, gotFiles, gotNews; } kinds[] = {
		{0, 0, 0, 0}, {2, 1, 2, 1}, {7, 7, 2, 2}, {3, 255, 2, 2}, {255, 3, 2, 2},
	};
	// Each byte is mapped on its own: any value above 1 comes out as 2, the explorer, so 3, 7 and
	// 255 all read that way.
	for (const auto &c : kinds) {
		Bytes b = SampleRecordBytes();
		b[754] = c.files;
		b[755] = c.news;
		SMyPrefsState state = ConstructorState();
		CMyPrefs::TakeRecord(Decoded(b), state);
		EXPECT_EQ(c.gotFiles, state.options.nFilesWindow) << (int)c.files;
		EXPECT_EQ(c.gotNews, state.options.nNewsWindow) << (int)c.news;
	}
}

TEST(CMyPrefsState, TheFirewallNameIsCutTo127WhenWritten)
{
	SMyPrefsState state = ConstructorState();
	// A 200-character name is longer than the 128-byte record field, so PutState must cut it to
	// 127 characters.
	state.firewallName[0] = 200;
	std::memset(state.firewallName + 1, 'f', 200);
	SMyPrefs r = SMyPrefs();
	CMyPrefs::PutState(state, r);
	Bytes b(784, 0);
	CMyPrefs::EncodeRecord(r, b.data());
	// 127 characters end at 561+127 = 688, leaving 689 zero. Byte 0 shows that version 7 is
	// stamped as well.
	EXPECT_EQ(127, b[561]);
	EXPECT_EQ('f', b[561 + 127]);
	EXPECT_EQ(0, b[561 + 128]);
	EXPECT_EQ(7, b[0]);
}

TEST(CMyPrefsState, ColourSettersClampIntoFourToFifty)
{
	// 0 to 4 come out as 4, and 51 and above as 50. TakeRecord throws out a set of size 4 or less,
	// but ClampTextSize keeps it and raises the size.
	struct { u16 in, out; } cases[] = {{0, 4}, {3, 4}, {4, 4}, {12, 12}, {50, 50}, {51, 50}, {65535, 50}};
	for (const auto &c : cases) {
		SMyColorInfo info = {{1, 2, 3}, {4, 5, 6}, c.in};
		CMyPrefs::ClampTextSize(info);
		EXPECT_EQ(c.out, info.textSize) << c.in;
		// The colour is left untouched.
		EXPECT_EQ(3, info.textColor.blue);
	}
}

// ---- the tracker block ----

namespace {

// Builds the 30-byte header: the version word, 8 zero bytes, the four bounds as 16-bit values at
// 12 to 19, a zero byte, the visible flag at 21, the size figure at 22 to 25 and the tracker count
// at 26 to 29.
Bytes BlockHeader(u32 inVersion, u32 inCount, s16 inLeft = 30, s16 inTop = 40, s16 inRight = 530, s16 inBottom = 440,
	u8 inVisible = 1)
{
	Bytes b;
	Put32(b, inVersion);
	b.insert(b.end(), 8, 0);
	Put16(b, (u16)inLeft);
	Put16(b, (u16)inTop);
	Put16(b, (u16)inRight);
	Put16(b, (u16)inBottom);
	b.push_back(0);
	b.push_back(inVisible);
	Put32(b, 0);	// the size figure, which readers do not use
	Put32(b, inCount);
	return b;
}

void PutTracker(Bytes &ioData, const std::string &inLogin, const std::string &inPass, const std::string &inAddress,
	const std::string &inName, const std::string &inComments, u16 inHasAccount)
{
	// Each tracker is five length-prefixed texts (login, password, address, name, comments), then
	// the account flag and a zero word. That makes 9 bytes plus the texts' lengths.
	PutText(ioData, inLogin);
	PutText(ioData, inPass);
	PutText(ioData, inAddress);
	PutText(ioData, inName);
	PutText(ioData, inComments);
	Put16(ioData, inHasAccount);
	Put16(ioData, 0);
}

Bytes ThreeTrackerBlock()
{
	// After the 30-byte header the three trackers take 23, 37 and 24 bytes, 114 bytes in all.
	Bytes b = BlockHeader(3, 3);
	PutTracker(b, "", "", "127.0.0.1", "Local", "", 0);
	PutTracker(b, "ann", "", "127.0.0.2:5498", "Second", "notes", 1);
	PutTracker(b, "", "", "t3.example", "Third", "", 0);
	return b;
}

}

TEST(CMyTrackerBlock, ReadsTrackersInOrderWithFreshIds)
{
	CMyTrackerList tracker;
	Bytes b = ThreeTrackerBlock();
	// For a block that reads whole, ReadBlock returns 48 plus each tracker's stored size:
	// 48+23+37+24 = 132, which is not the block's byte count.
	u32 figure = tracker.ReadBlock(b.data(), (u32)b.size());
	EXPECT_EQ(48u + (9 + 14) + (9 + 3 + 14 + 6 + 5) + (9 + 10 + 5), figure);
	ASSERT_EQ(3u, tracker.GetTrackerCount());
	const char *names[] = {"Local", "Second", "Third"};
	// IDs are handed out fresh from 1 in read order. For a freshly read list, lookup by position
	// and lookup by ID agree.
	for (u16 id = 1; id <= 3; id++) {
		SMyTrackerInfo *info = tracker.GetTrackerInfoByID(id);
		ASSERT_TRUE(info);
		EXPECT_EQ(names[id - 1], PStr(info->Name));
		EXPECT_EQ(info, tracker.GetTrackerInfo(id));
	}
	SMyTrackerInfo *second = tracker.GetTrackerInfoByID(2);
	EXPECT_EQ("ann", PStr(second->Login));
	EXPECT_EQ("127.0.0.2:5498", PStr(second->Address));
	EXPECT_EQ("notes", PStr(second->Comments));
	EXPECT_EQ(1, second->hasAccount);
	// An ID past the last one gives nullptr.
	EXPECT_EQ(nullptr, tracker.GetTrackerInfoByID(4));
	EXPECT_EQ(SRect(30, 40, 530, 440), tracker.mServerWinBounds);
	EXPECT_TRUE(tracker.mServerWinVisible);
}

TEST(CMyTrackerBlock, BoundsAreSignedSixteenBitValues)
{
	CMyTrackerList tracker;
	// The bounds reach both ends of the s16 range. -32768 must come back negative, so the 16-bit
	// words are read as signed.
	Bytes b = BlockHeader(3, 0, -10, -32768, 32767, -1, 0);
	tracker.ReadBlock(b.data(), (u32)b.size());
	EXPECT_EQ(SRect(-10, -32768, 32767, -1), tracker.mServerWinBounds);
	EXPECT_FALSE(tracker.mServerWinVisible);
	EXPECT_EQ(0u, tracker.GetTrackerCount());	// an empty list read whole stays empty
}

// What the block cannot give falls back: the trackers read so far stay, and an empty list gets the default.
TEST(CMyTrackerBlock, DamagedBlocksFallBack)
{
	Bytes three = ThreeTrackerBlock();
	// Announces 0xFFFFFFFF trackers but holds only two. The two are kept and the read returns 0.
	Bytes huge = BlockHeader(3, 0xFFFFFFFF);
	PutTracker(huge, "", "", "127.0.0.1", "Only", "", 0);
	PutTracker(huge, "", "", "127.0.0.2", "Two", "", 0);
	Bytes cutFirst = BlockHeader(3, 1);
	PutTracker(cutFirst, "", "", "127.0.0.1", "Only", "", 0);
	// keep is how many bytes ReadBlock may see. cutFirst holds one 22-byte tracker after the
	// header: size-8 stops in its name, size-4 just before the account flag and size-1 in the
	// trailing zero word. A tracker is kept only when all of it fits, so these three cases give
	// the default. In three, 30+23+12 stops inside the second tracker and keeps one; 30+23+37+3
	// stops inside the third and keeps two.
	struct { const char *what; Bytes data; u32 keep; u32 count; const char *first; } cases[] = {
		{"empty", Bytes(), 0, 1, "cvtracker"},
		{"29 bytes", Bytes(three.begin(), three.begin() + 29), 29, 1, "cvtracker"},
		{"header only, three announced", Bytes(three.begin(), three.begin() + 30), 30, 1, "cvtracker"},
		{"cut in the first tracker's name", cutFirst, (u32)cutFirst.size() - 8, 1, "cvtracker"},
		{"cut right before the first tracker's account flag", cutFirst, (u32)cutFirst.size() - 4, 1, "cvtracker"},
		{"cut in the first tracker's tail", cutFirst, (u32)cutFirst.size() - 1, 1, "cvtracker"},
		{"cut in the second tracker", three, 30 + 23 + 12, 1, "Local"},
		{"cut after the second tracker", three, 30 + 23 + 37 + 3, 2, "Local"},
		{"a count of 0xFFFFFFFF over two trackers", huge, (u32)huge.size(), 2, "Only"},
	};
	for (const auto &c : cases) {
		CMyTrackerList tracker;
		// Every damaged case returns 0, even when some trackers were kept.
		EXPECT_EQ(0u, tracker.ReadBlock(c.data.data(), c.keep)) << c.what;
		ASSERT_EQ(c.count, tracker.GetTrackerCount()) << c.what;
		EXPECT_EQ(c.first, PStr(tracker.GetTrackerInfo(1)->Name)) << c.what;
	}
	CMyTrackerList tracker;
	// A null pointer with length 0 is taken as empty and gets the default tracker at the current
	// default address.
	EXPECT_EQ(0u, tracker.ReadBlock(nullptr, 0));
	EXPECT_EQ(PStr(CMyTrackerList::GetDefaultTrackerAddress()), PStr(tracker.GetTrackerInfo(1)->Address));
}

TEST(CMyTrackerBlock, OtherVersionsRaiseTheGeneralError)
{
	// Any version but 3 raises an error and leaves the list empty, without even the default
	// tracker.
	for (u32 version : {0u, 2u, 4u, 0x03000000u}) {
		CMyTrackerList tracker;
		Bytes b = BlockHeader(version, 0);
		EXPECT_ERROR(tracker.ReadBlock(b.data(), (u32)b.size()), 1, 1);
		EXPECT_EQ(0u, tracker.GetTrackerCount());
	}
}

TEST(CMyTrackerBlock, StringsOf255KeepTheFirst254)
{
	CMyTrackerList tracker;
	Bytes b = BlockHeader(3, 1);
	// 255 characters with a 'z' last; only the first 254 survive, so the 'z' is dropped.
	std::string full(255, 'a');
	full[254] = 'z';
	PutTracker(b, full, "", full, full, full, 0);
	// The figure still counts all four 255-character texts as stored: 48 + 1020 + 9 = 1077.
	ASSERT_EQ(48u + 4 * 255 + 9, tracker.ReadBlock(b.data(), (u32)b.size()));
	SMyTrackerInfo *info = tracker.GetTrackerInfo(1);
	EXPECT_EQ(std::string(254, 'a'), PStr(info->Name));
	EXPECT_EQ(std::string(254, 'a'), PStr(info->Address));
	EXPECT_EQ(std::string(254, 'a'), PStr(info->Login));
}

// The block is written byte for byte, the password left out; an old block's password still comes in.
TEST(CMyTrackerBlock, WritesTheBlockWithoutPasswords)
{
	CMyTrackerList tracker;
	Bytes old = BlockHeader(3, 2);
	PutTracker(old, "ann", "secret", "127.0.0.2", "Second", "", 1);
	PutTracker(old, "", "", "127.0.0.1", "Local", "c", 0);
	tracker.ReadBlock(old.data(), (u32)old.size());
	// A password found in an old block is still read into Pass.
	EXPECT_EQ("secret", PStr(tracker.GetTrackerInfoByID(1)->Pass));
	// NewBlock puts the password into the credential store. This guard's destructor removes that
	// entry when the test ends, even after a failed assertion.
	struct StForget {
		~StForget() { CMyStoredPasswords::Forget(passwordOf_Tracker, SPStr("127.0.0.2"), SPStr("ann")); }
	} forget;
	// 70000 does not fit a signed 16-bit value, so only its low 16 bits, 4464, are written.
	tracker.mServerWinBounds = SRect(-5, 70000, 600, 400);
	tracker.mServerWinVisible = false;

	Bytes expected = BlockHeader(3, 2, -5, (s16)(70000 & 0xFFFF), 600, 400, 0);
	// The figure without passwords is 48 + (3+9+6+9) for ann's tracker + (9+5+1+9) for Local = 99,
	// written high byte first at 22 to 25.
	u32 figure = 48 + (3 + 9 + 6 + 9) + (9 + 5 + 1 + 9);
	for (u32 i = 0; i < 4; i++) expected[22 + i] = (u8)(figure >> (24 - 8 * i));
	PutTracker(expected, "ann", "", "127.0.0.2", "Second", "", 1);
	PutTracker(expected, "", "", "127.0.0.1", "Local", "c", 0);

	StHdl block(tracker.NewBlock());
	Bytes got(UMemory::GetSize(block));
	UMemory::Read(block, 0, got.data(), (u32)got.size());
	EXPECT_EQ(expected, got);
}

// The password goes to the user's credential store under the tracker's address and login, and comes back from it.
TEST(CMyTrackerBlock, PasswordsLiveInTheCredentialStore)
{
	// The process ID makes the address unique to this run, so entries left by another run or
	// process do not match.
	const std::string address = "127.0.0.9:" + std::to_string(::GetCurrentProcessId());
	u8 pass[256];
	// A failed Load leaves an empty Pascal string in pass.
	EXPECT_FALSE(CMyStoredPasswords::Load(passwordOf_Tracker, SPStr(address), SPStr("kim"), pass, 254));
	EXPECT_EQ(0, pass[0]);

	CMyTrackerList tracker;
	Bytes old = BlockHeader(3, 3);
	PutTracker(old, "kim", "open sesame", address, "Stored", "", 1);
	// lee shares the address but has no password; the third tracker has a password but no login.
	PutTracker(old, "lee", "", address, "Same address, no password", "", 1);
	PutTracker(old, "", "guest pass", address, "No login", "", 0);
	tracker.ReadBlock(old.data(), (u32)old.size());
	StHdl block(tracker.NewBlock());
	Bytes written(UMemory::GetSize(block));
	UMemory::Read(block, 0, written.data(), (u32)written.size());
	// The password text must not appear anywhere in the written block.
	EXPECT_EQ(std::string::npos, std::string(written.begin(), written.end()).find("sesame"));

	ASSERT_TRUE(CMyStoredPasswords::Load(passwordOf_Tracker, SPStr(address), SPStr("kim"), pass, 254));
	EXPECT_EQ("open sesame", PStr(pass));
	// An empty password stores nothing, so lee has no entry.
	EXPECT_FALSE(CMyStoredPasswords::Load(passwordOf_Tracker, SPStr(address), SPStr("lee"), pass, 254));
	CMyTrackerList again;
	again.ReadBlock(written.data(), (u32)written.size());
	ASSERT_EQ(3u, again.GetTrackerCount());
	EXPECT_EQ("open sesame", PStr(again.GetTrackerInfo(1)->Pass));
	EXPECT_EQ("", PStr(again.GetTrackerInfo(2)->Pass));
	// The password of the tracker without a login also comes back on the second read.
	EXPECT_EQ("guest pass", PStr(again.GetTrackerInfo(3)->Pass));

	// An empty password removes the entry.
	CMyStoredPasswords::Store(passwordOf_Tracker, SPStr(address), SPStr("kim"), SPStr(""));
	CMyStoredPasswords::Store(passwordOf_Tracker, SPStr(address), SPStr(""), SPStr(""));
	EXPECT_FALSE(CMyStoredPasswords::Load(passwordOf_Tracker, SPStr(address), SPStr("kim"), pass, 254));
	EXPECT_FALSE(CMyStoredPasswords::Load(passwordOf_Tracker, SPStr(address), SPStr(""), pass, 254));
	// A key that cannot be made is no entry rather than a cut one.
	EXPECT_FALSE(CMyStoredPasswords::Load(passwordOf_Tracker, SPStr(std::string(255, 'a')),
		SPStr(std::string(255, 'b')), pass, 254));
}

TEST(CMyTrackerBlock, TheDefaultTrackerComesOnlyIntoAnEmptyList)
{
	CMyTrackerList tracker;
	// The default address is static and stays set for later tests. The second SetDefaultTracker
	// adds nothing because the list is no longer empty.
	CMyTrackerList::SetDefaultTrackerAddress(SPStr("127.0.0.1:5498"));
	tracker.SetDefaultTracker();
	tracker.SetDefaultTracker();
	ASSERT_EQ(1u, tracker.GetTrackerCount());
	SMyTrackerInfo *info = tracker.GetTrackerInfo(1);
	EXPECT_EQ("cvtracker", PStr(info->Name));
	EXPECT_EQ("127.0.0.1:5498", PStr(info->Address));
	EXPECT_EQ("", PStr(info->Login) + PStr(info->Pass) + PStr(info->Comments));
	EXPECT_EQ(0, info->hasAccount);
	// The default tracker takes ID 1.
	EXPECT_EQ(1, info->nTrackerID);
}

// ---- the file ----

namespace {

// Fixture over a scratch folder. SetUp makes the folder and a file reference named Corvane Prefs
// inside it, and TearDown disposes that reference before the base class tears down.
class PrefsFileTest : public CTestFolderTest {
protected:
	void SetUp() override
	{
		MakeTestFolder("corvane-prefs-");
		mFile = UFileSys::New(mRef, nullptr, SPStr("Corvane Prefs"), 0, nullptr);
	}
	void TearDown() override
	{
		UFileSys::Dispose(mFile);
		CTestFolderTest::TearDown();
	}
	// Write asserts, so a failed write ends only this helper; the calling test goes on.
	void Write(const Bytes &inData) const { ASSERT_TRUE(WriteWinFile(Path("Corvane Prefs"), inData)); }
	Bytes Read() const { return ReadWinFile(Path("Corvane Prefs")); }
	bool Exists(const std::string &inName) const
	{
		return ::GetFileAttributesA(Path(inName).c_str()) != INVALID_FILE_ATTRIBUTES;
	}

	TFileSysRef mFile = nullptr;
};

// Concatenates a record and a block the way they sit in one file.
Bytes Joined(const Bytes &inA, const Bytes &inB)
{
	Bytes all = inA;
	all.insert(all.end(), inB.begin(), inB.end());
	return all;
}

}

TEST_F(PrefsFileTest, ReadsTheRecordAndTheBlockAfterIt)
{
	// Record first, block right after, so Read takes the block from offset 784.
	Write(Joined(SampleRecordBytes(), ThreeTrackerBlock()));
	CMyTrackerList tracker;
	SMyPrefsState state = ConstructorState();
	SMyPrefs record;
	EXPECT_TRUE(CMyPrefs::Read(mFile, &tracker, state, record));
	EXPECT_EQ(SRect(10, 20, 300, 80), record.winRect[kWinRect_toolbar]);
	EXPECT_EQ("Kestrel", PStr(state.userName));
	EXPECT_EQ(3u, tracker.GetTrackerCount());
	EXPECT_EQ("Third", PStr(tracker.GetTrackerInfoByID(3)->Name));
}

// Every damaged record gives the first-run fallback: default window bits, "unnamed", icon 414, the default tracker.
TEST_F(PrefsFileTest, DamagedFilesGiveTheFirstRunFallback)
{
	// Versions 6 and 8 fail the version check. bigEndian stores 7 high byte first, which reads as
	// 0x0700 in little-endian.
	Bytes v6 = SampleRecordBytes();
	v6[0] = 6;
	Bytes v8 = SampleRecordBytes();
	v8[0] = 8;
	Bytes bigEndian = SampleRecordBytes();
	bigEndian[0] = 0;
	bigEndian[1] = 7;
	Bytes sample = SampleRecordBytes();
	struct { const char *what; bool write; Bytes data; } cases[] = {
		{"missing", false, Bytes()},
		{"0 bytes", true, Bytes()},
		{"783 bytes", true, Bytes(sample.begin(), sample.end() - 1)},
		{"version 6", true, Joined(v6, ThreeTrackerBlock())},
		{"version 8", true, v8},
		{"version 7 stored big-endian", true, bigEndian},
	};
	for (const auto &c : cases) {
		::DeleteFileA(Path("Corvane Prefs").c_str());
		if (c.write) Write(c.data);
		CMyTrackerList tracker;
		SMyPrefsState state = ConstructorState();
		state.options.bUseHttp = true;	// the constructor's options stay
		SMyPrefs record;
		// The record is filled with 0x55 so that each field checked below proves Read wrote the
		// fallback rather than leaving the old bytes.
		std::memset(&record, 0x55, sizeof(record));
		EXPECT_FALSE(CMyPrefs::Read(mFile, &tracker, state, record)) << c.what;
		// Every case gives window bits 0x2F, empty rects and zero totals in the record.
		EXPECT_EQ(0x2F, record.winVis) << c.what;
		EXPECT_TRUE(record.winRect[kWinRect_toolbar].IsEmpty()) << c.what;
		EXPECT_EQ(0u, record.totalUploaded) << c.what;
		EXPECT_EQ("unnamed", PStr(state.userName)) << c.what;
		EXPECT_EQ(414, state.iconID) << c.what;
		EXPECT_EQ(0u, state.totalBytesUploaded + state.totalSecsOnline) << c.what;
		// The fallback window kinds, tree and explorer, differ from what zero bytes decode to.
		EXPECT_EQ(kWindowKind_tree, state.options.nFilesWindow) << c.what;
		EXPECT_EQ(kWindowKind_explorer, state.options.nNewsWindow) << c.what;
		EXPECT_TRUE(SameColors(kDefaultColorInfo, state.options.ColorNews)) << c.what;
		EXPECT_TRUE(state.options.bUseHttp) << c.what;
		// With version 6 the record is rejected but the block after it is still read, so its three
		// trackers load. Every other case gets only the default tracker.
		EXPECT_EQ(c.what == std::string("version 6") ? 3u : 1u, tracker.GetTrackerCount()) << c.what;
	}
}

TEST_F(PrefsFileTest, ABadBlockStillLetsTheRecordIn)
{
	Bytes three = ThreeTrackerBlock();
	// "exactly 784 bytes" means no block at all. Each case keeps the record and falls back to the
	// single default tracker.
	struct { const char *what; Bytes block; } cases[] = {
		{"exactly 784 bytes", Bytes()},
		{"block version 2", BlockHeader(2, 0)},
		{"a block cut in a tracker", Bytes(three.begin(), three.begin() + 40)},
	};
	for (const auto &c : cases) {
		Write(Joined(SampleRecordBytes(), c.block));
		CMyTrackerList tracker;
		SMyPrefsState state = ConstructorState();
		SMyPrefs record;
		EXPECT_TRUE(CMyPrefs::Read(mFile, &tracker, state, record)) << c.what;
		EXPECT_EQ("Kestrel", PStr(state.userName)) << c.what;
		ASSERT_EQ(1u, tracker.GetTrackerCount()) << c.what;
		EXPECT_EQ("cvtracker", PStr(tracker.GetTrackerInfo(1)->Name)) << c.what;
	}
}

TEST_F(PrefsFileTest, WritesTheRecordThenTheBlock)
{
	Bytes sample = SampleRecordBytes();
	SMyPrefs record = Decoded(sample);
	CMyTrackerList tracker;
	Bytes block = ThreeTrackerBlock();
	// ReadBlock gives the list IDs 1 to 3 in order, so WriteFile writes the trackers back in the
	// same order.
	tracker.ReadBlock(block.data(), (u32)block.size());
	CMyPrefs::WriteFile(mFile, record, &tracker);

	Bytes expected = ThreeTrackerBlock();
	// The written size figure is 48+23+37+24 = 132 where ThreeTrackerBlock holds 0, so only bytes
	// 22 to 25 differ from the input block.
	u32 figure = 48 + 23 + 37 + 24;
	for (u32 i = 0; i < 4; i++) expected[22 + i] = (u8)(figure >> (24 - 8 * i));
	EXPECT_EQ(Joined(sample, expected), Read());
	// No temporary file remains after a successful replace.
	EXPECT_FALSE(Exists("Corvane Prefs.new"));
	EXPECT_FALSE(Exists("Corvane Prefs.old"));

	// A shorter write leaves no tail of the longer file behind.
	CMyTrackerList none;
	// An empty list writes a bare 30-byte header and gets no default tracker, so the file shrinks
	// to 814 bytes.
	CMyPrefs::WriteFile(mFile, record, &none);
	EXPECT_EQ(Joined(sample, BlockHeader(3, 0, 0, 0, 0, 0, 0)).size(), Read().size());
}

TEST_F(PrefsFileTest, WhatIsWrittenReadsBack)
{
	SMyPrefsState state = ConstructorState();
	ANSI::pstrcpy(state.userName, SPStr("Merlin"));
	state.iconID = 4242;
	state.totalChatBytes = 99;
	state.options.bRefusePrivateChat = true;
	state.options.SoundPrefs.leave = 1;
	state.options.ColorNews.textSize = 20;
	ANSI::pstrcpy(state.firewallName, SPStr("127.0.0.1"));
	CMyTrackerList tracker;
	// The password goes to the credential store, not the file, and is cleared at the end.
	tracker.AddTrackerInList(SPStr("Mine"), nullptr, SPStr("127.0.0.1"), SPStr("me"), SPStr("hunter2"), 1,
		tracker.NextTrackerID());
	SMyPrefs record = SMyPrefs();
	record.winVis = kWinVis_toolbar | kWinVis_connectedUsers;
	record.winRect[kWinRect_tasks] = SRect(1, 2, 300, 400);
	// Write stores both the window fields set on record and the state's fields, as the read back
	// shows.
	CMyPrefs::Write(mFile, &tracker, state, record);

	Bytes file = Read();
	std::string text(file.begin(), file.end());
	EXPECT_EQ(std::string::npos, text.find("hunter2"));

	CMyTrackerList again;
	SMyPrefsState back = ConstructorState();
	SMyPrefs got;
	ASSERT_TRUE(CMyPrefs::Read(mFile, &again, back, got));
	EXPECT_EQ(kWinVis_toolbar | kWinVis_connectedUsers, got.winVis);
	EXPECT_EQ(SRect(1, 2, 300, 400), got.winRect[kWinRect_tasks]);
	EXPECT_EQ("Merlin", PStr(back.userName));
	EXPECT_EQ(4242, back.iconID);
	EXPECT_EQ(99u, back.totalChatBytes);
	EXPECT_TRUE(back.options.bRefusePrivateChat);
	EXPECT_TRUE(back.options.SoundPrefs.leave);
	EXPECT_EQ(20, back.options.ColorNews.textSize);
	// The firewall name has no colon, so the port reads back as 1080.
	EXPECT_EQ(1080, back.firewallPort);
	ASSERT_EQ(1u, again.GetTrackerCount());
	EXPECT_EQ("me", PStr(again.GetTrackerInfo(1)->Login));
	EXPECT_EQ("hunter2", PStr(again.GetTrackerInfo(1)->Pass));	// from the credential store
	// Removes the stored password so it does not outlive the test.
	CMyStoredPasswords::Store(passwordOf_Tracker, SPStr("127.0.0.1"), SPStr("me"), SPStr(""));
}

// A write that fails leaves the old file as it was, and no temporary file behind.
TEST_F(PrefsFileTest, AFailedWriteKeepsTheOldFile)
{
	Bytes old = Joined(SampleRecordBytes(), ThreeTrackerBlock());
	Write(old);
	SMyPrefs record = SMyPrefs();
	CMyTrackerList tracker;

	// A folder where the new file would go.
	ASSERT_TRUE(::CreateDirectoryA(Path("Corvane Prefs.new").c_str(), nullptr));
	// A directory at the .new name stops the temporary file from being made, so WriteFile throws
	// SError and the old file stays as it was.
	EXPECT_THROW(CMyPrefs::WriteFile(mFile, record, &tracker), SError);
	EXPECT_EQ(old, Read());
	::RemoveDirectoryA(Path("Corvane Prefs.new").c_str());

	// The old file held open without sharing, so it cannot be moved aside.
	HANDLE h = ::CreateFileA(Path("Corvane Prefs").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
	ASSERT_NE(INVALID_HANDLE_VALUE, h);
	// Share mode 0 keeps the old file from being moved aside. The throw must leave it whole, with
	// no .new or .old name behind.
	EXPECT_THROW(CMyPrefs::WriteFile(mFile, record, &tracker), SError);
	::CloseHandle(h);
	EXPECT_EQ(old, Read());
	EXPECT_FALSE(Exists("Corvane Prefs.new"));
	EXPECT_FALSE(Exists("Corvane Prefs.old"));
}

TEST_F(PrefsFileTest, AnyRewrittenFileGoesThroughATemporaryFile)
{
	ASSERT_TRUE(WriteWinFile(Path("report.txt"), Bytes(5000, 'o')));
	StFileSysRef report(UFileSys::New(mRef, nullptr, SPStr("report.txt"), 0, nullptr));
	// Replaces a 5000-byte file with 5 bytes. The result holds exactly those 5, so nothing of the
	// old tail stays.
	CMyPrefs::WriteReplacing(report.mRef, 0x54455854, 0x74747874, "new\r\n", 5);
	EXPECT_EQ((Bytes{'n', 'e', 'w', 13, 10}), ReadWinFile(Path("report.txt")));
	// A null buffer of size 0 still leaves the file in place, now empty.
	CMyPrefs::WriteReplacing(report.mRef, 0x54455854, 0x74747874, nullptr, 0);
	EXPECT_TRUE(Exists("report.txt"));
	EXPECT_EQ(Bytes(), ReadWinFile(Path("report.txt")));

	CMyPrefs::WriteReplacing(report.mRef, 0x54455854, 0x74747874, "kept", 4);
	ASSERT_TRUE(::CreateDirectoryA(Path("report.txt.new").c_str(), nullptr));
	EXPECT_THROW(CMyPrefs::WriteReplacing(report.mRef, 0x54455854, 0x74747874, "lost", 4), SError);
	EXPECT_EQ((Bytes{'k', 'e', 'p', 't'}), ReadWinFile(Path("report.txt")));
	::RemoveDirectoryA(Path("report.txt.new").c_str());

	// A reference into a folder that does not exist: the write throws and creates neither the
	// folder nor a .old file.
	StFileSysRef nowhere(UFileSys::New(mRef, SPStr("missing"), SPStr("a.txt"), 0, nullptr));
	EXPECT_THROW(CMyPrefs::WriteReplacing(nowhere.mRef, 0, 0, "x", 1), SError);
	EXPECT_FALSE(Exists("missing"));
	EXPECT_FALSE(Exists("report.txt.old"));
}

// A replace cut off after the old file stepped aside: the next read finds it again.
TEST_F(PrefsFileTest, AnInterruptedReplaceIsRecovered)
{
	// Only the .old file is present, as when a replace stops after the old file was moved aside
	// and before the new one took its name.
	ASSERT_TRUE(WriteWinFile(Path("Corvane Prefs.old"), SampleRecordBytes()));
	CMyTrackerList tracker;
	SMyPrefsState state = ConstructorState();
	SMyPrefs record;
	EXPECT_TRUE(CMyPrefs::Read(mFile, &tracker, state, record));
	EXPECT_EQ("Kestrel", PStr(state.userName));
	// Read moves it back under the real name and removes the .old name.
	EXPECT_EQ(SampleRecordBytes(), Read());
	EXPECT_FALSE(Exists("Corvane Prefs.old"));
}

// A file left beside the program by an older version moves into Data; one already in Data is left alone.
TEST(CMyPrefsLocation, TheFileLivesInDataBesideTheProgram)
{
	char program[4096];
	// The length of the program's path comes back, and everything from the last backslash on is
	// cut off to leave its folder. This test works in the program's own folder and removes both
	// files at the end.
	u32 n = _FSGetModulePath(program, sizeof(program));
	ASSERT_GT(n, 0u);
	std::string folder(program, n);
	folder.erase(folder.rfind('\\'));
	const std::string beside = folder + "\\Corvane Prefs", inData = folder + "\\Data\\Corvane Prefs";
	::DeleteFileA(inData.c_str());
	ASSERT_TRUE(WriteWinFile(beside, Bytes{1, 2, 3}));

	// With no file in Data, NewPrefsRef moves the one beside the program into Data and returns a
	// reference to the Data path.
	TFileSysRef ref = CMyPrefs::NewPrefsRef();
	char path[4096];
	EXPECT_EQ(inData, std::string(path, _GetWinPath(ref, path, sizeof(path))));
	UFileSys::Dispose(ref);
	EXPECT_EQ((Bytes{1, 2, 3}), ReadWinFile(inData));
	EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesA(beside.c_str()));

	// Data already holds the file now, so the one beside the program stays and neither file is
	// overwritten.
	ASSERT_TRUE(WriteWinFile(beside, Bytes{9}));
	UFileSys::Dispose(CMyPrefs::NewPrefsRef());
	EXPECT_EQ((Bytes{1, 2, 3}), ReadWinFile(inData));
	EXPECT_EQ((Bytes{9}), ReadWinFile(beside));
	::DeleteFileA(beside.c_str());
	::DeleteFileA(inData.c_str());
}
