/*
 * Tests USound through an in-memory resource file whose sound items are added one at a time. The
 * tests check that playing holds an item and releases it when the sound ends, that bad headers
 * raise the right errors and still release the item, and that raw outputs each get their own
 * completion message. Whether an item is held is seen through the resource file itself: re-adding
 * a held item raises an error, while re-adding a free one does not. Further tests cover the
 * mapping from wave results to errors, every sound in the built data file, and a child copy of the
 * program that Wine runs with no audio driver.
 */
#include <gtest/gtest.h>
#include "TestBytes.h"
#include "TestChild.h"
#include "TestLoop.h"
#include "UApplication.h"
#include "UError.h"
#include "UMemory.h"
#include "URez.h"
#include "USound.h"
#include "Win.h"
#include <mmsystem.h>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// Resource type under which every sound item here is added and loaded.
const u32 kSOUN = 0x534F554E;

// Fields in the order SoundItem writes them. dataSize is written as given, so it can disagree with
// the bytes actually added.
struct SHeader {
	const char *magic;
	u16 version;
	u8 channels;
	u8 bytesPerSample;
	u32 rate;
	u32 frames;
	u32 compression;
	u32 dataSize;
};

// A 'SOUN' item written out field by field, followed by count sample bytes.
Bytes SoundItem(const SHeader &inHeader, u32 inCount)
{
	// Header layout: magic at 0, version at 4, channels at 6, bytes per sample at 7, rate at 8,
	// frames at 12, two zero words at 16 and 20, compression at 24 and data size at 28, 32 bytes
	// in all.
	Bytes item(inHeader.magic, inHeader.magic + 4);
	Put16(item, inHeader.version);
	item.push_back(inHeader.channels);
	item.push_back(inHeader.bytesPerSample);
	Put32(item, inHeader.rate);
	Put32(item, inHeader.frames);
	Put32(item, 0);
	Put32(item, 0);
	Put32(item, inHeader.compression);
	Put32(item, inHeader.dataSize);
	// The samples form a square wave around 128: eight bytes at 168, then eight at 88. That is a
	// 16-byte period, about 689 Hz at 11025 Hz.
	for (u32 i = 0; i < inCount; i++) item.push_back((u8)(128 + (i % 16 < 8 ? 40 : -40)));
	return item;
}

// 8-bit mono at 11025 Hz, whole and consistent.
Bytes Tone(u32 inFrames)
{
	// Frames and data size are equal because each frame is one byte; 1102 frames last about 0.1 s.
	return SoundItem({"KLSN", 1, 1, 1, 11025, inFrames, 0, inFrames}, inFrames);
}

// A resource file in memory whose items are added one by one; no map on disk.
struct SSoundFile {
	Bytes store = Bytes(4, 0);	// offset 0 means "no data" to the loader
	std::map<s32, std::pair<u32, u32>> items;	// id -> (size, offset)
	TRez rez;

	SSoundFile()
	{
		// Only a read callback is given, with this object as its context, and Read checks the
		// store's size on every call.
		rez = URez::New(Read, nullptr, nullptr, nullptr, nullptr, this, true);
	}
	~SSoundFile() { URez::Dispose(rez); }

	static u32 Read(void *inContext, u32 inOffset, void *outData, u32 inSize)
	{
		const Bytes &store = static_cast<SSoundFile *>(inContext)->store;
		// Reads that start past the end return 0 bytes, and reads that cross the end are cut to
		// what is there.
		if (inOffset >= store.size()) return 0;
		u32 n = std::min<u32>(inSize, (u32)store.size() - inOffset);
		std::memcpy(outData, store.data() + inOffset, n);
		return n;
	}

	static u32 Size(void *inContext) { return (u32)static_cast<SSoundFile *>(inContext)->store.size(); }

