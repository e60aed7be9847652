/*
 * Tests how ReadFileInfoReply turns a reply's fields into SMyFileInfoReply. Read serializes the
 * peer's fields and hands them to the reader as a field list. Each test checks which field sizes
 * are taken, how texts are cut, and that wrong sizes or missing fields leave zeros.
 */
#include "SMyFileInfoReply.h"
#include "CSessionPeer.h"
#include "UFieldData.h"
#include "UMemory.h"
#include <gtest/gtest.h>
#include <string>

namespace {

TBytes Bytes(std::initializer_list<u8> inBytes) { return TBytes(inBytes); }
TBytes Repeat(u8 inByte, size_t inCount) { return TBytes(inCount, inByte); }
// Reads a length-prefixed text: the first byte is the count, and that many bytes follow.
std::string Text(const u8 *inText) { return std::string((const char *)inText + 1, inText[0]); }

// The reply as the server's bytes, read as the client reads it.
SMyFileInfoReply Read(const CPeerFields &inFields)
{
	TBytes wire = inFields.Bytes();
	StFieldData list;
	// The wire bytes become the list's data, in the form the client receives them.
	UFieldData::SetDataHandle(list, UMemory::NewHandle(wire.data(), (u32)wire.size()), 0);
	SMyFileInfoReply info;
	ReadFileInfoReply(list, info);
	return info;
}

TEST(SMyFileInfoReply, SizesAreIntegersOfOneTwoOrFourBytes)
{
	const struct {
		TBytes field;
		u32 size;
	} cases[] = {
		{Bytes({0x7F}), 0x7F},
		{Bytes({0xFF}), 0xFF},
		{Bytes({0x12, 0x34}), 0x1234},
		{Bytes({0xFF, 0xFF, 0xFF, 0xFE}), 0xFFFFFFFE},
		{Bytes({0x00, 0x00, 0x01}), 0},	// three bytes are no integer
		{Bytes({0x00, 0x00, 0x00, 0x01, 0x02}), 0},	// nor are five
		{Repeat(0xFF, 8), 0},
	};
	// Only one, two or four bytes are read as a big-endian size; any other length leaves 0.
	for (const auto &c : cases)
		EXPECT_EQ(c.size, Read(CPeerFields().Add(207, c.field)).size) << c.field.size() << " bytes";
	EXPECT_EQ(0u, Read(CPeerFields().Add(201, std::string("x"))).size);
}

TEST(SMyFileInfoReply, DatesAreExactlyEightBytes)
{
	// PeerStamp takes the year, milliseconds and seconds, as the checks below read them back: 40
	// days plus 3723 seconds.
	TBytes eight = PeerStamp(2024, 250, 86400 * 40 + 3723);
	SMyFileInfoReply info = Read(CPeerFields().Add(208, eight).Add(209, PeerStamp(1999, 999, 86400)));
	EXPECT_EQ(2024, info.created.year);
	EXPECT_EQ(250, info.created.msecs);
	EXPECT_EQ(86400u * 40 + 3723, info.created.seconds);
	EXPECT_EQ(1999, info.modified.year);
	EXPECT_EQ(999, info.modified.msecs);
	EXPECT_EQ(86400u, info.modified.seconds);

	TBytes seven(eight.begin(), eight.end() - 1), nine = eight;
	nine.push_back(0);
	// Seven, nine or no bytes set neither date: every part stays 0.
	for (const TBytes &wrong : {seven, nine, TBytes()}) {
		info = Read(CPeerFields().Add(208, wrong).Add(209, wrong));
		for (const SDateTimeStamp &s : {info.created, info.modified}) {
			EXPECT_EQ(0, s.year) << wrong.size() << " bytes";
			EXPECT_EQ(0, s.msecs);
			EXPECT_EQ(0u, s.seconds);
		}
	}
}

TEST(SMyFileInfoReply, TextsAreCutToTheirRoom)
{
	SMyFileInfoReply info = Read(CPeerFields()
		.Add(201, std::string(300, 'n'))
		.Add(205, std::string(40, 't'))
		.Add(206, std::string(20, 'c'))
		.Add(210, std::string(1000, 'm')));
	// Each text is cut to its room: the 300-byte name to 255, the type to 31, the creator to 15,
	// the 1000-byte comment to 255.
	EXPECT_EQ(std::string(255, 'n'), Text(info.name));
	EXPECT_EQ(std::string(31, 't'), Text(info.typeText));
	EXPECT_EQ(std::string(15, 'c'), Text(info.creatorText));
	EXPECT_EQ(std::string(255, 'm'), Text(info.comment));

	// Texts that fit exactly are kept whole, and a comment keeps its zero byte, so the length
	// byte, not a terminator, ends them.
	info = Read(CPeerFields().Add(201, std::string("a b")).Add(205, std::string(31, 't')).Add(206, std::string(15, 'c'))
		.Add(210, std::string("\0\1", 2)));
	EXPECT_EQ("a b", Text(info.name));
	EXPECT_EQ(std::string(31, 't'), Text(info.typeText));
	EXPECT_EQ(std::string(15, 'c'), Text(info.creatorText));
	EXPECT_EQ(std::string("\0\1", 2), Text(info.comment));
}

TEST(SMyFileInfoReply, TheTypeCodeIsFourBytes)
{
	EXPECT_EQ(0x666C6472u, Read(CPeerFields().Add(213, std::string("fldr"))).typeCode);
	// Three or five bytes are no type code and read as 0.
	EXPECT_EQ(0u, Read(CPeerFields().Add(213, std::string("fld"))).typeCode);
	EXPECT_EQ(0u, Read(CPeerFields().Add(213, std::string("fldrs"))).typeCode);
}

TEST(SMyFileInfoReply, MissingFieldsReadAsEmptyAndNothingElseIsTaken)
{
	// Fields 100 and 200 carry nothing the reply reads, so every member stays empty.
	SMyFileInfoReply info = Read(CPeerFields().Add(100, std::string("error")).Add(200, Repeat(1, 30)));
	EXPECT_EQ(0, info.name[0]);
	EXPECT_EQ(0, info.typeText[0]);
	EXPECT_EQ(0, info.creatorText[0]);
	EXPECT_EQ(0, info.comment[0]);
	EXPECT_EQ(0u, info.size);
	EXPECT_EQ(0, info.created.year);
	EXPECT_EQ(0u, info.typeCode);
	SMyFileInfoReply none;
	UMemory::Fill(&none, sizeof(none), 0xAA);
	// With no list at all, the members prefilled with 0xAA are still cleared.
	ReadFileInfoReply(nullptr, none);
	EXPECT_EQ(0, none.name[0]);
	EXPECT_EQ(0u, none.size);
}

}	// namespace
