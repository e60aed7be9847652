/*
 * Keeps a test server's file tree in memory, built from world-file lines and served to clients:
 * listing, information, renaming, moving, aliases, deletion, and single and folder transfers both
 * ways. AddLine turns each line into nodes, and ResolveAliases must run once every line is in,
 * since alias lines only record their target path. Answer decodes one request under mLock and
 * either changes the tree or registers an SJob under a fresh reference number. Transfer later
 * takes that job once, by reference, and moves the bytes outside the lock, taking it again only to
 * touch nodes. Cuts are used up one per transfer, queue positions one per non-view download of
 * their name, and a hold by the first download of its name.
 */
#include "CPeerFileTree.h"
#include "CTransferPeer.h"
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

// Texts that replies carry as their error, which Answer puts into field 100.
const char *kNoFolder = "The folder could not be found.";
const char *kNoItem = "The file or folder could not be found.";
const char *kNameTaken = "An item of that name already exists there.";
const char *kNameTooLong = "A name holds at most 255 bytes.";
// Four zero bytes: the code of an item without a type or creator, and what Code gives for "-".
const std::string kZeroCode(4, '\0');

// Every item shows the same two dates: 1 January 2024 09:30:00 and 14 March 2025 14:05:30 (a stamp counts the day
// of the month from 1).
const u32 kCreatedSeconds = 1 * 86400 + 9 * 3600 + 30 * 60;
const u32 kModifiedSeconds = 73 * 86400 + 14 * 3600 + 5 * 60 + 30;

// Strips blanks only, not tabs; an empty or all-blank text gives "", because find_first_not_of
// then yields npos.
std::string Trim(const std::string &inText)
{
	size_t first = inText.find_first_not_of(' '), last = inText.find_last_not_of(' ');
	return first == std::string::npos ? "" : inText.substr(first, last - first + 1);
}

// Value of one hex digit in either case, or -1, which callers treat as no digit.
int HexDigit(char inChar)
{
	if (inChar >= '0' && inChar <= '9') return inChar - '0';
	if (inChar >= 'A' && inChar <= 'F') return inChar - 'A' + 10;
	if (inChar >= 'a' && inChar <= 'f') return inChar - 'a' + 10;
	return -1;
}

// A level's "\xHH" stands for the byte HH, so a name can hold "/", "\" or a trailing blank; any other backslash
// is itself.
std::string Unescape(const std::string &inLevel)
{
	std::string out;
	for (size_t i = 0; i < inLevel.size(); i++) {
		// An escape needs all four characters inside the level: "\x4" at the end is copied as it
		// stands, since i + 3 must still be an index.
		bool escape = inLevel[i] == '\\' && i + 3 < inLevel.size() && inLevel[i + 1] == 'x';
		// low is only read when high is a digit, so "\xG1" leaves both at -1 and the backslash is
		// copied.
		int high = escape ? HexDigit(inLevel[i + 2]) : -1, low = high >= 0 ? HexDigit(inLevel[i + 3]) : -1;
		if (low < 0) {
			out += inLevel[i];
			continue;
		}
		// e.g. "\x2F": high 2, low 15, giving byte 47; after i += 3 the loop's i++ steps past the
		// last digit.
		out += (char)(high * 16 + low);
		i += 3;
	}
	return out;
}

std::vector<std::string> SplitPath(const std::string &inPath)
{
	std::vector<std::string> levels;
	// Splits on "/" before unescaping, so an escaped slash stays inside its level; empty levels
	// are dropped, so "/a//b/" gives "a" and "b", and "/" gives no levels, the root.
	std::istringstream s(inPath);
	std::string level;
	while (std::getline(s, level, '/'))
		if (!level.empty()) levels.push_back(Unescape(level));
	return levels;
}

// A code of the world file: padded with blanks to four characters, "-" for four zero bytes.
std::string Code(const std::string &inText)
{
	if (inText == "-") return kZeroCode;
	// Longer codes are cut and shorter ones padded: "abcdef" gives "abcd", "ab" gives "ab  ".
	std::string code = inText.substr(0, 4);
	code.resize(4, ' ');
	return code;
}

// "TEXT" as text, "Folder" for a folder; a zero code shows as nothing.
std::string CodeText(const std::string &inCode)
{
	if (inCode == "fldr") return "Folder";
	return inCode == kZeroCode ? "" : inCode;
}

}

// A node counts as a folder only when it is no alias and its type is "fldr", so a new SNode starts
// as an empty folder. An alias holds a weak_ptr, so it never keeps its target alive: once nothing
// else holds the target, lock() gives null and the alias shows as broken.
struct CPeerFileTree::SNode {
	std::string name, type = "fldr", creator = kZeroCode, comment;
	u32 size = 0;
	bool hasData = false;
	TBytes data;	// what was uploaded; else made on first use
	std::vector<TNode> children;
	bool isAlias = false;
	std::weak_ptr<SNode> target;
	bool IsFolder() const { return !isAlias && type == "fldr"; }
};

// The root is an unnamed folder that no path level names; an empty path means it.
CPeerFileTree::CPeerFileTree() : mRoot(std::make_shared<SNode>())
{
}

// First child with exactly this name, compared byte for byte, without following an alias; null
// when there is none.
CPeerFileTree::TNode CPeerFileTree::Child(const TNode &inFolder, const std::string &inName)
{
	for (const TNode &c : inFolder->children)
		if (c->name == inName) return c;
	return nullptr;
}

// An alias gives its target, or null when broken; any other node, or null, comes back unchanged.
CPeerFileTree::TNode CPeerFileTree::Resolved(const TNode &inNode)
{
	return inNode && inNode->isAlias ? inNode->target.lock() : inNode;
}

// Walks from the root following aliases, so a path may pass through an alias of a folder; null
// when a level is missing, a broken alias or a file.
CPeerFileTree::TNode CPeerFileTree::Folder(const std::vector<std::string> &inPath) const
{
	TNode at = mRoot;
	for (const std::string &level : inPath) {
		at = Resolved(Child(at, level));
		if (!at || !at->IsFolder()) return nullptr;
	}
	return at;
}

// True when inNode is inItem or lies anywhere beneath it; alias nodes have no children, so the
// walk never goes through an alias.
bool CPeerFileTree::Holds(const TNode &inItem, const TNode &inNode)
{
	if (inItem == inNode) return true;
	for (const TNode &c : inItem->children)
		if (Holds(c, inNode)) return true;
	return false;
}

