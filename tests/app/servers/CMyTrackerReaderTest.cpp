/*
 * Checks the tracker listing reader: the greeting it makes, _ParseServerRecords over record bytes,
 * and CMyTrackerReader::Take over a byte stream. PutRecord and Message write records and messages
 * from the protocol's layout. A record is a 4-byte address, the port, the user count and an unused
 * 16-bit value, then a length-prefixed name and description. A message is a 16-bit type and a
 * 16-bit length before its data. Take advances the pointer and size it is given and returns one
 * whole message per call, while GetStage and GetMissingSize show what it is waiting for.
 */
#include "CMyTrackerReader.h"
#include "../../foundation/TestBytes.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The test's own writers, from the listing protocol's table.
void PutRecord(Bytes &ioData, const u8 (&inAddress)[4], u16 inPort, u16 inUsers, const std::string &inName,
	const std::string &inDesc)
{
	// The fixed part of a record is 12 bytes: the 4-byte address, three 16-bit values and the two
	// length bytes.
	ioData.insert(ioData.end(), inAddress, inAddress + 4);
	Put16(ioData, inPort);
	Put16(ioData, inUsers);
	Put16(ioData, 0xBEEF);	// not used
	ioData.push_back((u8)inName.size());
	ioData.insert(ioData.end(), inName.begin(), inName.end());
	ioData.push_back((u8)inDesc.size());
	ioData.insert(ioData.end(), inDesc.begin(), inDesc.end());
}

Bytes Message(u16 inType, const Bytes &inData)
{
	Bytes out;
	Put16(out, inType);
	Put16(out, (u16)inData.size());
	out.insert(out.end(), inData.begin(), inData.end());
	return out;
}

struct SRow {
	std::string address, name, desc;
	u16 port, users;
	bool operator==(const SRow &o) const
	{
		return address == o.address && name == o.name && desc == o.desc && port == o.port && users == o.users;
	}
};

std::string Quad(u32 inAddress)
{
	const u8 *b = (const u8 *)&inAddress;
	return std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." +
		std::to_string(b[3]);
}

std::vector<SRow> Parse(const Bytes &inData, u32 *outCount = nullptr)
{
	std::vector<SRow> rows;
	// The callback turns each parsed record into a row; the returned count is passed out so it can
	// be checked against the rows.
	u32 n = _ParseServerRecords(inData.data(), (u32)inData.size(), [](void *inContext, const SMyServerRecord &r) {
		static_cast<std::vector<SRow> *>(inContext)->push_back({Quad(r.address),
			std::string((const char *)r.name + 1, r.name[0]), std::string((const char *)r.desc + 1, r.desc[0]),
			r.port, r.users});
	}, &rows);
	if (outCount) *outCount = n;
	return rows;
}

const u8 kLocal[4] = {127, 0, 0, 1};
const u8 kOther[4] = {10, 1, 2, 254};

}

TEST(CMyTrackerReader, TheGreetingIsCRTKAndVersionOne)
{
	u8 g[kTrackerGreetingSize];
	_MakeTrackerGreeting(g);
	EXPECT_EQ((Bytes{'C', 'R', 'T', 'K', 0, 1}), Bytes(g, g + 6));
}

TEST(CMyTrackerReader, ParsesWholeRecordsOnly)
{
	Bytes two;
	PutRecord(two, kLocal, 5500, 3, "Alpha", "First room");
	// The second record has empty texts, so it is 12 bytes long; 65535 users tries the full 16-bit
	// range.
	PutRecord(two, kOther, 5501, 65535, "", "");
	std::vector<SRow> expected = {{"127.0.0.1", "Alpha", "First room", 5500, 3}, {"10.1.2.254", "", "", 5501, 65535}};
	EXPECT_EQ(expected, Parse(two));

	// The first record is 12 + 5 ("Alpha") + 10 ("First room") = 27 bytes, so the two records take
	// 39.
	struct {
		const char *what;
		u32 keep;	// bytes of the two records kept
		u32 count;
	} cases[] = {
		{"nothing", 0, 0},
		{"11 bytes", 11, 0},
		{"the first whole", 12 + 5 + 10, 1},
		{"ten bytes of the second", 27 + 10, 1},
		{"the second's description length byte missing", 27 + 11, 1},
		{"both", 27 + 12, 2},
	};
	for (const auto &c : cases) {
		Bytes part(two.begin(), two.begin() + c.keep);
		u32 count = 99;
		// count starts at 99, so a count that was not written would show. A record missing even
		// its last length byte is not parsed.
		EXPECT_EQ(c.count, Parse(part, &count).size()) << c.what;
		EXPECT_EQ(c.count, count) << c.what;
	}
	// A name that runs past the data, a description that does.
	Bytes longName;
	PutRecord(longName, kLocal, 1, 1, std::string(200, 'n'), "d");
	longName.resize(100);
	// A record whose name or description runs past the data is dropped, not cut.
	EXPECT_TRUE(Parse(longName).empty());
	Bytes longDesc;
	PutRecord(longDesc, kLocal, 1, 1, "n", std::string(200, 'd'));
	longDesc.resize(longDesc.size() - 1);
	EXPECT_TRUE(Parse(longDesc).empty());
	// Null data gives 0 and calls no callback.
	EXPECT_EQ(0u, _ParseServerRecords(nullptr, 50, nullptr, nullptr));
}