	void Add(s32 inID, const Bytes &inItem)
	{
		// The item goes at the current end of the store, so the four leading bytes keep its offset
		// from ever being 0.
		u32 offset = (u32)store.size();
		store.insert(store.end(), inItem.begin(), inItem.end());
		items[inID] = {(u32)inItem.size(), offset};
		URez::AddItem(rez, kSOUN, inID, 0, (u32)inItem.size(), offset, true);
	}

	// Putting the same item back in place is refused only while someone holds it.
	bool Held(s32 inID)
	{
		try {
			// Re-registers the item with the same size and offset. This succeeds when no one holds
			// the item; otherwise it raises the error (6, 103) checked below.
			URez::AddItem(rez, kSOUN, inID, 0, items[inID].first, items[inID].second, true);
			return false;
		} catch (const SError &err) {
			EXPECT_EQ(6, err.type);
			EXPECT_EQ(103, err.id);
			return true;
		}
	}

	bool NoneHeld()
	{
		for (const auto &item : items)
			if (Held(item.first)) return false;
		return true;
	}
};

struct SDone {
	void *output;
	const void *samples;
	u32 size;
};

void RecordProc(void *inContext, void *inObject, u32 inMsg, const void *inData, u32 inDataSize)
{
	// An ASSERT in a void function returns early, so a wrong message is reported and not recorded.
	ASSERT_EQ((u32)msg_SoundFinished, inMsg);
	ASSERT_EQ(sizeof(SSoundDoneMsgData), inDataSize);
	const SSoundDoneMsgData *done = static_cast<const SSoundDoneMsgData *>(inData);
	// Keeps the output the message came from, together with the samples pointer and size it
	// reports, so each message can be matched to what was enqueued.
	static_cast<std::vector<SDone> *>(inContext)->push_back({inObject, done->samples, done->size});
}

struct USoundTest : ::testing::Test {
	SSoundFile file;
	std::vector<SDone> done;

	void SetUp() override
	{
		UApplication::Init();
		UApplication::Process();
		USound::Init();	// the prefix has one wave device: no error
		USound::SetCanPlay(true);
	}
	void TearDown() override
	{
		// Restores playing in case a test muted it, so later tests are not silent.
		USound::SetCanPlay(true);
		EXPECT_TRUE(RunLoopUntil([&] { return file.NoneHeld(); }));	// no handler may outlive the file
	}
};

TEST_F(USoundTest, PlayHoldsTheItemUntilItsSoundIsDone)
{
	file.Add(128, Tone(1102));
	USound::Play(file.rez, 128);
	// Play holds the item while its sound plays, and the hold ends about 0.1 s later.
	EXPECT_TRUE(file.Held(128));
	EXPECT_TRUE(RunLoopUntil([&] { return !file.Held(128); }));
	// Without a file the search chain finds it.
	URez::AddSearchChainEnd(file.rez);
	// A null file makes Play look the id up through the search chain, which now ends with this
	// file.
	USound::Play(nullptr, 128);
	EXPECT_TRUE(file.Held(128));
	EXPECT_TRUE(RunLoopUntil([&] { return !file.Held(128); }));
}

TEST_F(USoundTest, MutedZeroMissingAndShortPlayNothing)
{
	file.Add(128, Tone(1102));
	file.Add(140, Bytes(31, 0));
	// While muted, Play leaves the item alone, whether the file is given or found through the
	// chain.
	USound::SetCanPlay(false);
	EXPECT_FALSE(USound::IsCanPlay());
	USound::Play(file.rez, 128);
	EXPECT_FALSE(file.Held(128));
	URez::AddSearchChainEnd(file.rez);
	USound::Play(nullptr, 128);
	EXPECT_FALSE(file.Held(128));
	USound::SetCanPlay(true);
	EXPECT_TRUE(USound::IsCanPlay());
	// Id 0 and ids found in no file play nothing and raise nothing.
	USound::Play(file.rez, 0);
	USound::Play(file.rez, 999);
	USound::Play(nullptr, 999);
	USound::Play(file.rez, 140);	// too short for a header: released at once
	EXPECT_FALSE(file.Held(140));
	// This sound is still held when the test ends, and TearDown waits for its release.
	USound::Play(file.rez, 128);
	EXPECT_TRUE(file.Held(128));
}