// The entry a listing shows: the node's own name with the resolved node's codes; a folder's size
// is its number of children, so a folder of three items shows 3.
SPeerFileRecord CPeerFileTree::Record(const TNode &inNode)
{
	TNode shown = Resolved(inNode);
	SPeerFileRecord r;
	r.name = inNode->name;
	// A broken alias shows as type "alis" with a zero creator and no size set.
	if (!shown) {
		r.type = "alis";
		r.creator = kZeroCode;
		return r;
	}
	r.type = shown->type;
	r.creator = shown->creator;
	r.size = shown->IsFolder() ? (u32)shown->children.size() : shown->size;
	return r;
}

// Like Folder, but it makes missing levels and does not follow aliases: a level naming a file or
// an alias gives null, leaving any folders made before it in place.
CPeerFileTree::TNode CPeerFileTree::MakeFolders(const std::vector<std::string> &inPath)
{
	TNode at = mRoot;
	for (const std::string &level : inPath) {
		TNode next = Child(at, level);
		if (!next) {
			next = std::make_shared<SNode>();
			next->name = level;
			at->children.push_back(next);
		}
		if (!next->IsFolder()) return nullptr;
		at = next;
	}
	return at;
}

bool CPeerFileTree::AddNode(const std::string &inPath, const TNode &inNode)
{
	std::vector<std::string> levels = SplitPath(inPath);
	// The last level is the item's name and must hold 1 to 255 bytes; the levels before it are
	// folders, made if need be.
	if (levels.empty() || levels.back().size() > 255) return false;
	inNode->name = levels.back();
	levels.pop_back();
	TNode folder = MakeFolders(levels);
	if (!folder) return false;
	TNode existing = Child(folder, inNode->name);
	if (existing) {
		// A folder line for a folder that an earlier line made keeps that folder and takes the comment.
		if (!existing->IsFolder() || !inNode->IsFolder()) return false;
		existing->comment = inNode->comment;
		return true;
	}
	folder->children.push_back(inNode);
	return true;
}

// Handles one world-file line given its key; false rejects the line. Text after " | " becomes the
// comment for folder, file and alias lines, while the other keys get the whole text.
bool CPeerFileTree::AddLine(const std::string &inKey, const std::string &inRest)
{
	TNode node = std::make_shared<SNode>();
	std::string rest = inRest;
	size_t bar = rest.find(" | ");
	if (bar != std::string::npos) {
		node->comment = Trim(rest.substr(bar + 3));
		rest = rest.substr(0, bar);
	}
	if (inKey == "folder") return AddNode(Trim(rest), node);
	if (inKey == "file") {
		std::istringstream s(rest);
		std::string type, creator, path;
		long long size = -1;
		s >> type >> creator >> size;
		std::getline(s >> std::ws, path);
		// size stays -1 when no number was read, so a short line is refused; a file typed "fldr"
		// would count as a folder under IsFolder, so it is refused too.
		if (size < 0 || size > 0xFFFFFFFFLL || Code(type) == "fldr") return false;
		node->type = Code(type);
		node->creator = Code(creator);
		node->size = (u32)size;
		return AddNode(Trim(path), node);
	}
	if (inKey == "files") return AddSeries(inRest);
	if (inKey == "cut") return AddCuts(inRest);
	if (inKey == "item") return AddRawItem(inRest);
	if (inKey == "queue") return AddQueue(inRest);
	if (inKey == "hold") return AddHold(inRest);
	if (inKey == "content") return AddContent(inRest);
	if (inKey == "alias") {
		size_t equals = rest.find(" = ");
		if (equals == std::string::npos) return false;
		node->isAlias = true;
		// The target is only recorded here; ResolveAliases looks it up once all lines are in, so
		// an alias may name an item of a later line, and it stays broken until then or if never
		// found.
		mPendingAliases.push_back({node, Trim(rest.substr(equals + 3))});
		return AddNode(Trim(rest.substr(0, equals)), node);
	}
	return false;
}

// "COUNT TYPE CREATOR SIZE PATH": COUNT files whose last level has its "#" replaced by 1 to COUNT, padded with zeros
// to COUNT's digits.
bool CPeerFileTree::AddSeries(const std::string &inRest)
{
	// e.g. "12 TEXT ttxt 500 /docs/note#.txt" makes "note01.txt" to "note12.txt" in /docs, 12
	// having two digits. Each name goes back through AddLine as a file line, so one refused file
	// stops the series and keeps those before it.
	std::istringstream s(inRest);
	long long count = 0;
	std::string type, creator, size, path;
	s >> count >> type >> creator >> size;
	std::getline(s >> std::ws, path);
	size_t mark = path.rfind('#');
	if (count < 1 || count > 100000 || size.empty() || mark == std::string::npos || path.find('/', mark) != std::string::npos)
		return false;
	size_t digits = std::to_string(count).size();
	for (long long i = 1; i <= count; i++) {
		std::string number = std::to_string(i);
		number.insert(0, digits - number.size(), '0');
		std::string name = path.substr(0, mark) + number + path.substr(mark + 1);
		if (!AddLine("file", type + " " + creator + " " + size + " " + name)) return false;
	}
	return true;
}

// Each target is found with Folder and Resolved, so aliases on its path are followed and an alias
// of an alias leads to the final item; a target not found leaves the alias broken. The pending
// list is emptied either way.
void CPeerFileTree::ResolveAliases()
{
	for (const auto &a : mPendingAliases) {
		std::vector<std::string> levels = SplitPath(a.second);
		if (levels.empty()) continue;
		std::string name = levels.back();
		levels.pop_back();
		TNode folder = Folder(levels);
		TNode target = folder ? Resolved(Child(folder, name)) : nullptr;
		if (target) a.first->target = target;
	}
	mPendingAliases.clear();
}