// Messages come whole however the bytes are cut: every piece size gives the same messages.
TEST(CMyTrackerReader, TakesMessagesInPiecesOfAnySize)
{
	// The greeting comes first, then five messages of types 1, 2, 1, 7 and 1; the first carries 4
	// bytes before its records.
	Bytes stream = {'C', 'R', 'T', 'K', 0, 1};
	Bytes records;
	PutRecord(records, kLocal, 5500, 7, "Alpha", "A");
	Bytes list = {0, 1, 0, 0};
	list.insert(list.end(), records.begin(), records.end());
	for (const Bytes &m : {Message(1, list), Message(2, Bytes{1, 2, 3}), Message(1, Bytes()), Message(7, Bytes()),
			 Message(1, Bytes{0, 5})}) {
		stream.insert(stream.end(), m.begin(), m.end());
	}
	for (u32 piece : {1u, 2u, 3u, 5u, 7u, 64u, 1000u}) {
		CMyTrackerReader reader;
		std::vector<std::pair<u16, Bytes>> got;
		// Each piece is fed to Take until it returns false, and by then Take must have used up the
		// whole piece.
		for (u32 at = 0; at < stream.size(); at += piece) {
			u32 size = std::min<u32>(piece, (u32)stream.size() - at);
			const u8 *p = stream.data() + at;
			SMyTrackerMsg msg;
			while (reader.Take(p, size, msg)) got.push_back({msg.type, Bytes(msg.data, msg.data + msg.size)});
			EXPECT_EQ(0u, size) << piece;
		}
		// Every piece size gives the same five messages, and an empty message comes out whole once
		// its header is in.
		ASSERT_EQ(5u, got.size()) << piece;
		EXPECT_EQ(list, got[0].second);
		EXPECT_EQ(2, got[1].first);
		EXPECT_TRUE(got[2].second.empty());	// whole at its header
		EXPECT_EQ(7, got[3].first);
		EXPECT_EQ((Bytes{0, 5}), got[4].second);
		EXPECT_EQ(1u, reader.GetStage());
		// Stage 1 with 4 bytes missing: the reader is waiting for the next message's header.
		EXPECT_EQ(4u, reader.GetMissingSize());
	}
}

TEST(CMyTrackerReader, AWrongGreetingRaises)
{
	struct {
		Bytes greeting;
		s16 error;
	} cases[] = {{{'C', 'R', 'T', 'X', 0, 1}, 8}, {{'C', 'R', 'T', 'K', 0, 2}, 7}, {{'C', 'R', 'T', 'K', 1, 1}, 7}};
	for (const auto &c : cases) {
		CMyTrackerReader reader;
		const u8 *p = c.greeting.data();
		u32 size = (u32)c.greeting.size();
		SMyTrackerMsg msg;
		// A wrong magic raises 8, and a wrong version raises 7 whichever of its two bytes differs.
		EXPECT_ERROR(reader.Take(p, size, msg), 1, c.error);
	}
	CMyTrackerReader waiting;
	const u8 *p = (const u8 *)"CRT";
	u32 size = 3;
	SMyTrackerMsg msg;
	// Three bytes of the greeting give no message: 3 more are awaited, and the stage stays 0.
	EXPECT_FALSE(waiting.Take(p, size, msg));
	EXPECT_EQ(3u, waiting.GetMissingSize());
	EXPECT_EQ(0u, waiting.GetStage());
}