TEST_F(USoundTest, TwoSoundsOverlapEachReleasingItsOwnItem)
{
	file.Add(128, Tone(5512));
	file.Add(129, Tone(1102));
	USound::Play(file.rez, 128);
	USound::Play(file.rez, 129);
	EXPECT_TRUE(file.Held(128));
	EXPECT_TRUE(file.Held(129));
	// The 0.1 s item 129 is released before the 0.5 s item 128, so it is waited for first.
	EXPECT_TRUE(RunLoopUntil([&] { return !file.Held(129); }));
	EXPECT_TRUE(RunLoopUntil([&] { return !file.Held(128); }));
}

TEST_F(USoundTest, EachOutputGetsMessage35ForItsOwnSamples)
{
	const Bytes a(2205, 0x80), b(1102, 0x80);
	TSoundOutput first = USound::NewOutput(1, 11025, 1, 0, 0, RecordProc, &done);
	TSoundOutput second = USound::NewOutput(1, 11025, 1, 0, 0, RecordProc, &done);
	EXPECT_NE(first, second);
	EXPECT_NE(USound::GetOutputScratch(first), USound::GetOutputScratch(second));
	USound::EnqueueOutput(first, a.data(), (u32)a.size());
	USound::EnqueueOutput(second, b.data(), (u32)b.size());
	EXPECT_TRUE(RunLoopUntil([&] { return done.size() >= 2; }));
	ASSERT_EQ(2u, done.size());
	for (const SDone &d : done) {
		const Bytes &mine = d.output == first ? a : b;
		EXPECT_TRUE(d.output == first || d.output == second);
		// The message returns the caller's own pointer and size.
		EXPECT_EQ(mine.data(), d.samples);
		EXPECT_EQ(mine.size(), d.size);
	}
	EXPECT_NE(done[0].output, done[1].output);
	USound::DisposeOutput(first);
	USound::DisposeOutput(second);
}

// A device handle is reused as soon as it closes: the stale notice of the disposed output must not reach the next.
TEST_F(USoundTest, DisposingWhilePlayingSendsNoMessage35)
{
	// The 22050 bytes play far longer than the shorter sound, so the disposed output would still
	// be playing when the next one opens.
	const Bytes longer(22050, 0x80), shorter(1102, 0x80);
	TSoundOutput gone = USound::NewOutput(1, 11025, 1, 0, 0, RecordProc, &done);
	USound::EnqueueOutput(gone, longer.data(), (u32)longer.size());
	USound::DisposeOutput(gone);
	TSoundOutput next = USound::NewOutput(1, 11025, 1, 0, 0, RecordProc, &done);
	USound::EnqueueOutput(next, shorter.data(), (u32)shorter.size());
	EXPECT_TRUE(RunLoopUntil([&] { return !done.empty(); }));
	// After the first message, 300 ms more give a late stale message the chance to arrive and
	// break the count.
	RunLoopUntil([] { return false; }, 300);
	ASSERT_EQ(1u, done.size());
	EXPECT_EQ(next, done[0].output);
	EXPECT_EQ(shorter.data(), done[0].samples);
	USound::DisposeOutput(next);
	USound::DisposeOutput(nullptr);
}