// Transfer types use the transfer decoder, 200 the list decoder, and every other type the file
// decoder; a type the switch does not know gets an empty reply.
CPeerFileTree::SAnswer CPeerFileTree::Answer(u16 inType, const TBytes &inRequest)
{
	std::lock_guard<std::recursive_mutex> g(mLock);
	SAnswer a;
	std::string problem;
	if (inType == 202 || inType == 203 || inType == 210 || inType == 213) {
		SPeerTransferRequest r = PeerDecodeTransferRequest(inType, inRequest);
		problem = r.problem;
		if (inType == 202) a = Download(r);
		else if (inType == 203) a = Upload(r);
		else if (inType == 210) a = FolderDownload(r);
		else a = FolderUpload(r);
	} else if (inType == 200) {
		SPeerListRequest r = PeerDecodeListRequest(inRequest);
		a = List(r);
		problem = r.problem;
	} else {
		SPeerFileRequest r = PeerDecodeFileRequest(inType, inRequest);
		problem = r.problem;
		switch (inType) {
		case 204: a = Delete(r); break;
		case 205: a = NewFolder(r); break;
		case 206: a = Info(r); break;
		case 207: a = SetInfo(r); break;
		case 208: a = Move(r); break;
		case 209: a = MakeAlias(r); break;
		}
	}
	if (a.list.empty()) a.list = a.error.empty() ? CPeerFields().Bytes() : CPeerFields().Add(100, a.error).Bytes();
	// e.g. problem "x" and note "deleted a" give "problem: x; deleted a".
	if (!problem.empty()) a.note = "problem: " + problem + (a.note.empty() ? "" : "; ") + a.note;
	return a;
}

// No alias at the end is followed, so Delete, Info, SetInfo and Move act on an alias itself;
// outFolder is set even when the item is missing, and the error tells which of the two was not
// found.
CPeerFileTree::TNode CPeerFileTree::Item(const SPeerFileRequest &inRequest, TNode &outFolder, SAnswer &ioAnswer) const
{
	outFolder = Folder(inRequest.path);
	TNode item = outFolder ? Child(outFolder, inRequest.name) : nullptr;
	if (!item) ioAnswer.error = outFolder ? kNoItem : kNoFolder;
	return item;
}

CPeerFileTree::SAnswer CPeerFileTree::List(const SPeerListRequest &inRequest) const
{
	SAnswer a;
	TNode folder = Folder(inRequest.path);
	if (!folder) {
		a.error = kNoFolder;
		a.note = "no folder " + PeerPathText(inRequest.path);
		return a;
	}
	std::vector<SPeerFileRecord> records;
	for (const TNode &c : folder->children) records.push_back(Record(c));
	a.list = PeerFileListList(records);
	a.note = PeerPathText(inRequest.path) + ": " + std::to_string(records.size()) + " items";
	return a;
}

CPeerFileTree::SAnswer CPeerFileTree::Delete(const SPeerFileRequest &inRequest)
{
	SAnswer a;
	TNode folder, item = Item(inRequest, folder, a);
	if (!item) return a;
	// The item came from these children, so find cannot miss. A folder goes with everything below
	// it, and aliases that led into it turn broken once nothing else holds those nodes.
	folder->children.erase(std::find(folder->children.begin(), folder->children.end(), item));
	a.note = "deleted " + inRequest.name;
	return a;
}

CPeerFileTree::SAnswer CPeerFileTree::NewFolder(const SPeerFileRequest &inRequest)
{
	SAnswer a;
	TNode folder = Folder(inRequest.path);
	// Checks in order: the folder, an empty name, a name over 255 bytes, then a clash with any
	// child, alias or not.
	if (!folder) a.error = kNoFolder;
	else if (inRequest.name.empty()) a.error = "A folder needs a name.";
	else if (inRequest.name.size() > 255) a.error = kNameTooLong;
	else if (Child(folder, inRequest.name)) a.error = kNameTaken;
	if (!a.error.empty()) return a;
	TNode made = std::make_shared<SNode>();
	made->name = inRequest.name;
	folder->children.push_back(made);
	a.note = "made folder " + inRequest.name;
	return a;
}

CPeerFileTree::SAnswer CPeerFileTree::Info(const SPeerFileRequest &inRequest) const
{
	SAnswer a;
	TNode folder, item = Item(inRequest, folder, a);
	if (!item) return a;
	SPeerFileRecord r = Record(item);
	SPeerFileInfo info;
	info.name = item->name;
	// An alias is described as "Alias", while its codes and size come from what it leads to; a
	// zero code shows as no text.
	info.typeText = item->isAlias ? "Alias" : CodeText(r.type);
	info.creatorText = CodeText(r.creator);
	info.comment = item->comment;
	info.size = PeerInteger(r.size);
	info.created = PeerStamp(2024, 0, kCreatedSeconds);
	info.modified = PeerStamp(2025, 0, kModifiedSeconds);
	info.typeCode = r.type;
	a.list = PeerFileInfoList(info);
	a.note = "information on " + item->name;
	return a;
}

CPeerFileTree::SAnswer CPeerFileTree::SetInfo(const SPeerFileRequest &inRequest)
{
	SAnswer a;
	TNode folder, item = Item(inRequest, folder, a);
	// A rename needs a new name that was sent and is not empty. Renaming to the current name skips
	// the clash check and succeeds.
	bool rename = inRequest.hasNewName && !inRequest.newName.empty();
	if (!item) return a;
	if (rename && inRequest.newName.size() > 255) a.error = kNameTooLong;
	else if (rename && inRequest.newName != item->name && Child(folder, inRequest.newName)) a.error = kNameTaken;
	if (!a.error.empty()) return a;
	if (rename) item->name = inRequest.newName;
	// A comment that was sent is taken even when empty, which clears it.
	if (inRequest.hasComment) item->comment = inRequest.comment;
	a.note = "set " + inRequest.name + (rename ? ", now " + item->name : "") +
		(inRequest.hasComment ? ", comment " + item->comment : "");
	return a;
}

CPeerFileTree::SAnswer CPeerFileTree::Move(const SPeerFileRequest &inRequest)
{
	SAnswer a;
	// destination comes from Folder, which follows aliases, so an alias of a folder works as a
	// destination.
	TNode folder, item = Item(inRequest, folder, a), destination = Folder(inRequest.destination);
	if (!item) return a;
	// Moving into the folder the item is already in is no error and changes nothing. Holds refuses
	// a folder moved into itself or below it: moving /a into /a/b finds b under a.
	if (!destination) a.error = kNoFolder;
	else if (destination == folder) a.note = "left " + item->name + " where it is";
	else if (Holds(item, destination)) a.error = "A folder cannot be moved into itself.";
	else if (Child(destination, item->name)) a.error = kNameTaken;
	if (!a.error.empty()) return a;
	if (destination != folder) {
		folder->children.erase(std::find(folder->children.begin(), folder->children.end(), item));
		destination->children.push_back(item);
		a.note = "moved " + item->name + " to " + PeerPathText(inRequest.destination);
	}
	return a;
}

