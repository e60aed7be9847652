/*
 * Tests how UFileSys flattens a file into a byte stream and unflattens it back, against streams
 * the helpers here build byte by byte. Each stream is a 24-byte header ('FILP', a 16-bit version,
 * zeros, a closing 16-bit 2) followed by forks. A fork is a four-letter type, a compression value,
 * a zero word and a 32-bit size, then the data. The fixture writes files into a test folder,
 * flattens them in chunks of any size and feeds streams back in pieces. Resume records, 58 bytes
 * that begin with 'RFLT', carry the offset at which the data picks up.
 */
#include <gtest/gtest.h>
#include "TestFolder.h"
#include "UError.h"
#include "UFileSys.h"
#include "UMemory.h"
#include "Win.h"
#include <cstring>
#include <string>
#include <vector>

namespace {

void PutText(Bytes &ioData, const char *inText) { ioData.insert(ioData.end(), inText, inText + std::strlen(inText)); }

Bytes Header(u16 inVersion = 1)
{
	Bytes b;
	PutText(b, "FILP");
	Put16(b, inVersion);
	b.resize(22, 0);
	Put16(b, 2);
	return b;
}

void Fork(Bytes &ioData, const char *inType, const Bytes &inData, u32 inCompression = 0)
{
	PutText(ioData, inType);
	Put32(ioData, inCompression);
	Put32(ioData, 0);
	Put32(ioData, (u32)inData.size());
	ioData.insert(ioData.end(), inData.begin(), inData.end());
}

// The INFO body holds 'MWIN', the type and creator codes, zeros up to byte 70, a 16-bit name
// length, the name, and a closing 16-bit zero.
Bytes Info(const std::string &inName, const char *inType, const char *inCreator)
{
	Bytes b;
	PutText(b, "MWIN");
	PutText(b, inType);
	PutText(b, inCreator);
	b.resize(70, 0);
	Put16(b, (u16)inName.size());
	b.insert(b.end(), inName.begin(), inName.end());
	Put16(b, 0);
	return b;
}

// i / 251 is added so the bytes do not repeat every 256 as i * 7 alone would, which lets a chunk
// put in the wrong place show up.
Bytes Pattern(u32 inSize)
{
	Bytes b(inSize);
	for (u32 i = 0; i < inSize; i++) b[i] = (u8)(i * 7 + i / 251);
	return b;
}

class FileStreamTest : public CTestFolderTest {
protected:
	void SetUp() override { MakeTestFolder("corvane-stream-"); }
	TFileSysRef Ref(const std::string &inName)
	{
		// The name is length-prefixed: byte 0 holds the count and the text follows it.
		u8 name[256] = {(u8)inName.size()};
		std::memcpy(name + 1, inName.data(), inName.size());
		return UFileSys::New(mRef, nullptr, name, 0, nullptr);
	}
	void Write(const std::string &inName, const Bytes &inData)
	{
		StFileSysRef ref(Ref(inName));
		UFileSys::CreateFileAndOpen(ref.mRef, 0, 0, kFSCreateAlways, kFSPerm_ReadWrite);
		if (!inData.empty()) UFileSys::Write(ref.mRef, 0, inData.data(), (u32)inData.size());
		UFileSys::Close(ref.mRef);
	}
	Bytes Read(const std::string &inName)
	{
		StFileSysRef ref(Ref(inName));
		UFileSys::Open(ref.mRef, kFSPerm_Read);
		Bytes data(UFileSys::GetSize(ref.mRef));
		if (!data.empty()) UFileSys::Read(ref.mRef, 0, data.data(), (u32)data.size());
		UFileSys::Close(ref.mRef);
		return data;
	}
	// The size announced before any chunk is read must equal the bytes actually produced. A return
	// of 0 from ProcessFlatten ends the loop.
	Bytes Flatten(const std::string &inName, u32 inChunk, const Bytes *inResume = nullptr)
	{
		StFileSysRef ref(Ref(inName));
		if (inResume) UFileSys::ResumeFlatten(ref.mRef, inResume->data(), (u32)inResume->size());
		else UFileSys::StartFlatten(ref.mRef);
		EXPECT_TRUE(UFileSys::IsFlattening(ref.mRef));
		u32 announced = UFileSys::GetFlattenSize(ref.mRef);
		Bytes out, chunk(inChunk);
		while (u32 n = UFileSys::ProcessFlatten(ref.mRef, chunk.data(), inChunk))
			out.insert(out.end(), chunk.begin(), chunk.begin() + n);
		EXPECT_EQ(announced, out.size());
		return out;
	}
	void Unflatten(TFileSysRef inRef, const Bytes &inStream, u32 inChunk)
	{
		for (size_t at = 0; at < inStream.size(); at += inChunk) {
			u32 n = (u32)std::min<size_t>(inChunk, inStream.size() - at);
			EXPECT_TRUE(UFileSys::ProcessUnflatten(inRef, inStream.data() + at, n));
		}
	}
};

TEST_F(FileStreamTest, FlattensToTheWireLayout)
{
	Write("a", {});
	Bytes expected = Header();
	Fork(expected, "INFO", Info("a", "BINA", "dosa"));
	Fork(expected, "DATA", {});
	// 131 = the 24-byte header, plus 16 for the fork head and 75 for the INFO body with name "a",
	// plus 16 for the empty DATA fork.
	EXPECT_EQ(131u, expected.size());
	EXPECT_EQ(expected, Flatten("a", 4096));

	std::string longName = std::string(70, 'x') + ".txt";
	Bytes data = Pattern(1000);
	Write(longName, data);
	expected = Header();
	// The 74-character name is cut to its first 63 characters in the INFO fork, and the .txt
	// extension still gives TEXT and ttxt.
	Fork(expected, "INFO", Info(std::string(63, 'x'), "TEXT", "ttxt"));
	Fork(expected, "DATA", data);
	for (u32 chunk : {1u, 7u, 131u, 65536u}) EXPECT_EQ(expected, Flatten(longName, chunk)) << chunk;

	Write("r.TXT", data);
	Bytes text = Flatten("r.TXT", 4096);
	// Offset 44 is the 24-byte header, the 16-byte fork head and the 4 bytes of 'MWIN'; the type
	// and creator start there. An upper-case extension maps the same way.
	EXPECT_EQ(0, std::memcmp(text.data() + 40 + 4, "TEXTttxt", 8));
}

TEST_F(FileStreamTest, ResumeRecordSetsTheDataStart)
{
	Bytes data = Pattern(300);
	Write("f.bin", data);
	// The 32-bit value after 'DATA', at offset 46, is where the data starts. An offset past the
	// 300-byte file leaves the DATA fork empty, as the min below expects.
	for (u32 offset : {0u, 1u, 299u, 300u, 5000u}) {
		Bytes record;
		PutText(record, "RFLT");
		Put16(record, 1);
		record.resize(40, 0);
		Put16(record, 2);
		PutText(record, "DATA");
		Put32(record, offset);
		record.resize(58, 0);
		Bytes stream = Flatten("f.bin", 13, &record);
		Bytes tail(data.begin() + std::min<u32>(offset, 300), data.end());
		Bytes expected = Header();
		Fork(expected, "INFO", Info("f.bin", "BINA", "dosa"));
		Fork(expected, "DATA", tail);
		EXPECT_EQ(expected, stream) << offset;
	}
	StFileSysRef ref(Ref("f.bin"));
	Bytes shortRecord(41, 0);
	std::memcpy(shortRecord.data(), "RFLT", 4);
	// A 41-byte record is too short. At 42 bytes, byte 5 set to 2 and then a wrong magic each
	// raise a different error, and none of them leaves flattening started.
	EXPECT_ERROR(UFileSys::ResumeFlatten(ref.mRef, shortRecord.data(), 41), 1, 2);
	shortRecord.push_back(0);
	shortRecord[5] = 2;
	EXPECT_ERROR(UFileSys::ResumeFlatten(ref.mRef, shortRecord.data(), 42), 1, 7);
	shortRecord[0] = 'X';
	EXPECT_ERROR(UFileSys::ResumeFlatten(ref.mRef, shortRecord.data(), 42), 1, 8);
	EXPECT_FALSE(UFileSys::IsFlattening(ref.mRef));
	EXPECT_ERROR(UFileSys::GetFlattenSize(ref.mRef), 1, 3);
	StFileSysRef missing(Ref("missing"));
	EXPECT_ERROR(UFileSys::StartFlatten(missing.mRef), 4, 103);
	EXPECT_FALSE(UFileSys::IsFlattening(missing.mRef));
}

TEST_F(FileStreamTest, UnflattensAnySplit)
{
	Bytes data = Pattern(5000);
	Bytes stream = Header();
	Fork(stream, "INFO", Bytes(600, 1));
	// The unknown ODDS fork sits between INFO and DATA, and only the DATA bytes are expected in
	// the file.
	Fork(stream, "ODDS", Bytes(33, 2));
	Fork(stream, "DATA", data);
	for (u32 chunk : {1u, 3u, 17u, 24u, 4096u, 100000u}) {
		Write("dl", Pattern(9000));	// a longer file from before keeps no stale tail
		StFileSysRef ref(Ref("dl"));
		UFileSys::StartUnflatten(ref.mRef);
		EXPECT_FALSE(UFileSys::ProcessUnflatten(ref.mRef, stream.data(), 0));
		Unflatten(ref.mRef, stream, chunk);
		UFileSys::StopUnflatten(ref.mRef);
		EXPECT_EQ(data, Read("dl")) << chunk;
	}
}

TEST_F(FileStreamTest, ResumesADownloadAtItsSize)
{
	Bytes data = Pattern(1200);
	Write("src", data);
	// For each held length, the resume record must name that length as its data offset. Flattening
	// src from that record must then complete the file exactly.
	for (u32 held : {0u, 1u, 1199u, 1000u}) {
		Write("part", Bytes(data.begin(), data.begin() + held));
		StFileSysRef part(Ref("part"));
		StHdl record(UFileSys::ResumeUnflatten(part.mRef));
		ASSERT_EQ(58u, UMemory::GetSize(record));
		Bytes bytes(58);
		UMemory::Read(record, 0, bytes.data(), 58);
		Bytes expected;
		PutText(expected, "RFLT");
		Put16(expected, 1);
		expected.resize(40, 0);
		Put16(expected, 2);
		PutText(expected, "DATA");
		Put32(expected, held);
		expected.resize(58, 0);
		EXPECT_EQ(expected, bytes);
		Unflatten(part.mRef, Flatten("src", 512, &bytes), 11);
		UFileSys::Close(part.mRef);
		EXPECT_EQ(data, Read("part")) << held;
	}
}

TEST_F(FileStreamTest, DamagedStreams)
{
	Write("t", {});
	StFileSysRef ref(Ref("t"));
	Bytes v2 = Header(2);
	UFileSys::StartUnflatten(ref.mRef);
	EXPECT_TRUE(UFileSys::ProcessUnflatten(ref.mRef, v2.data(), 24));	// the check waits for more input
	EXPECT_ERROR(UFileSys::ProcessUnflatten(ref.mRef, "x", 1), 1, 7);
	UFileSys::Close(ref.mRef);

	Bytes magic = Header();
	magic[0] = 'Q';
	magic.push_back(0);
	UFileSys::StartUnflatten(ref.mRef);
	EXPECT_ERROR(UFileSys::ProcessUnflatten(ref.mRef, magic.data(), 25), 1, 8);
	UFileSys::Close(ref.mRef);

	Bytes packed = Header();
	// A DATA fork whose compression value is 1 is refused.
	Fork(packed, "DATA", {1}, 1);
	UFileSys::StartUnflatten(ref.mRef);
	EXPECT_ERROR(UFileSys::ProcessUnflatten(ref.mRef, packed.data(), (u32)packed.size()), 1, 8);
	UFileSys::Close(ref.mRef);

	Write("t", Bytes(10, 0));
	StHdl record(UFileSys::ResumeUnflatten(ref.mRef));
	Bytes huge = Header();
	PutText(huge, "DATA");
	Put32(huge, 0);
	Put32(huge, 0);
	// A fork size of all ones raises. After Close, any further input raises a different error.
	Put32(huge, 0xFFFFFFFF);
	huge.push_back(0);
	EXPECT_ERROR(UFileSys::ProcessUnflatten(ref.mRef, huge.data(), (u32)huge.size()), 1, 9);
	UFileSys::Close(ref.mRef);
	EXPECT_ERROR(UFileSys::ProcessUnflatten(ref.mRef, huge.data(), 1), 1, 3);
	StFileSysRef missing(Ref("missing"));
	EXPECT_ERROR(UFileSys::ResumeUnflatten(missing.mRef), 4, 103);
}

}