TEST_F(USoundTest, BadHeadersRaiseAndReleaseTheItem)
{
	// Each case gets a fresh id from 200 upward and names the (type, id) error Play must raise. In
	// the wrap case, 32 + 0xFFFFFFF0 is 16 in 32 bits, below the 132 bytes present. In the
	// overflow case, 2 × 2 × 0x40000001 is 4 in 32 bits, below 400. Size 399 is below 2 × 2 × 100
	// = 400.
	struct SCase { const char *what; SHeader header; u32 count; s16 type; s16 id; } cases[] = {
		{"magic", {"KLSM", 1, 1, 1, 11025, 100, 0, 100}, 100, 1, 8},
		{"version 0", {"KLSN", 0, 1, 1, 11025, 100, 0, 100}, 100, 1, 7},
		{"version 2", {"KLSN", 2, 1, 1, 11025, 100, 0, 100}, 100, 1, 7},
		{"compressed", {"KLSN", 1, 1, 1, 11025, 100, 3, 100}, 100, 1, 8},
		{"size past the bytes", {"KLSN", 1, 1, 1, 11025, 100, 0, 101}, 100, 1, 9},
		{"size wraps past the header", {"KLSN", 1, 1, 1, 11025, 100, 0, 0xFFFFFFF0}, 100, 1, 9},
		{"size below the frames", {"KLSN", 1, 2, 2, 11025, 100, 0, 399}, 399, 1, 9},
		{"frames overflow 32 bits", {"KLSN", 1, 2, 2, 11025, 0x40000001, 0, 400}, 400, 1, 9},
		{"no channels", {"KLSN", 1, 0, 1, 11025, 0, 0, 100}, 100, 1, 2},
		{"no rate", {"KLSN", 1, 1, 1, 0, 100, 0, 100}, 100, 1, 2},
	};
	s32 id = 200;
	for (const SCase &c : cases) {
		file.Add(id, SoundItem(c.header, c.count));
		try {
			USound::Play(file.rez, id);
			ADD_FAILURE() << c.what;
		} catch (const SError &err) {
			EXPECT_EQ(c.type, err.type) << c.what;
			EXPECT_EQ(c.id, err.id) << c.what;
		}
		// Even after raising, Play must have released the item.
		EXPECT_FALSE(file.Held(id)) << c.what;
		id++;
	}
	file.Add(id, SoundItem({"KLSN", 1, 2, 2, 11025, 100, 0, 400}, 401));	// a longer item is fine
	USound::Play(file.rez, id);
	EXPECT_TRUE(file.Held(id));
}

TEST_F(USoundTest, OutputArgumentErrors)
{
	// EXPECT_ERROR checks the (type, id) raised: zero in any of the first three arguments gives
	// (1, 2), and 0x10000 as the first gives (1, 4).
	EXPECT_ERROR(USound::NewOutput(0, 11025, 1, 0, 0, RecordProc, &done), 1, 2);
	EXPECT_ERROR(USound::NewOutput(1, 0, 1, 0, 0, RecordProc, &done), 1, 2);
	EXPECT_ERROR(USound::NewOutput(1, 11025, 0, 0, 0, RecordProc, &done), 1, 2);
	EXPECT_ERROR(USound::NewOutput(0x10000, 11025, 1, 0, 0, RecordProc, &done), 1, 4);
	EXPECT_ERROR(USound::GetOutputScratch(nullptr), 1, 2);
	const u8 samples[4] = {128, 128, 128, 128};
	EXPECT_ERROR(USound::EnqueueOutput(nullptr, samples, 4), 1, 2);
	TSoundOutput output = USound::NewOutput(1, 11025, 1, 0, 0, RecordProc, &done);
	EXPECT_ERROR(USound::EnqueueOutput(output, nullptr, 4), 1, 2);
	EXPECT_ERROR(USound::EnqueueOutput(output, samples, 0), 1, 2);
	USound::DisposeOutput(output);
	// Nothing was enqueued successfully, so 100 ms of running the loop must bring no message.
	RunLoopUntil([] { return false; }, 100);
	EXPECT_TRUE(done.empty());
}

