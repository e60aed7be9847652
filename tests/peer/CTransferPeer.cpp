/*
 * Scripts the transfer side of the tests. It builds and parses a flat file stream, a 24-byte FILP
 * header followed by INFO and DATA forks, and a 16-byte CRXF header. It also queues steps through
 * Run that serve bytes or folders, receive uploads and drive folder uploads. Steps run on the peer
 * thread and record what happened in mActions, mUploaded, mItems and mExchanges under
 * mTransferLock, which the getters copy out. Folder steps trade u16 words with the client: 1 sends
 * a file, 2 resumes it from an offset given in a record, and 3 skips the file or asks for the next
 * item.
 */
#include "CTransferPeer.h"
#include "CSessionPeer.h"

namespace {

TBytes Bytes4(const char *inCode) { return TBytes(inCode, inCode + 4); }

void Append(TBytes &ioBytes, const TBytes &inMore) { ioBytes.insert(ioBytes.end(), inMore.begin(), inMore.end()); }

std::string Text(const std::vector<std::string> &inPath) { return PeerPathText(inPath); }

}

TBytes PeerFlatStream(const std::string &inName, const TBytes &inData, u32 inOffset)
{
	// The name is cut to 63 bytes before its length is written.
	std::string name = inName.substr(0, 63);
	TBytes info = Bytes4("MWIN");
	Append(info, Bytes4("BINA"));
	Append(info, Bytes4("dosa"));
	// Pads INFO to offset 70, where the u16 name length goes. PeerReadFlatStream reads the name
	// from offset 72.
	info.resize(70, 0);
	PeerPut16(info, (u16)name.size());
	info.insert(info.end(), name.begin(), name.end());
	PeerPut16(info, 0);
	TBytes out = Bytes4("FILP");
	PeerPut16(out, 1);
	// The header is 24 bytes: the code, a u16 1, zeros up to 22, then a u16 fork count of 2.
	out.resize(22, 0);
	PeerPut16(out, 2);
	Append(out, Bytes4("INFO"));
	// Every fork header is 16 bytes: a type code, two zero u32s, and then the fork's u32 size.
	PeerPut32(out, 0);
	PeerPut32(out, 0);
	PeerPut32(out, (u32)info.size());
	Append(out, info);
	// An offset past the end is clamped, leaving an empty DATA fork. Offset 3 on 10 bytes sends
	// bytes 3 to 9 with size 7.
	u32 from = inOffset < inData.size() ? inOffset : (u32)inData.size();
	Append(out, Bytes4("DATA"));
	PeerPut32(out, 0);
	PeerPut32(out, 0);
	PeerPut32(out, (u32)inData.size() - from);
	out.insert(out.end(), inData.begin() + from, inData.end());
	return out;
}

bool PeerReadFlatStream(const TBytes &inStream, std::string &outName, TBytes &outData)
{
	if (inStream.size() < 24 || std::string(inStream.begin(), inStream.begin() + 4) != "FILP") return false;
	size_t at = 24;
	bool hasData = false;
	// Walks from fork to fork by their sizes. Unknown types are skipped, and the last DATA fork
	// wins.
	while (at + 16 <= inStream.size()) {
		std::string type(inStream.begin() + at, inStream.begin() + at + 4);
		u32 size = PeerGet32(&inStream[at + 12]);
		at += 16;
		if (at + size > inStream.size()) return false;
		if (type == "INFO" && size >= 72) {
			u32 n = PeerGet16(&inStream[at + 70]);
			if (72 + n <= size) outName.assign(inStream.begin() + at + 72, inStream.begin() + at + 72 + n);
		}
		if (type == "DATA") {
			outData.assign(inStream.begin() + at, inStream.begin() + at + size);
			hasData = true;
		}
		at += size;
	}
	// A leftover tail shorter than a 16-byte fork header ends the loop short of the size, so the
	// parse fails.
	return hasData && at == inStream.size();
}

TBytes PeerTransferHeader(u32 inRefNum, u32 inSize, u16 inType)
{
	TBytes out = Bytes4("CRXF");
	PeerPut32(out, inRefNum);
	PeerPut32(out, inSize);
	PeerPut16(out, inType);
	PeerPut16(out, 0);
	return out;
}