CPeerFileTree::SAnswer CPeerFileTree::MakeAlias(const SPeerFileRequest &inRequest)
{
	SAnswer a;
	TNode folder, item = Item(inRequest, folder, a), destination = Folder(inRequest.destination);
	if (!item) return a;
	// An alias into the item's own folder always clashes with the item's own name.
	if (!destination) a.error = kNoFolder;
	else if (Child(destination, item->name)) a.error = kNameTaken;
	if (!a.error.empty()) return a;
	TNode alias = std::make_shared<SNode>();
	alias->name = item->name;
	alias->isAlias = true;
	// The resolved item is kept, so an alias of an alias leads straight to the final item, and an
	// alias of a broken alias is broken too.
	alias->target = Resolved(item);
	destination->children.push_back(alias);
	a.note = "made an alias of " + item->name + " in " + PeerPathText(inRequest.destination);
	return a;
}

// Content made on first use when nothing was uploaded or loaded: text types repeat a line naming
// the file, other types get PeerPattern bytes seeded from the name. Made content is capped at 16
// MiB and the node's size becomes its length, so a 20 MiB file later reports 16 MiB.
const TBytes &CPeerFileTree::Data(const TNode &inNode)
{
	const u32 kMaxMade = 16 * 1024 * 1024;
	if (inNode->hasData) return inNode->data;
	u32 size = inNode->size < kMaxMade ? inNode->size : kMaxMade;
	if (inNode->type == "TEXT" || inNode->type == "ttro") {
		std::string line = inNode->name + ": a line of the test server's sample text.\r";
		for (u32 i = 0; i < size; i++) inNode->data.push_back((u8)line[i % line.size()]);
	} else {
		u32 seed = 0;
		// e.g. the name "ab" gives seed 97 * 31 + 98 = 3105.
		for (char c : inNode->name) seed = seed * 31 + (u8)c;
		inNode->data = PeerPattern(size, seed);
	}
	inNode->hasData = true;
	inNode->size = size;
	return inNode->data;
}

// Registers a download or, with option 2, a view; the size told is what Transfer will send, the
// raw data for a view and otherwise the flat stream from the resume offset. An alias is followed,
// and a folder or an alias to one is refused.
CPeerFileTree::SAnswer CPeerFileTree::Download(const SPeerTransferRequest &inRequest)
{
	SAnswer a;
	TNode folder = Folder(inRequest.path);
	TNode item = folder ? Resolved(Child(folder, inRequest.name)) : nullptr;
	if (!item || item->IsFolder()) {
		a.error = !folder ? kNoFolder : kNoItem;
		return a;
	}
	SJob job;
	job.node = item;
	job.view = inRequest.option == 2;
	job.offset = inRequest.hasResume ? inRequest.resumeHeld : 0;
	const TBytes &data = Data(item);
	u32 size = job.view ? (u32)data.size() : (u32)PeerFlatStream(item->name, data, job.offset).size();
	u32 ref = mNextRef++;
	mJobs[ref] = job;
	SPeerTransferReply r;
	r.refNum = ref;
	r.size = size;
	// Queue positions and holds are keyed by the file's name alone, so they apply to a file of
	// that name in any folder; each download takes one position, views none.
	auto queue = mQueues.find(inRequest.name);
	if (!job.view && queue != mQueues.end() && !queue->second.empty()) {
		r.queue = queue->second.front();
		queue->second.pop_front();
	}
	// A hold is taken by the first download or view of that name, then forgotten.
	auto hold = mHolds.find(inRequest.name);
	if (hold != mHolds.end()) {
		mJobs[ref].hold = hold->second;
		mHolds.erase(hold);
	}
	a.list = PeerTransferReplyList(r);
	a.note = (job.view ? "view " : "download ") + PeerPathText(inRequest.path) + "/" + inRequest.name +
		(job.offset ? " from " + std::to_string(job.offset) : "") + ", reference " + std::to_string(ref) +
		(r.queue >= 0 ? ", queue position " + std::to_string(r.queue) : "");
	return a;
}

// Uploads go into "NAME.cpf", which Transfer renames once a whole stream came. Option 1 resumes an
// existing partial; any other option starts over, dropping an old partial.
CPeerFileTree::SAnswer CPeerFileTree::Upload(const SPeerTransferRequest &inRequest)
{
	SAnswer a;
	TNode folder = Folder(inRequest.path);
	if (!folder) {
		a.error = kNoFolder;
		return a;
	}
	std::string partialName = inRequest.name + ".cpf";
	TNode partial = Child(folder, partialName);
	bool resume = inRequest.option == 1;
	if (resume && !partial) {
		a.error = "There is no partial upload of that name to resume.";
		return a;
	}
	if (Child(folder, inRequest.name)) {
		a.error = "An item of that name is already there.";
		return a;
	}
	if (!resume) {
		if (partial) folder->children.erase(std::find(folder->children.begin(), folder->children.end(), partial));
		partial = std::make_shared<SNode>();
		partial->name = partialName;
		partial->type = "CRft";
		partial->creator = "CRVC";
		// hasData keeps Data from making sample content, so a fresh partial starts empty and the
		// offset below is 0.
		partial->hasData = true;
		folder->children.push_back(partial);
	}
	SJob job;
	job.upload = true;
	job.node = partial;
	job.folder = folder;
	job.name = inRequest.name;
	// The bytes already held: where a resumed upload goes on, as the resume record tells the
	// client.
	job.offset = (u32)Data(partial).size();
	u32 ref = mNextRef++;
	mJobs[ref] = job;
	SPeerTransferReply r;
	r.refNum = ref;
	if (resume) {
		r.hasResume = true;
		r.resume = PeerResumeRecord(job.offset);
	}
	a.list = PeerTransferReplyList(r);
	a.note = "upload " + PeerPathText(inRequest.path) + "/" + inRequest.name + (resume ? " resuming at " +
		std::to_string(job.offset) : "") + ", reference " + std::to_string(ref);
	return a;
}