TEST(USound, WaveResultsHaveTheirOwnPairs)
{
	// Codes without a pair of their own, such as 10060, come out as (1, 1).
	struct SCase { s32 code; s16 type; s16 id; } cases[] = {
		{0, 1, 1}, {1, 1, 1}, {2, 1, 15}, {3, 1, 15}, {4, 1, 3}, {5, 1, 1}, {6, 1, 15}, {7, 3, 101}, {8, 1, 4},
		{11, 1, 1}, {32, 1, 4}, {33, 1, 3}, {34, 1, 1}, {10060, 1, 1},
	};
	for (const SCase &c : cases) {
		s16 type = 0, id = 0;
		_WaveToGenError(c.code, type, id);
		EXPECT_EQ(c.type, type) << c.code;
		EXPECT_EQ(c.id, id) << c.code;
	}
	try {
		// _FailWaveError raises the mapped pair and keeps the wave code as special and the given
		// line.
		_FailWaveError(2, "here", 7);
	} catch (const SError &err) {
		EXPECT_EQ(1, err.type);
		EXPECT_EQ(15, err.id);
		EXPECT_EQ(2, err.special);
		EXPECT_EQ(7u, err.line);
	}
}

Bytes BuiltDataFile()
{
	char path[MAX_PATH];
	DWORD n = ::GetModuleFileNameA(nullptr, path, sizeof(path));
	std::string name(path, n);
	// Drops the program name and one directory, so a program at A\B\p.exe reads
	// A\Data\corvane.dat. A missing file gives no bytes, which the size check then catches.
	name = name.substr(0, name.rfind('\\'));
	name = name.substr(0, name.rfind('\\')) + "\\Data\\corvane.dat";
	Bytes data;
	if (FILE *f = std::fopen(name.c_str(), "rb")) {
		u8 buffer[4096];
		size_t got;
		while ((got = std::fread(buffer, 1, sizeof(buffer), f)) > 0) data.insert(data.end(), buffer, buffer + got);
		std::fclose(f);
	}
	return data;
}

u32 BE32(const Bytes &inData, size_t inAt)
{
	// Reads four bytes as a big-endian number.
	return (u32)inData[inAt] << 24 | (u32)inData[inAt + 1] << 16 | (u32)inData[inAt + 2] << 8 | inData[inAt + 3];
}

// The sounds the application names are in the built data file, short, and play through to their end.
TEST_F(USoundTest, BuiltDataFileHoldsEverySoundAndTheNoDeviceText)
{
	SSoundFile built;
	built.store = BuiltDataFile();
	ASSERT_GT(built.store.size(), 40u);
	// The constructor's rez has no size callback, so it is replaced by one that has.
	URez::Dispose(built.rez);
	built.rez = URez::New(SSoundFile::Read, nullptr, SSoundFile::Size, nullptr, nullptr, &built, false);
	for (s32 id = 128; id <= 138; id++) {
		THdl hdl = URez::LoadItem(built.rez, kSOUN, id);
		u32 size = UMemory::GetSize(hdl);
		Bytes item(size);
		UMemory::Read(hdl, 0, item.data(), size);
		URez::ReleaseItem(built.rez, kSOUN, id);
		ASSERT_GE(size, 32u) << id;
		EXPECT_EQ(0x4B4C534Eu, BE32(item, 0)) << id;
		EXPECT_EQ(1, item[4] << 8 | item[5]) << id;
		u32 channels = item[6], width = item[7], rate = BE32(item, 8), frames = BE32(item, 12);
		EXPECT_EQ(1u, channels) << id;
		EXPECT_TRUE(width == 1 || width == 2) << id;
		EXPECT_TRUE(rate == 11025 || rate == 22050) << id;
		// Sounds must last 0.1 to 0.3 s; at 11025 Hz that is 1102 to 3307 frames.
		EXPECT_TRUE(frames >= rate / 10 && frames <= rate * 3 / 10) << id;
		EXPECT_EQ(0u, BE32(item, 24)) << id;
		EXPECT_EQ(channels * width * frames, BE32(item, 28)) << id;
		// The item is exactly the 32-byte header plus the data size.
		EXPECT_EQ(32 + BE32(item, 28), size) << id;
		// Each checked item is copied into the fixture's file and played, and the wait below lasts
		// until all are released.
		file.Add(id, item);
		USound::Play(file.rez, id);
	}
	EXPECT_TRUE(RunLoopUntil([&] { return file.NoneHeld(); }));
	EXPECT_EQ(nullptr, URez::LoadItem(built.rez, kSOUN, 1, true));	// sound 1 is the system beep, no item
	URez::AddSearchChainEnd(built.rez);
	char text[256];
	u32 n = UError::GetMessage(SError(1, 15), text, sizeof(text));
	EXPECT_EQ("No sound output device is available.", std::string(text, n));
}

