#pragma once
// The transfer port of the scripted peer (the server's base port plus one): it checks the client's 16-byte header
// byte for byte, then sends or takes the file data of the transfer tables. Its flattened streams are its own,
// written from the stream tables, never the client's.
#include "CTestPeer.h"
#include <map>
#include <memory>

// The peer's own flattened stream: "FILP" 1, 16 zero bytes, 2 forks; "INFO" (platform "MWIN", type, creator, 58
// zero bytes, the name cut to 63, no comment); "DATA" with the bytes from the offset on.
TBytes PeerFlatStream(const std::string &inName, const TBytes &inData, u32 inOffset = 0);
// A stream read back: the name of its INFO fork and its DATA bytes; false when it is malformed.
bool PeerReadFlatStream(const TBytes &inStream, std::string &outName, TBytes &outData);
// The 16 header bytes as the client must send them.
TBytes PeerTransferHeader(u32 inRefNum, u32 inSize, u16 inType);
// Bytes that are the same for a seed: test data that no two files share by accident.
TBytes PeerPattern(u32 inSize, u32 inSeed);

// One item a folder download offers. The header is made from the flag and the levels unless raw is given.
struct SPeerFolderItem {
	bool isFolder = false;
	std::vector<std::string> path;	// below the downloaded folder
	TBytes data;	// a file's bytes
	bool hasRawHeader = false;
	TBytes rawHeader;	// sent after its u16 length as it is: hostile headers
	// A file's u32 stream size in pieces of this many bytes, each followed by the pause (0: with its stream).
	u32 sizePiece = 0;
	u32 sizePauseMillisecs = 0;
};
SPeerFolderItem PeerFolderEntry(const std::vector<std::string> &inPath);
SPeerFolderItem PeerFileEntry(const std::vector<std::string> &inPath, const TBytes &inData);

// What a folder upload sent: each item's flag and path, in order, and each file's stream.
struct SPeerUploadedItem {
	bool isFolder = false;
	std::vector<std::string> path;
	u16 answer = 0;	// the peer's action for a file
	TBytes stream;
};

class CTransferPeer : public CTestPeer {
public:
	using CTestPeer::CTestPeer;

	// The header checked byte for byte; a wrong one is refused: the connection closes with no byte sent, and the
	// peer fails unless told to expect that. inExtra: bytes that must follow at once (a folder download's 3).
	void ExpectHeader(u32 inRefNum, u32 inSize, u16 inType, const TBytes &inExtra = {}, bool inExpectRefusal = false);
	// Sends inBytes in pieces (0: at once); inCutAfter of them (negative: all), then closes. inPause between pieces.
	void ServeBytes(const TBytes &inBytes, u32 inPiece = 0, s64 inCutAfter = -1, u32 inPauseMillisecs = 0);
	// The same over bytes the caller shares: a stream of hundreds of MiB is not copied into the step.
	void ServeBytes(std::shared_ptr<const TBytes> inBytes, u32 inPiece = 0, s64 inCutAfter = -1,
		u32 inPauseMillisecs = 0);
	// A folder download: the items in order, each file from the point the client resumes it. Stops and closes
	// after inCutAfterBytes bytes of file streams in all (negative: never). Actions() tells what the client said.
	void ServeFolder(const std::vector<SPeerFolderItem> &inItems, s64 inCutAfterBytes = -1);
	// Takes an upload's inSize bytes (or what comes before the client closes), then closes.
	void ReceiveUpload(u32 inSize, s64 inCloseAfter = -1);
	// A folder upload driven from the server's side: action 3, then per file the answer the procedure gives (1,
	// 2 with the size the server holds, 3), until the client ends. Closes after inCloseAfterBytes of streams.
	typedef std::function<u16(const std::vector<std::string> &inPath, u32 &outHeld)> TAnswerProc;
	void DriveFolderUpload(TAnswerProc inAnswer, s64 inCloseAfterBytes = -1);
	void CloseWhenClientCloses();	// waits for the client's end of stream, then closes

	std::vector<std::string> Actions();	// "path: action" per item of a folder download, "header" problems
	TBytes Uploaded();
	std::vector<SPeerUploadedItem> UploadedItems();
	u32 Exchanges();	// action words the peer sent or read in a folder upload

private:
	void Note(const std::string &inLine);
	std::mutex mTransferLock;
	std::vector<std::string> mActions;
	TBytes mUploaded;
	std::vector<SPeerUploadedItem> mItems;
	u32 mExchanges = 0;
};

// A session port and a transfer port one above it, both free.
struct SPeerPair {
	std::unique_ptr<class CSessionPeer> session;
	std::unique_ptr<CTransferPeer> transfer;
};
SPeerPair PeerAdjacentPorts();