// Every word must be a number from 0 to 0xFFFFFFFF: "100 x" stops at "x" before the end and is
// refused.
bool CPeerFileTree::AddCuts(const std::string &inRest)
{
	std::istringstream s(inRest);
	long long n;
	bool any = false;
	while (s >> n) {
		if (n < 0 || n > 0xFFFFFFFFLL) return false;
		mCuts.push_back((u32)n);
		any = true;
	}
	return any && s.eof();
}

// "FOLDER HEX": "/" is the root; the folder need not exist yet.
bool CPeerFileTree::AddRawItem(const std::string &inRest)
{
	std::istringstream s(inRest);
	std::string folder, hex;
	s >> folder >> hex;
	if (folder.empty() || hex.size() % 2) return false;
	TBytes raw;
	for (size_t i = 0; i < hex.size(); i += 2) {
		int high = HexDigit(hex[i]), low = HexDigit(hex[i + 1]);
		if (high < 0 || low < 0) return false;
		raw.push_back((u8)(high * 16 + low));
	}
	// Keyed by PeerPathText of the split folder, the key FolderDownload looks up, so "/a/" and "a"
	// share one list.
	mRawItems[PeerPathText(SplitPath(folder))].push_back(raw);
	return true;
}

// "NAME POS...": the positions the next downloads of NAME are told in 116, one each.
bool CPeerFileTree::AddQueue(const std::string &inRest)
{
	std::istringstream s(inRest);
	std::string name;
	long long n;
	s >> name;
	// Positions add to any given earlier for the same name.
	std::deque<u32> &positions = mQueues[name];
	while (s >> n) {
		if (n < 0 || n > 0xFFFFFFFFLL) return false;
		positions.push_back((u32)n);
	}
	return !name.empty() && !positions.empty() && s.eof();
}

// "FILE N...": the byte counts rise.
bool CPeerFileTree::ReadHold(std::istream &ioLine, SHold &outHold)
{
	long long n;
	ioLine >> outHold.file;
	while (ioLine >> n) {
		// Equal counts are allowed; a count below the one before, or a word that is no number,
		// refuses the line.
		if (n < 0 || n > 0xFFFFFFFFLL || (!outHold.at.empty() && (u32)n < outHold.at.back())) return false;
		outHold.at.push_back((u32)n);
	}
	return !outHold.file.empty() && !outHold.at.empty() && ioLine.eof();
}

// "NAME FILE N...".
bool CPeerFileTree::AddHold(const std::string &inRest)
{
	std::istringstream s(inRest);
	std::string name;
	SHold hold;
	s >> name;
	if (name.empty() || !ReadHold(s, hold)) return false;
	// A later hold for the same name replaces the earlier one.
	mHolds[name] = hold;
	return true;
}

// "PATH = FILE": a file line made the item first; its size becomes the file's.
bool CPeerFileTree::AddContent(const std::string &inRest)
{
	size_t equals = inRest.find(" = ");
	if (equals == std::string::npos) return false;
	std::vector<std::string> levels = SplitPath(Trim(inRest.substr(0, equals)));
	if (levels.empty()) return false;
	std::string name = levels.back();
	levels.pop_back();
	TNode folder = Folder(levels);
	TNode item = folder ? Child(folder, name) : nullptr;
	std::ifstream in(Trim(inRest.substr(equals + 3)), std::ios::binary);
	// The item must be a file, not a folder or an alias; the whole file read in binary replaces
	// any made content.
	if (!item || item->IsFolder() || item->isAlias || !in) return false;
	item->data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
	item->size = (u32)item->data.size();
	item->hasData = true;
	return true;
}

// The bytes in parts: after each, the log says so and the rest waits for the file (gone again once seen), so
// that a script looks at what the client shows of a part before the next comes. Empty once all went.
std::string CPeerFileTree::SendHeld(CTestPeer &ioPort, const TBytes &inBytes, const SHold &inHold, const TLog &inLog)
{
	const u32 kLookMillisecs = 100;
	u32 sent = 0, total = (u32)inBytes.size();
	std::string of = " of " + std::to_string(total) + " bytes";
	for (u32 at : inHold.at) {
		// e.g. 1000 bytes with counts 100 and 5000: 100 bytes go, then a wait; then the other 900,
		// 5000 being clipped to 1000, and a second wait, leaving nothing for the end.
		u32 upTo = at < total ? at : total;
		if (upTo > sent && !ioPort.SendAllBytes(inBytes.data() + sent, upTo - sent))
			return "the client left after " + std::to_string(sent) + of;
		sent = upTo;
		inLog("held after " + std::to_string(sent) + of);
		// Polls for the file every 100 ms through WaitForData; a byte the client sends meanwhile
		// is read and dropped, and a read of nothing means the connection closed.
		for (;;) {
			if (std::ifstream(inHold.file).good()) {
				std::remove(inHold.file.c_str());
				break;
			}
			if (ioPort.Stopping()) return "stopped while held after " + std::to_string(sent) + of;
			u8 byte;
			if (ioPort.WaitForData(kLookMillisecs) && !ioPort.RecvSome(&byte, 1))
				return "the client closed the connection after " + std::to_string(sent) + of;
		}
	}
	if (sent < total && !ioPort.SendAllBytes(inBytes.data() + sent, total - sent))
		return "the client left after " + std::to_string(sent) + of;
	return "";
}

// The next byte limit, or -1 for none; each call uses one up.
s64 CPeerFileTree::NextCut()
{
	std::lock_guard<std::recursive_mutex> g(mLock);
	if (mCuts.empty()) return -1;
	u32 n = mCuts.front();
	mCuts.pop_front();
	return n;
}

// The folder's items in pre-order, each sub-folder followed by its contents; an alias offers the file it leads to
// under its own name, and an alias of a folder (a loop in waiting) or a broken one nothing.
void CPeerFileTree::Offers(const TNode &inFolder, std::vector<std::string> &ioPath, std::vector<SOffer> &ioOut) const
{
	for (const TNode &c : inFolder->children) {
		TNode shown = Resolved(c);
		if (!shown || (c->isAlias && shown->IsFolder())) continue;
		// ioPath is pushed and popped around each child, so every offer carries its full path
		// below the folder served.
		ioPath.push_back(c->name);
		SOffer o;
		o.isFolder = shown->IsFolder();
		o.path = ioPath;
		o.node = shown;
		ioOut.push_back(o);
		if (o.isFolder) Offers(shown, ioPath, ioOut);
		ioPath.pop_back();
	}
}