TBytes PeerPattern(u32 inSize, u32 inSeed)
{
	TBytes out(inSize);
	// Gives the same bytes for the same seed, so a test can rebuild the expected data to compare.
	u32 x = inSeed * 2654435761u + 12345;
	for (u32 i = 0; i < inSize; i++) {
		x = x * 1103515245u + 12345;
		out[i] = (u8)(x >> 16);
	}
	return out;
}

SPeerFolderItem PeerFolderEntry(const std::vector<std::string> &inPath)
{
	SPeerFolderItem item;
	item.isFolder = true;
	item.path = inPath;
	return item;
}

SPeerFolderItem PeerFileEntry(const std::vector<std::string> &inPath, const TBytes &inData)
{
	SPeerFolderItem item;
	item.path = inPath;
	item.data = inData;
	return item;
}

void CTransferPeer::Note(const std::string &inLine)
{
	std::lock_guard<std::mutex> g(mTransferLock);
	mActions.push_back(inLine);
}

std::vector<std::string> CTransferPeer::Actions()
{
	std::lock_guard<std::mutex> g(mTransferLock);
	return mActions;
}

TBytes CTransferPeer::Uploaded()
{
	std::lock_guard<std::mutex> g(mTransferLock);
	return mUploaded;
}

std::vector<SPeerUploadedItem> CTransferPeer::UploadedItems()
{
	std::lock_guard<std::mutex> g(mTransferLock);
	return mItems;
}

u32 CTransferPeer::Exchanges()
{
	std::lock_guard<std::mutex> g(mTransferLock);
	return mExchanges;
}

void CTransferPeer::ExpectHeader(u32 inRefNum, u32 inSize, u16 inType, const TBytes &inExtra, bool inExpectRefusal)
{
	TBytes expected = PeerTransferHeader(inRefNum, inSize, inType);
	Append(expected, inExtra);
	// On a short read or a mismatch, the connection is closed. When inExpectRefusal is set, that
	// outcome is the expected one and the step does not fail.
	Run([this, expected, inExpectRefusal](CTestPeer &p) {
		TBytes got(expected.size());
		bool ok = p.RecvExact(got.data(), (u32)got.size()) && got == expected;
		if (ok) return;
		Note("header refused");
		p.CloseConnection();
		if (!inExpectRefusal) p.MarkFailed();
	});
}

void CTransferPeer::ServeBytes(const TBytes &inBytes, u32 inPiece, s64 inCutAfter, u32 inPauseMillisecs)
{
	ServeBytes(std::make_shared<const TBytes>(inBytes), inPiece, inCutAfter, inPauseMillisecs);
}

void CTransferPeer::ServeBytes(std::shared_ptr<const TBytes> inBytes, u32 inPiece, s64 inCutAfter,
	u32 inPauseMillisecs)
{
	// The step and its copies in the queue hold the pointer, never the bytes.
	Run([inBytes, inPiece, inCutAfter, inPauseMillisecs](CTestPeer &p) {
		const TBytes &bytes = *inBytes;
		// A negative inCutAfter, or one past the end, sends everything. 100 bytes with inCutAfter
		// 40 send 40 bytes and then close.
		u32 total = inCutAfter < 0 || (u64)inCutAfter > bytes.size() ? (u32)bytes.size() : (u32)inCutAfter;
		// Sends of at most 1 MiB: Wine's socket can stall on one of hundreds.
		const u32 kMaxSend = 1024 * 1024;
		// A piece size of 0 means the whole total up to kMaxSend, and an empty total still gets a
		// piece of 1, so piece is never 0.
		u32 piece = inPiece ? inPiece : total < kMaxSend ? (total ? total : 1) : kMaxSend;
		for (u32 at = 0; at < total; at += piece) {
			u32 n = total - at < piece ? total - at : piece;
			if (!p.SendAllBytes(bytes.data() + at, n)) {
				p.MarkFailed();
				return;
			}
			if (inPauseMillisecs) std::this_thread::sleep_for(std::chrono::milliseconds(inPauseMillisecs));
		}
		// The close after the last piece is what tells the client that the bytes ended or were
		// cut.
		p.CloseConnection();
	});
}

