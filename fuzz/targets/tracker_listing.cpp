// A tracker's bytes after the client's greeting: the message reader fed whole and in pieces, and the records of
// its type-1 messages, against a plain reading of the same bytes straight from the protocol's table.
#include "CMyTrackerReader.h"
#include "FuzzPlatform.h"
#include "UError.h"
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct SRow {
	u32 address;
	u16 port, users;
	std::string name, desc;
	bool operator==(const SRow &o) const
	{
		return address == o.address && port == o.port && users == o.users && name == o.name && desc == o.desc;
	}
};

// What a listing makes of the bytes: the rows, in order, until the count reaches the latest total.
struct SListing {
	s32 error = 0;	// a greeting refused: 7 or 8
	std::vector<SRow> rows;
	bool finished = false;
	bool operator==(const SListing &o) const { return error == o.error && rows == o.rows && finished == o.finished; }
};

void AddRow(void *inContext, const SMyServerRecord &inRecord)
{
	static_cast<std::vector<SRow> *>(inContext)->push_back({inRecord.address, inRecord.port, inRecord.users,
		std::string((const char *)inRecord.name + 1, inRecord.name[0]),
		std::string((const char *)inRecord.desc + 1, inRecord.desc[0])});
}

// The client's way: the reader, then the record parser for each type-1 message of 4 bytes or more.
SListing ReadListing(const u8 *inData, u32 inSize, u32 inPiece)
{
	SListing out;
	CMyTrackerReader reader;
	u32 total = 0;
	try {
		for (u32 at = 0; at < inSize && !out.finished;) {
			u32 size = inPiece < inSize - at ? inPiece : inSize - at;
			std::vector<u8> piece(inData + at, inData + at + size);	// its own block, so a read past it shows
			const u8 *p = piece.data();
			at += size;
			SMyTrackerMsg msg;
			while (!out.finished && reader.Take(p, size, msg)) {
				if (msg.type != kTrackerListMsg || msg.size < kTrackerListHeadSize) continue;
				total = (u32)msg.data[0] << 8 | msg.data[1];
				std::vector<u8> data(msg.data + kTrackerListHeadSize, msg.data + msg.size);
				_ParseServerRecords(data.data(), (u32)data.size(), AddRow, &out.rows);
				out.finished = out.rows.size() >= total;
			}
			if (!out.finished && size) std::abort();	// a piece is taken whole
		}
	} catch (const SError &err) {
		if (err.type != errorType_General || (err.id != 7 && err.id != 8)) std::abort();
		out.error = err.id;
	}
	return out;
}

u16 Get16(const u8 *inBytes) { return (u16)(inBytes[0] << 8 | inBytes[1]); }

// The plain reading, from the table: "CRTK" 1, then {u16 type, u16 length, data}; records are 12 bytes and two
// texts, read while 12 bytes remain and both texts fit.
SListing ModelListing(const u8 *inData, u32 inSize)
{
	SListing out;
	if (inSize < 6) return out;
	if (std::string((const char *)inData, 4) != "CRTK") {
		out.error = 8;
		return out;
	}
	if (Get16(inData + 4) != 1) {
		out.error = 7;
		return out;
	}
	size_t at = 6;
	while (!out.finished && at + 4 <= inSize) {
		u16 type = Get16(inData + at), length = Get16(inData + at + 2);
		if (at + 4 + length > inSize) break;
		const u8 *m = inData + at + 4;
		at += 4 + length;
		if (type != 1 || length < 4) continue;
		u32 total = Get16(m);
		size_t pos = 4;
		while (length - pos >= 12) {
			size_t nameLen = m[pos + 10];
			if (pos + 11 + nameLen >= length) break;
			size_t descLen = m[pos + 11 + nameLen];
			if (pos + 12 + nameLen + descLen > length) break;
			SRow r;
			r.address = (u32)m[pos] | (u32)m[pos + 1] << 8 | (u32)m[pos + 2] << 16 | (u32)m[pos + 3] << 24;
			r.port = Get16(m + pos + 4);
			r.users = Get16(m + pos + 6);
			r.name.assign((const char *)m + pos + 11, nameLen);
			r.desc.assign((const char *)m + pos + 12 + nameLen, descLen);
			out.rows.push_back(r);
			pos += 12 + nameLen + descLen;
		}
		out.finished = out.rows.size() >= total;
	}
	return out;
}

void Exercise(CFuzzInput &ioInput)
{
	u32 piece = ioInput.TakeByte() % 16 + 1;
	u32 size = 0;
	const u8 *stream = ioInput.TakeRest(size);
	SListing whole = ReadListing(stream, size, size ? size : 1);
	if (!(whole == ReadListing(stream, size, piece))) std::abort();
	if (!(whole == ReadListing(stream, size, 1))) std::abort();
	if (!(whole == ModelListing(stream, size))) std::abort();
}

}	// namespace

extern "C" int LLVMFuzzerTestOneInput(const u8 *inData, size_t inSize)
{
	return FuzzPlatform::RunChecked(inData, inSize, Exercise);
}