CPeerFileTree::SAnswer CPeerFileTree::FolderDownload(const SPeerTransferRequest &inRequest)
{
	SAnswer a;
	TNode folder = Folder(inRequest.path);
	TNode item = folder ? Resolved(Child(folder, inRequest.name)) : nullptr;
	if (!item || !item->IsFolder()) {
		a.error = !folder ? kNoFolder : kNoItem;
		return a;
	}
	SJob job;
	job.isFolder = true;
	std::vector<std::string> below;
	Offers(item, below, job.offers);
	std::vector<std::string> whole = inRequest.path;
	whole.push_back(inRequest.name);
	// Raw items stored for the folder's full path follow the tree's offers.
	auto raw = mRawItems.find(PeerPathText(whole));
	if (raw != mRawItems.end())
		for (const TBytes &r : raw->second) {
			SOffer o;
			o.isRaw = true;
			o.raw = r;
			job.offers.push_back(o);
		}
	u32 total = 0;
	for (const SOffer &o : job.offers)
		if (o.node && !o.isFolder) total += (u32)Data(o.node).size();
	u32 ref = mNextRef++;
	SPeerTransferReply r;
	r.refNum = ref;
	r.size = total;
	r.queue = 0;
	r.items = job.offers.size();
	a.list = PeerTransferReplyList(r);
	a.note = "folder download " + PeerPathText(whole) + ": " + std::to_string(job.offers.size()) + " items, " +
		std::to_string(total) + " bytes, reference " + std::to_string(ref);
	// A folder with no offers gets a reference but no job, so a transfer with it is answered as an
	// unknown reference.
	if (!job.offers.empty()) mJobs[ref] = job;
	return a;
}

CPeerFileTree::SAnswer CPeerFileTree::FolderUpload(const SPeerTransferRequest &inRequest)
{
	SAnswer a;
	TNode folder = Folder(inRequest.path);
	if (!folder) {
		a.error = kNoFolder;
		return a;
	}
	if (inRequest.name.empty() || inRequest.name.size() > 255 || inRequest.name == "." || inRequest.name == "..") {
		a.error = "That is no name for a folder.";
		return a;
	}
	TNode existing = Child(folder, inRequest.name);
	// An existing folder is reused, so uploaded items go beside what it holds; a file of that name
	// blocks the upload.
	if (existing && !existing->IsFolder()) {
		a.error = kNameTaken;
		return a;
	}
	if (!existing) {
		existing = std::make_shared<SNode>();
		existing->name = inRequest.name;
		folder->children.push_back(existing);
	}
	SJob job;
	job.upload = job.isFolder = true;
	job.node = existing;
	u32 ref = mNextRef++;
	mJobs[ref] = job;
	SPeerTransferReply r;
	r.refNum = ref;
	a.list = PeerTransferReplyList(r);
	a.note = "folder upload " + PeerPathText(inRequest.path) + "/" + inRequest.name + ": " +
		std::to_string(inRequest.items) + " items, " + std::to_string(inRequest.size) + " bytes" +
		(inRequest.option == 1 ? ", resuming" : "") + ", reference " + std::to_string(ref);
	return a;
}

namespace {

// zlib's CRC-32, so that a script compares files with its own tools.
u32 Crc32(const TBytes &inData)
{
	u32 c = 0xFFFFFFFF;
	for (u8 b : inData) {
		c ^= b;
		// 0u - (c & 1) is all ones when the low bit is set and zero otherwise, applying the
		// polynomial without a branch.
		for (int k = 0; k < 8; k++) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
	}
	return ~c;
}

std::string Hex32(u32 inValue)
{
	// Eight lowercase hex digits and the terminating zero.
	char text[9];
	snprintf(text, sizeof(text), "%08x", inValue);
	return text;
}

// The DATA fork's bytes of a stream as far as it came.
TBytes StreamData(const TBytes &inStream)
{
	// Skips the first 24 bytes, then walks 16-byte fork headers whose first four bytes name the
	// fork and whose bytes 12 to 15 give its length. A fork cut short is clipped to what came, a
	// header not whole ends the walk, and of several DATA forks the last one's bytes are kept.
	size_t at = 24;
	TBytes data;
	while (at + 16 <= inStream.size()) {
		std::string fork(inStream.begin() + at, inStream.begin() + at + 4);
		u32 size = PeerGet32(&inStream[at + 12]);
		at += 16;
		size_t end = at + size < inStream.size() ? at + size : inStream.size();
		if (fork == "DATA") data.assign(inStream.begin() + at, inStream.begin() + end);
		at = end;
	}
	return data;
}

bool RecvStream(CTestPeer &ioPort, u32 inSize, TBytes &outStream)
{
	// Piece by piece, so that a stream the client cuts short keeps every byte that came.
	u8 chunk[65536];
	// Reads no further than inSize; false when a read gives nothing, with outStream holding what
	// arrived.
	while (outStream.size() < inSize) {
		u32 left = inSize - (u32)outStream.size();
		u32 n = ioPort.RecvSome(chunk, left < sizeof(chunk) ? left : (u32)sizeof(chunk));
		if (!n) return false;
		outStream.insert(outStream.end(), chunk, chunk + n);
	}
	return true;
}

bool SendWord(CTestPeer &ioPort, u16 inValue)
{
	TBytes w;
	PeerPut16(w, inValue);
	return ioPort.SendAllBytes(w.data(), 2);
}

bool RecvWord(CTestPeer &ioPort, u16 &outValue)
{
	u8 w[2];
	if (!ioPort.RecvExact(w, 2)) return false;
	outValue = PeerGet16(w);
	return true;
}

// Sends at most the budget's bytes of the stream (negative: no limit); false when it was cut there.
bool SendWithin(CTestPeer &ioPort, const TBytes &inBytes, s64 &ioBudget)
{
	// e.g. budget 100 and 250 bytes: 100 go and false comes back; budget 300: all 250 go and 50
	// are left for the next stream.
	u32 n = (u32)inBytes.size();
	if (ioBudget >= 0 && ioBudget < n) {
		ioPort.SendAllBytes(inBytes.data(), (u32)ioBudget);
		return false;
	}
	if (ioBudget >= 0) ioBudget -= n;
	return ioPort.SendAllBytes(inBytes.data(), n);
}

bool IsSafeLevel(const std::string &inLevel)
{
	// A level of 1 to 255 bytes that is neither "." nor ".."; TakeFolder refuses any item path
	// with another level.
	return !inLevel.empty() && inLevel != "." && inLevel != ".." && inLevel.size() <= 255;
}

}