void CTransferPeer::ServeFolder(const std::vector<SPeerFolderItem> &inItems, s64 inCutAfterBytes)
{
	Run([this, inItems, inCutAfterBytes](CTestPeer &p) {
		s64 budget = inCutAfterBytes;
		for (size_t i = 0; i < inItems.size(); i++) {
			const SPeerFolderItem &item = inItems[i];
			TBytes header;
			if (item.hasRawHeader) header = item.rawHeader;
			else {
				PeerPut16(header, item.isFolder ? 1 : 0);
				Append(header, PeerPathData(item.path));
			}
			TBytes out;
			// Each item goes out as a u16 header length, followed by the header: a u16 1 for a
			// folder or 0 for a file, then the encoded path.
			PeerPut16(out, (u16)header.size());
			Append(out, header);
			u8 word[2];
			if (!p.SendAllBytes(out.data(), (u32)out.size()) || !p.RecvExact(word, 2)) {
				Note(Text(item.path) + ": no answer");
				p.CloseConnection();
				return;
			}
			u16 action = PeerGet16(word);
			Note(Text(item.path) + ": " + std::to_string(action));
			// Folders, raw headers and action 3 get no stream, and the loop moves on to the next
			// item.
			if (item.isFolder || item.hasRawHeader || action == 3) continue;
			u32 offset = 0;
			if (action == 2) {
				u8 n[2];
				TBytes record;
				if (!p.RecvExact(n, 2)) return p.MarkFailed();
				record.resize(PeerGet16(n));
				if (!record.empty() && !p.RecvExact(record.data(), (u32)record.size())) return p.MarkFailed();
				// A bad record is only noted; the file is still sent from offset.
				if (!PeerReadResumeRecord(record, offset)) Note(Text(item.path) + ": bad resume record");
				Note(Text(item.path) + ": resumes at " + std::to_string(offset));
			} else if (action != 1) {
				Note(Text(item.path) + ": unknown action");
				return p.MarkFailed();
			}
			TBytes stream = PeerFlatStream(item.path.empty() ? "" : item.path.back(), item.data, offset);
			TBytes size;
			PeerPut32(size, (u32)stream.size());
			// The 4-byte stream size can be split. sizePiece 3 sends 3 bytes and then 1, pausing
			// after each when a pause is set.
			for (u32 at = 0, piece = item.sizePiece ? item.sizePiece : 4; at < 4; at += piece) {
				if (!p.SendAllBytes(size.data() + at, piece < 4 - at ? piece : 4 - at)) return p.MarkFailed();
				if (item.sizePiece && item.sizePauseMillisecs)
					std::this_thread::sleep_for(std::chrono::milliseconds(item.sizePauseMillisecs));
			}
			u32 n = (u32)stream.size();
			// budget counts stream bytes across all files, and a negative budget means no cut.
			// With a budget of 100 and a 150-byte stream, 100 bytes go out and the connection
			// closes.
			if (budget >= 0 && budget < n) {
				p.SendAllBytes(stream.data(), (u32)budget);
				Note(Text(item.path) + ": cut");
				p.CloseConnection();
				return;
			}
			if (budget >= 0) budget -= n;
			if (!p.SendAllBytes(stream.data(), n)) return p.MarkFailed();
			// No 3 is expected after the last file.
			if (i + 1 == inItems.size()) break;
			if (!p.RecvExact(word, 2) || PeerGet16(word) != 3) {
				Note(Text(item.path) + ": no 3 after the file");
				return p.MarkFailed();
			}
		}
		// After the last item the client closes.
		u8 rest[64];
		// A close makes RecvExact fail and ends quietly; any byte that arrives is noted as extra.
		bool more = p.WaitForData(15000) && p.RecvExact(rest, 1);
		if (more) Note("bytes after the last item");
		p.CloseConnection();
	});
}

void CTransferPeer::ReceiveUpload(u32 inSize, s64 inCloseAfter)
{
	Run([this, inSize, inCloseAfter](CTestPeer &p) {
		// A non-negative inCloseAfter below inSize reads only that many bytes, then closes.
		u32 want = inCloseAfter >= 0 && (u64)inCloseAfter < inSize ? (u32)inCloseAfter : inSize;
		TBytes got;
		u8 chunk[65536];
		while (got.size() < want) {
			u32 n = want - (u32)got.size() < sizeof(chunk) ? want - (u32)got.size() : (u32)sizeof(chunk);
			// A close or a time-out keeps what has arrived so far, without failing the step.
			if (!p.RecvExact(chunk, n)) break;
			got.insert(got.end(), chunk, chunk + n);
		}
		{
			std::lock_guard<std::mutex> g(mTransferLock);
			mUploaded = got;
		}
		p.CloseConnection();
	});
}