// The child runs as a copy of this program under a name for which Wine loads no audio driver: no wave device.
void NoDeviceChild()
{
	UApplication::Init();
	// Exits with 1 if Wine still gave the copy a wave device, since the rest would then test
	// nothing.
	if (::waveOutGetNumDevs() != 0) ::ExitProcess(1);
	try {
		USound::Init();
		::ExitProcess(6);
	} catch (const SError &err) {
		if (err.type != 1 || err.id != 15) ::ExitProcess(7);
	}
	try {
		TSoundOutput output = USound::NewOutput(1, 11025, 1, 0, 0, nullptr, nullptr);
		USound::DisposeOutput(output);
		::ExitProcess(2);
	} catch (const SError &err) {
		// The error must also carry a non-zero special value besides the pair (1, 15).
		if (err.type != 1 || err.id != 15 || !err.special) ::ExitProcess(3);
	}
	SSoundFile file;
	file.Add(128, Tone(1102));
	try {
		// Without a device, Play must neither raise nor keep the item held.
		USound::Play(file.rez, 128);
	} catch (const SError &) {
		::ExitProcess(4);
	}
	if (file.Held(128)) ::ExitProcess(5);
	::ExitProcess(0);
}

[[maybe_unused]] const bool kNoDeviceChild = RegisterChildMode("sound-no-device", NoDeviceChild);

const char kNoDeviceProgram[] = "sound-no-device.exe";

// Wine's per-program settings: this name loads none of the audio drivers.
bool SetNoAudioDrivers(bool inOn)
{
	// Wine reads settings per executable name under this key. Empty DLL overrides for the three
	// audio drivers keep them from loading.
	std::string key = std::string("Software\\Wine\\AppDefaults\\") + kNoDeviceProgram;
	// Turning the setting off deletes the whole key along with its overrides.
	if (!inOn) return ::RegDeleteTreeA(HKEY_CURRENT_USER, key.c_str()) == ERROR_SUCCESS;
	HKEY overrides;
	if (::RegCreateKeyExA(HKEY_CURRENT_USER, (key + "\\DllOverrides").c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
			&overrides, nullptr) != ERROR_SUCCESS)
		return false;
	bool ok = true;
	// Each value is an empty string written with its one terminating byte.
	for (const char *driver : {"winealsa.drv", "winepulse.drv", "wineoss.drv"})
		ok = ok && ::RegSetValueExA(overrides, driver, 0, REG_SZ, (const BYTE *)"", 1) == ERROR_SUCCESS;
	::RegCloseKey(overrides);
	return ok;
}

// Fails: 1 the child still had a device, 2 an output opened, 3 another error than (1,15), 4 Play raised,
// 5 Play kept the item, 6 Init passed, 7 Init raised another error than (1,15).
TEST(USound, NoWaveDeviceIsAFittingErrorAndPlayIsSilent)
{
	char path[MAX_PATH];
	DWORD n = ::GetModuleFileNameA(nullptr, path, sizeof(path));
	std::string copy(path, n);
	// The copy sits beside the program under the name the Wine settings target.
	copy = copy.substr(0, copy.rfind('\\') + 1) + kNoDeviceProgram;
	ASSERT_TRUE(::CopyFileA(path, copy.c_str(), FALSE));
	ASSERT_TRUE(SetNoAudioDrivers(true));
	u32 code = RunChild("sound-no-device", copy.c_str());
	// The settings and the copy are removed before the exit code is checked, so a failing child
	// leaves neither behind.
	EXPECT_TRUE(SetNoAudioDrivers(false));
	::DeleteFileA(copy.c_str());
	EXPECT_EQ(0u, code);
}

}