// The job is removed under the lock, so each reference works once, and the bytes to send are built
// while locked; sending and receiving happen after release so other requests can go on.
std::string CPeerFileTree::Transfer(u32 inRefNum, u32 inHeaderSize, u16 inType, CTestPeer &ioPort, const TLog &inLog)
{
	SJob job;
	TBytes out;
	{
		std::lock_guard<std::recursive_mutex> g(mLock);
		auto found = mJobs.find(inRefNum);
		if (found == mJobs.end()) return "unknown reference " + std::to_string(inRefNum) + ": closed";
		// A folder job needs type 1, any other job type 0.
		if (inType != (found->second.isFolder ? 1 : 0)) return "type " + std::to_string(inType) + " is not its transfer's: closed";
		job = found->second;
		mJobs.erase(found);
		if (!job.upload && !job.isFolder)
			out = job.view ? Data(job.node) : PeerFlatStream(job.node->name, Data(job.node), job.offset);
	}
	s64 cut = NextCut();
	if (job.isFolder && job.upload) return TakeFolder(job.node, cut, ioPort, inLog);
	if (job.isFolder) return ServeFolder(job.offers, cut, ioPort, inLog);
	// With a hold the cut is not applied, though it was still used up above.
	if (!job.upload && !job.hold.at.empty()) {
		std::string note = SendHeld(ioPort, out, job.hold, inLog);
		if (!note.empty()) return note;
		std::lock_guard<std::recursive_mutex> g(mLock);
		// The CRC-32 logged is of the file data, not of the stream sent.
		inLog("data crc32 " + Hex32(Crc32(Data(job.node))));
		return "sent " + std::to_string(out.size()) + " bytes";
	}
	if (!job.upload) {
		s64 budget = cut;
		if (!SendWithin(ioPort, out, budget)) return "cut after " + std::to_string(cut) + " of " + std::to_string(out.size()) + " bytes";
		std::lock_guard<std::recursive_mutex> g(mLock);
		inLog("data crc32 " + Hex32(Crc32(Data(job.node))));
		return "sent " + std::to_string(out.size()) + " bytes";
	}
	// The stream as it comes: its DATA bytes go onto the partial file; a whole stream names the file.
	TBytes stream;
	// e.g. a cut of 1000 on a 5000-byte stream reads 1000 bytes, which keeps the file partial.
	u32 want = cut >= 0 && cut < inHeaderSize ? (u32)cut : inHeaderSize;
	RecvStream(ioPort, want, stream);
	std::lock_guard<std::recursive_mutex> g(mLock);
	TBytes data = StreamData(stream);
	job.node->data.insert(job.node->data.end(), data.begin(), data.end());
	job.node->size = (u32)job.node->data.size();
	// Only a stream that arrived in full turns the partial into the named file; a shorter one
	// stays "NAME.cpf" for a later resume.
	bool whole = stream.size() == inHeaderSize;
	if (whole) {
		job.node->name = job.name;
		job.node->type = "BINA";
		job.node->creator = "dosa";
	}
	if (whole) inLog("data crc32 " + Hex32(Crc32(job.node->data)));
	return "received " + std::to_string(stream.size()) + " of " + std::to_string(inHeaderSize) + " bytes" +
		(whole ? ", the file is whole" : ", kept as the partial file");
}

// After the client's action 3: each item's header, the client's answer, a file's stream from its resume point.
std::string CPeerFileTree::ServeFolder(const std::vector<SOffer> &inOffers, s64 inCut, CTestPeer &ioPort,
	const TLog &inLog)
{
	u16 action = 0;
	if (!RecvWord(ioPort, action) || action != 3) return "no action 3 after the header: closed";
	// One budget serves every file, so a cut counts stream bytes across the whole folder.
	s64 budget = inCut;
	for (size_t i = 0; i < inOffers.size(); i++) {
		const SOffer &o = inOffers[i];
		TBytes header, data;
		if (o.isRaw) header = o.raw;
		else {
			PeerPut16(header, o.isFolder ? 1 : 0);
			TBytes path = PeerPathData(o.path);
			header.insert(header.end(), path.begin(), path.end());
		}
		std::string what = o.isRaw ? "raw item " + std::to_string(i + 1) : PeerPathText(o.path);
		TBytes item;
		PeerPut16(item, (u16)header.size());
		item.insert(item.end(), header.begin(), header.end());
		if (!ioPort.SendAllBytes(item.data(), (u32)item.size()) || !RecvWord(ioPort, action))
			return "the client left at " + what;
		inLog("item " + what + ": " + std::to_string(action));
		// A raw item counts as a file when its header holds at least two bytes and the low bit of
		// its second byte is clear; other raw items are handled like folders.
		bool rawFile = o.isRaw && header.size() >= 2 && !(header[1] & 1);	// a client may take it under a safe name
		// Folders and raw items that are no file must be answered with 3; for a file, 3 skips it.
		if ((o.isRaw && !rawFile) || o.isFolder || action == 3) {
			if (action != 3) return what + ": answered " + std::to_string(action) + ", not 3: closed";
			continue;
		}
		u32 offset = 0;
		// Action 2 brings a length-prefixed resume record, which must hold 58 bytes and yield the
		// offset to resume at; action 1 takes the file from its start.
		if (action == 2) {
			u16 n;
			TBytes record;
			if (!RecvWord(ioPort, n)) return what + ": no resume record";
			record.resize(n);
			if (n && !ioPort.RecvExact(record.data(), n)) return what + ": resume record cut short";
			if (record.size() != 58 || !PeerReadResumeRecord(record, offset)) return what + ": a bad resume record";
			inLog("item " + what + ": resumes at " + std::to_string(offset));
		} else if (action != 1) return what + ": unknown action " + std::to_string(action);
		TBytes stream;
		if (rawFile) {
			// A raw file's data is 64 pattern bytes seeded by its index.
			data = PeerPattern(64, (u32)i);
			stream = PeerFlatStream("raw", data, offset);
		} else {
			std::lock_guard<std::recursive_mutex> g(mLock);
			data = Data(o.node);
			stream = PeerFlatStream(o.path.back(), data, offset);
		}
		TBytes size;
		PeerPut32(size, (u32)stream.size());
		if (!ioPort.SendAllBytes(size.data(), 4)) return "the client left at " + what;
		if (!SendWithin(ioPort, stream, budget)) return "cut in " + what + " after " + std::to_string(inCut) + " stream bytes";
		inLog("item " + what + ": sent, data crc32 " + Hex32(Crc32(data)));
		// After the last item no further 3 is awaited; the client then has 15 seconds to send
		// more, and any byte is reported as a problem.
		if (i + 1 == inOffers.size()) break;
		if (!RecvWord(ioPort, action) || action != 3) return what + ": no action 3 after the file";
	}
	u8 more;
	bool extra = ioPort.WaitForData(15000) && ioPort.RecvExact(&more, 1);
	return std::to_string(inOffers.size()) + " items offered" + (extra ? "; a problem: bytes after the last item" : "");
}