// Plays the receiving side of a folder upload. It asks with 3 and reads each item header. For
// files, inAnswer picks 1, 2 (sent with a resume record built from held) or 3. mExchanges counts
// each 3 sent and each answer sent.
void CTransferPeer::DriveFolderUpload(TAnswerProc inAnswer, s64 inCloseAfterBytes)
{
	Run([this, inAnswer, inCloseAfterBytes](CTestPeer &p) {
		s64 budget = inCloseAfterBytes;
		bool askNext = true;
		for (;;) {
			TBytes three;
			PeerPut16(three, 3);
			// After an answer of 3, no further 3 is sent before the next item header is read.
			if (askNext && !p.SendAllBytes(three.data(), 2)) break;
			if (askNext) mExchanges++;
			u8 word[2];
			if (!p.RecvExact(word, 2)) break;	// the client ended the walk
			TBytes item(PeerGet16(word));
			// A header shorter than 4 bytes, or a short read, is treated as cut and fails the
			// step.
			if (item.size() < 4 || !p.RecvExact(item.data(), (u32)item.size())) {
				Note("item header cut");
				p.MarkFailed();
				break;
			}
			SPeerUploadedItem up;
			up.isFolder = PeerGet16(&item[0]) == 1;
			if (!PeerDecodePath(TBytes(item.begin() + 2, item.end()), up.path)) Note("malformed item path");
			askNext = true;
			if (!up.isFolder) {
				u32 held = 0;
				up.answer = inAnswer(up.path, held);
				TBytes answer;
				PeerPut16(answer, up.answer);
				if (up.answer == 2) {
					TBytes record = PeerResumeRecord(held);
					PeerPut16(answer, (u16)record.size());
					Append(answer, record);
				}
				p.SendAllBytes(answer.data(), (u32)answer.size());
				mExchanges++;
				if (up.answer == 3) askNext = false;
				else {
					u8 size[4];
					if (!p.RecvExact(size, 4)) break;
					up.stream.resize(PeerGet32(size));
					u32 n = (u32)up.stream.size();
					// Same budget rule as ServeFolder: with a budget of 50 and a 200-byte stream,
					// 50 bytes are kept, the item is recorded and the connection closes.
					if (budget >= 0 && budget < n) {
						p.RecvExact(up.stream.data(), (u32)budget);
						up.stream.resize((size_t)budget);
						std::lock_guard<std::mutex> g(mTransferLock);
						mItems.push_back(up);
						Note("closed early");
						p.CloseConnection();
						return;
					}
					if (budget >= 0) budget -= n;
					if (n && !p.RecvExact(up.stream.data(), n)) break;
				}
			}
			std::lock_guard<std::mutex> g(mTransferLock);
			mItems.push_back(up);
		}
		p.CloseConnection();
	});
}

void CTransferPeer::CloseWhenClientCloses()
{
	Run([](CTestPeer &p) {
		u8 byte;
		while (p.WaitForData(15000) && p.RecvExact(&byte, 1)) {
		}
		p.CloseConnection();
	});
}

// Makes up to 50 tries to find a session port p with a transfer peer at p + 1. Port 0 means the
// session could not listen, and 65535 leaves no room for p + 1. If every try fails, both pointers
// are empty.
SPeerPair PeerAdjacentPorts()
{
	SPeerPair pair;
	for (int tries = 0; tries < 50; tries++) {
		pair.session.reset(new CSessionPeer);
		u16 base = pair.session->Port();
		if (!base || base == 0xFFFF) continue;
		pair.transfer.reset(new CTransferPeer((u16)(base + 1)));
		// If p + 1 could not be bound, Port() differs, so this pair is dropped and a new session
		// port is tried.
		if (pair.transfer->Port() == base + 1) return pair;
		pair.transfer.reset();
	}
	pair.session.reset();
	return pair;
}
