#pragma once
// The console server's folder tree, in memory: read from the world file, listed by 200, shown by 206 and changed
// by 204, 205, 207, 208 and 209. Its wire code is the peer's own (CSessionPeer).
#include "CSessionPeer.h"
#include <deque>
#include <functional>
#include <istream>
#include <map>
#include <memory>
#include <mutex>

class CPeerFileTree {
public:
	CPeerFileTree();

	// World lines (after their key): "folder PATH [| COMMENT]", "file TYPE CREATOR SIZE PATH [| COMMENT]",
	// "alias PATH = TARGET", "files COUNT TYPE CREATOR SIZE PATH" (the last level's "#" numbered 1 to COUNT). A
	// level's "\xHH" is the byte HH. Missing parent folders are made; false for a malformed line or a clash of names.
	// Two more shape the transfers: "cut N..." (the next transfer connections, one number each, close after N bytes
	// of file streams, sent or taken; then they run whole) and "item FOLDER HEX" (that folder's download offers,
	// after its own items, one whose header is the HEX bytes as they are: hostile items). And for the queue and
	// previews: "queue NAME POS..." (the next downloads of the file NAME reply 116 = POS, a number each), "hold NAME
	// FILE N..." (the next transfer of NAME sends N bytes and waits, for each N, until FILE exists, which it
	// deletes, or the client closes the connection) and "content PATH = FILE" (the file at PATH serves FILE's bytes).
	bool AddLine(const std::string &inKey, const std::string &inRest);
	void ResolveAliases();	// once the whole world is read: an alias whose target is missing stays unresolved

	// The reply to one request of 200 or 204 to 209: its field list, or an error text (the reply then carries
	// error 1 and the text as field 100). note says what happened, for the log.
	struct SAnswer {
		TBytes list;
		std::string error, note;
	};
	SAnswer Answer(u16 inType, const TBytes &inRequest);
	static bool Serves(u16 inType) { return inType == 200 || (inType >= 202 && inType <= 209) || inType == 210 || inType == 213; }

	// A transfer the transfer port owes once the client comes with its reference: the file's stream from the
	// resume point (or its plain bytes for a preview), or an upload into "name.cpf", which takes its name whole;
	// a whole folder offered item by item, or taken item by item. Answers a note for the log (inLog takes the
	// lines of each item); a reference the port does not know gets the connection closed at once.
	typedef std::function<void(const std::string &)> TLog;
	std::string Transfer(u32 inRefNum, u32 inHeaderSize, u16 inType, class CTestPeer &ioPort, const TLog &inLog);

	// Bytes sent in parts, as a hold line says (also the server banner's, PeerMain).
	struct SHold {
		std::string file;	// the next part goes once it exists
		std::vector<u32> at;	// the byte counts after which it waits, rising
	};
	static bool ReadHold(std::istream &ioLine, SHold &outHold);	// "FILE N..."
	static std::string SendHeld(CTestPeer &ioPort, const TBytes &inBytes, const SHold &inHold, const TLog &inLog);

private:
	struct SNode;
	typedef std::shared_ptr<SNode> TNode;

	TNode Folder(const std::vector<std::string> &inPath) const;	// through aliases; null unless a folder
	// The request's item and its folder; null, with the answer's error set, when either is missing.
	TNode Item(const SPeerFileRequest &inRequest, TNode &outFolder, SAnswer &ioAnswer) const;
	static TNode Child(const TNode &inFolder, const std::string &inName);
	static TNode Resolved(const TNode &inNode);	// the alias's target, or the node itself; null when broken
	static bool Holds(const TNode &inItem, const TNode &inNode);	// inNode is inItem or lies inside it
	static SPeerFileRecord Record(const TNode &inNode);
	TNode MakeFolders(const std::vector<std::string> &inPath);
	bool AddNode(const std::string &inPath, const TNode &inNode);
	bool AddSeries(const std::string &inRest);

	SAnswer List(const SPeerListRequest &inRequest) const;
	SAnswer Delete(const SPeerFileRequest &inRequest);
	SAnswer NewFolder(const SPeerFileRequest &inRequest);
	SAnswer Info(const SPeerFileRequest &inRequest) const;
	SAnswer SetInfo(const SPeerFileRequest &inRequest);
	SAnswer Move(const SPeerFileRequest &inRequest);
	SAnswer MakeAlias(const SPeerFileRequest &inRequest);
	SAnswer Download(const SPeerTransferRequest &inRequest);
	SAnswer Upload(const SPeerTransferRequest &inRequest);
	SAnswer FolderDownload(const SPeerTransferRequest &inRequest);
	SAnswer FolderUpload(const SPeerTransferRequest &inRequest);
	bool AddCuts(const std::string &inRest);
	bool AddRawItem(const std::string &inRest);
	bool AddQueue(const std::string &inRest);
	bool AddHold(const std::string &inRest);
	bool AddContent(const std::string &inRest);
	s64 NextCut();

	// One item a folder download offers: a folder, a file (node) or a raw header.
	struct SOffer {
		bool isFolder = false, isRaw = false;
		std::vector<std::string> path;	// below the downloaded folder
		TNode node;
		TBytes raw;
	};
	void Offers(const TNode &inFolder, std::vector<std::string> &ioPath, std::vector<SOffer> &ioOut) const;
	std::string ServeFolder(const std::vector<SOffer> &inOffers, s64 inCut, CTestPeer &ioPort, const TLog &inLog);
	std::string TakeFolder(const TNode &inFolder, s64 inCut, CTestPeer &ioPort, const TLog &inLog);
	std::string TakeFile(const TNode &inFolder, const std::vector<std::string> &inPath, s64 &ioBudget,
		CTestPeer &ioPort, const TLog &inLog);
	static const TBytes &Data(const TNode &inNode);	// a file's bytes, made from its name and size when not given

	struct SJob {
		bool upload = false, view = false, isFolder = false;
		std::vector<SOffer> offers;	// a folder download's
		TNode node;	// the file sent, or the partial file an upload fills
		TNode folder;	// an upload's target
		std::string name;
		u32 offset = 0;
		SHold hold;	// none when its list is empty
	};
	std::map<u32, SJob> mJobs;
	u32 mNextRef = 0x00C0FFEE;

	TNode mRoot;
	mutable std::recursive_mutex mLock;	// the session and the transfer port each have their thread
	std::vector<std::pair<TNode, std::string>> mPendingAliases;
	std::deque<u32> mCuts;
	std::map<std::string, std::vector<TBytes>> mRawItems;	// by the folder's path text
	std::map<std::string, std::deque<u32>> mQueues;	// by the file's name
	std::map<std::string, SHold> mHolds;	// by the file's name, for its next transfer
};