// Asks for items with action 3 until the client ends the walk; folders are made, files taken as a single upload
// takes them, into "name.cpf" until whole.
std::string CPeerFileTree::TakeFolder(const TNode &inFolder, s64 inCut, CTestPeer &ioPort, const TLog &inLog)
{
	s64 budget = inCut;
	u32 items = 0;
	bool askNext = true;
	for (;;) {
		// askNext is false right after a skipped file, so the reply 3 that skipped it is not
		// followed by another.
		if (askNext && !SendWord(ioPort, 3)) break;
		u16 size;
		if (!RecvWord(ioPort, size)) break;	// the client ended the walk
		TBytes item(size);
		// A header holds a two-byte kind, 1 for a folder, then the encoded path; under four bytes
		// it is refused.
		if (size < 4 || !ioPort.RecvExact(item.data(), size)) return "a problem: an item header cut short";
		items++;
		std::vector<std::string> path;
		bool isFolder = PeerGet16(&item[0]) == 1;
		// A path that does not decode, is empty, or has a level failing IsSafeLevel ends the walk.
		bool sound = PeerDecodePath(TBytes(item.begin() + 2, item.end()), path) && !path.empty();
		for (const std::string &level : path) sound = sound && IsSafeLevel(level);
		std::string what = PeerPathText(path);
		if (!sound) return "a problem: an unsafe item path " + what;
		askNext = true;
		if (isFolder) {
			std::lock_guard<std::recursive_mutex> g(mLock);
			TNode at = inFolder;
			// Folder items are made level by level under the uploaded folder, so a folder may come
			// before its parent; a level naming a file ends the walk.
			for (const std::string &level : path) {
				TNode next = Child(at, level);
				if (!next) {
					next = std::make_shared<SNode>();
					next->name = level;
					at->children.push_back(next);
				}
				if (!next->IsFolder()) return "a problem: folder " + what + " names a file";
				at = next;
			}
			inLog("item " + what + ": folder");
			continue;
		}
		std::string result = TakeFile(inFolder, path, budget, ioPort, inLog);
		// A whole file continues the walk; any other result, a cut or a lost client, ends it and
		// becomes the transfer's note.
		if (result == "skipped") askNext = false;
		else if (result != "whole") return result;
	}
	return std::to_string(items) + " items taken";
}

// One file of a folder upload: 3 when it is there whole, 2 when its ".cpf" is, else 1; then its stream.
std::string CPeerFileTree::TakeFile(const TNode &inFolder, const std::vector<std::string> &inPath, s64 &ioBudget,
	CTestPeer &ioPort, const TLog &inLog)
{
	std::string what = PeerPathText(inPath), name = inPath.back(), partialName = name + ".cpf";
	TNode folder, partial;
	u16 answer = 1;
	u32 held = 0;
	{
		std::lock_guard<std::recursive_mutex> g(mLock);
		folder = inFolder;
		// The containing folder must already exist, made by a folder item or there before; aliases
		// are not followed.
		for (size_t i = 0; folder && i + 1 < inPath.size(); i++) folder = Child(folder, inPath[i]);
		if (!folder || !folder->IsFolder()) return "a problem: " + what + " lies in no folder sent before";
		// Any item of the final name, file or folder, makes the answer 3; a partial is found only
		// when there is none.
		if (Child(folder, name)) answer = 3;
		else if ((partial = Child(folder, partialName))) answer = 2;
		if (partial) held = (u32)Data(partial).size();
	}
	TBytes reply;
	PeerPut16(reply, answer);
	if (answer == 2) {
		TBytes record = PeerResumeRecord(held);
		PeerPut16(reply, (u16)record.size());
		reply.insert(reply.end(), record.begin(), record.end());
	}
	if (!ioPort.SendAllBytes(reply.data(), (u32)reply.size())) return "the client left at " + what;
	inLog("item " + what + ": " + std::to_string(answer) + (answer == 2 ? " from " + std::to_string(held) : ""));
	if (answer == 3) return "skipped";
	u8 sizeBytes[4];
	if (!ioPort.RecvExact(sizeBytes, 4)) return "the client left at " + what;
	u32 size = PeerGet32(sizeBytes);
	// The budget drops by what is asked for: a budget of 300 and a 1000-byte stream reads 300 and
	// leaves 0 for later files.
	u32 want = ioBudget >= 0 && ioBudget < size ? (u32)ioBudget : size;
	if (ioBudget >= 0) ioBudget -= want;
	TBytes stream;
	RecvStream(ioPort, want, stream);
	std::lock_guard<std::recursive_mutex> g(mLock);
	if (!partial) {
		partial = std::make_shared<SNode>();
		partial->name = partialName;
		partial->type = "CRft";
		partial->creator = "CRVC";
		partial->hasData = true;
		folder->children.push_back(partial);
	}
	TBytes data = StreamData(stream);
	// The DATA bytes are appended to what the partial held, so a resumed file grows from its
	// resume point.
	partial->data.insert(partial->data.end(), data.begin(), data.end());
	partial->size = (u32)partial->data.size();
	// A short stream leaves "NAME.cpf" for a later walk to resume; a whole one renames it to its
	// final name with fixed codes.
	if (stream.size() < size) return "cut in " + what + " after " + std::to_string(stream.size()) + " of " +
		std::to_string(size) + " bytes, kept as the partial file";
	partial->name = name;
	partial->type = "BINA";
	partial->creator = "dosa";
	inLog("item " + what + ": stored " + std::to_string(partial->size) + " bytes, data crc32 " + Hex32(Crc32(partial->data)));
	return "whole";
}
