/*
 * Keeps the news as a tree of shared nodes under an unnamed root bundle: bundles hold named
 * children, and categories hold a flat article vector kept in thread order. AddLine and AddArticle
 * build the tree from world lines, using MakeBundles to make missing bundles and Find to reach
 * categories. Answer decodes one request and dispatches on its type to a handler that looks up the
 * path with Find. Each handler returns an SAnswer holding either the reply fields or an error text
 * sent as field 100. Article stamps come from one counter, mSeconds, which grows an hour per world
 * article and a minute per posted one.
 */
#include "CPeerNews.h"
#include <algorithm>
#include <sstream>

namespace {

// Failure sends these texts as field 100; kNoBundle also answers any type the switch does not
// handle.
const char *kNoBundle = "The news bundle could not be found.";
const char *kNoCategory = "The news category could not be found.";
const char *kNoArticle = "The article could not be found.";
const char *kNameTaken = "An item of that name already exists there.";
// The year stamped on every article; each article's seconds count from its start.
const u16 kYear = 2025;
// 120 days and 9 hours: 120 * 86400 + 9 * 3600 = 10400400 seconds.
const u32 kFirstSeconds = 120 * 86400 + 9 * 3600;	// 1 May, 09:00

// Strips blanks only, not tabs; an empty or all-blank text gives "", because find_first_not_of
// then returns npos.
std::string Trim(const std::string &inText)
{
	size_t first = inText.find_first_not_of(' '), last = inText.find_last_not_of(' ');
	return first == std::string::npos ? "" : inText.substr(first, last - first + 1);
}

// Empty levels are dropped, so "/News//Tech/" gives {"News", "Tech"}, and "" or "/" gives no
// levels, which Find reads as the root.
std::vector<std::string> SplitPath(const std::string &inPath)
{
	std::vector<std::string> levels;
	std::istringstream s(inPath);
	std::string level;
	while (std::getline(s, level, '/'))
		if (!level.empty()) levels.push_back(level);
	return levels;
}

// Each two-character "\n" becomes one return byte and every other byte is copied, so "a\nb" gives
// 'a', '\r', 'b'. A lone trailing backslash stays as it is.
TBytes LineBreaks(const std::string &inText)
{
	TBytes out;
	for (size_t i = 0; i < inText.size(); i++) {
		if (inText[i] == '\\' && i + 1 < inText.size() && inText[i + 1] == 'n') {
			out.push_back('\r');
			i++;
		} else out.push_back((u8)inText[i]);
	}
	return out;
}

// error tells the caller to send error 1, and the same text also goes in the list as field 100.
CPeerNews::SAnswer Failure(const char *inText)
{
	CPeerNews::SAnswer a;
	a.error = inText;
	a.list = CPeerFields().Add(100, std::string(inText)).Bytes();
	return a;
}

}

// One struct serves as bundle or category, chosen by isCategory; only the matching vector is
// filled.
struct CPeerNews::SNode {
	std::string name;
	bool isCategory = false;
	// Taken from mNextGuid and cut to one byte, so it wraps after 255. Bundles made by MakeBundles
	// keep 0.
	u8 guid = 0;
	u32 addSN = 0;	// grows with every post, as a server's addition serial does
	std::vector<TNode> children;	// a bundle's entries
	std::vector<SArticle> articles;	// a category's, parents before their replies
	// Post takes ids from here. AddArticle raises it past every world id, so a post does not take
	// an id the world used.
	u32 nextID = 1;
};

CPeerNews::CPeerNews() : mRoot(std::make_shared<SNode>()), mSeconds(kFirstSeconds)
{
}

// Linear search by exact name that returns the first match. AddLine and NewItem refuse a second
// child with the same name.
CPeerNews::TNode CPeerNews::Child(const TNode &inBundle, const std::string &inName)
{
	for (const TNode &c : inBundle->children)
		if (c->name == inName) return c;
	return nullptr;
}

// An empty path gives the root. Meeting a category before the path ends fails, because nothing
// lies inside a category.
CPeerNews::TNode CPeerNews::Find(const std::vector<std::string> &inPath) const
{
	TNode at = mRoot;
	for (const std::string &level : inPath) {
		if (at->isCategory) return nullptr;
		at = Child(at, level);
		if (!at) return nullptr;
	}
	return at;
}

// Creates missing levels as bundles. It returns null when a level is a category, and any levels it
// created before that stay in the tree.
CPeerNews::TNode CPeerNews::MakeBundles(const std::vector<std::string> &inPath)
{
	TNode at = mRoot;
	for (const std::string &level : inPath) {
		TNode next = Child(at, level);
		if (!next) {
			next = std::make_shared<SNode>();
			next->name = level;
			at->children.push_back(next);
		}
		if (next->isCategory) return nullptr;
		at = next;
	}
	return at;
}

// The pointer is into the vector, so any insert or erase on articles invalidates it.
const CPeerNews::SArticle *CPeerNews::Article(const TNode &inCategory, u32 inID)
{
	for (const SArticle &a : inCategory->articles)
		if (a.id == inID) return &a;
	return nullptr;
}

// Ids come in vector order; inParent 0 gives the thread starters.
std::vector<u32> CPeerNews::Siblings(const TNode &inCategory, u32 inParent)
{
	std::vector<u32> ids;
	for (const SArticle &a : inCategory->articles)
		if (a.parent == inParent) ids.push_back(a.id);
	return ids;
}

bool CPeerNews::AddLine(const std::string &inKey, const std::string &inRest)
{
	if (inKey == "board") {
		// Board lines are joined with returns in the order the world lists them.
		mBoard += (mBoard.empty() ? "" : "\r") + inRest;
		return true;
	}
	if (inKey == "article") return AddArticle(inRest);
	std::vector<std::string> path = SplitPath(Trim(inRest));
	if (path.empty() || (inKey != "bundle" && inKey != "category")) return false;
	std::vector<std::string> parentPath(path.begin(), path.end() - 1);
	TNode parent = MakeBundles(parentPath);
	if (!parent) return false;
	TNode existing = Child(parent, path.back());
	// Repeating a bundle line is accepted when the name is already a bundle. Any other clash
	// fails: a repeated category, or a bundle against a category.
	if (existing) return inKey == "bundle" && !existing->isCategory;
	TNode node = std::make_shared<SNode>();
	node->name = path.back();
	node->isCategory = inKey == "category";
	node->guid = (u8)mNextGuid++;
	parent->children.push_back(node);
	return true;
}

// "CATEGORY ID PARENT POSTER | TITLE | TEXT"
bool CPeerNews::AddArticle(const std::string &inRest)
{
	// Finds the first two bars; the text after the second keeps any further bars. With fewer than
	// two bars the line fails.
	size_t bar1 = inRest.find('|'), bar2 = bar1 == std::string::npos ? bar1 : inRest.find('|', bar1 + 1);
	if (bar2 == std::string::npos) return false;
	std::istringstream head(inRest.substr(0, bar1));
	std::string category, poster;
	u32 id = 0, parent = 0;
	// The head needs all four words. Id 0 is refused because 0 means no parent.
	if (!(head >> category >> id >> parent >> poster) || !id) return false;
	TNode node = Find(SplitPath(category));
	// The parent must already be in the category, so the world must list a parent before its
	// replies. This keeps the vector's parents-first order that Post and DeleteArticle rely on.
	if (!node || !node->isCategory || Article(node, id) || (parent && !Article(node, parent))) return false;
	SArticle a;
	a.id = id;
	a.parent = parent;
	a.poster = poster;
	a.title = Trim(inRest.substr(bar1 + 1, bar2 - bar1 - 1));
	a.text = LineBreaks(Trim(inRest.substr(bar2 + 1)));
	// The first world article gets kFirstSeconds + 3600, and each later one an hour more.
	a.seconds = mSeconds += 3600;
	node->articles.push_back(a);
	node->nextID = std::max(node->nextID, id + 1);
	node->addSN++;
	return true;
}

CPeerNews::SAnswer CPeerNews::Answer(u16 inType, const TBytes &inRequest, const std::string &inPoster)
{
	// Decoded once for every type. A decoding problem does not stop the answer; it only prefixes
	// the note.
	SPeerNewsRequest r = PeerDecodeNewsRequest(inType, inRequest);
	SAnswer a;
	switch (inType) {
	case 101: a.list = CPeerFields().Add(101, mBoard).Bytes(); break;
	case 103: a = PostToBoard(r, inPoster); break;
	case 370: a = ListBundle(r); break;
	case 371: a = ListArticles(r); break;
	case 380: a = DeleteItem(r); break;
	case 381: a = NewItem(r, false); break;
	case 382: a = NewItem(r, true); break;
	case 400: a = GetArticle(r); break;
	case 410: a = Post(r, inPoster); break;
	case 411: a = DeleteArticle(r); break;
	default: a = Failure(kNoBundle); break;
	}
	if (!r.problem.empty()) a.note = "problem: " + r.problem + (a.note.empty() ? "" : " " + a.note);
	return a;
}

CPeerNews::SAnswer CPeerNews::ListBundle(const SPeerNewsRequest &inRequest) const
{
	TNode bundle = Find(inRequest.path);
	if (!bundle || bundle->isCategory) return Failure(kNoBundle);
	std::vector<SPeerNewsItem> items;
	for (const TNode &c : bundle->children) {
		// Counts are cast to u16, so more than 65535 entries would wrap. A category reports its
		// article count, guid and addSN; a bundle reports its child count.
		if (c->isCategory) items.push_back(PeerNewsCategory(c->name, (u16)c->articles.size(), c->guid, c->addSN));
		else items.push_back(PeerNewsBundle(c->name, (u16)c->children.size()));
	}
	SAnswer a;
	a.list = PeerNewsCatListList(items);
	a.note = std::to_string(items.size()) + " entries of " + PeerPathText(inRequest.path);
	return a;
}

CPeerNews::SAnswer CPeerNews::ListArticles(const SPeerNewsRequest &inRequest) const
{
	TNode category = Find(inRequest.path);
	if (!category || !category->isCategory) return Failure(kNoCategory);
	std::vector<SPeerArticle> list;
	for (const SArticle &s : category->articles) {
		SPeerArticle a;
		a.id = s.id;
		a.parent = s.parent;
		a.title = s.title;
		a.poster = s.poster;
		a.year = kYear;
		a.seconds = s.seconds;
		// One plain-text flavor, whose size is capped at 65535 so it fits the u16.
		a.flavors = {{"text/plain", (u16)std::min<size_t>(s.text.size(), 65535)}};
		list.push_back(a);
	}
	SAnswer a;
	a.list = CPeerFields().Add(321, PeerArticleListData(list, -1, category->name)).Bytes();
	a.note = std::to_string(list.size()) + " articles of " + PeerPathText(inRequest.path);
	return a;
}

CPeerNews::SAnswer CPeerNews::GetArticle(const SPeerNewsRequest &inRequest) const
{
	TNode category = Find(inRequest.path);
	if (!category || !category->isCategory) return Failure(kNoCategory);
	const SArticle *s = Article(category, inRequest.id);
	if (!s) return Failure(kNoArticle);
	// prev and next come from the articles with the same parent, in vector order; firstChild is
	// the first reply. For example, with [1, 2 (parent 1), 3 (parent 1)], article 2 has beside {2,
	// 3}, at 0, prev 0, next 3 and parent 1.
	std::vector<u32> beside = Siblings(category, s->parent), replies = Siblings(category, s->id);
	size_t at = std::find(beside.begin(), beside.end(), s->id) - beside.begin();
	SPeerArticleReply r;
	r.title = s->title;
	r.poster = s->poster;
	r.date = PeerStamp(kYear, 0, s->seconds);
	r.prev = at > 0 ? beside[at - 1] : 0;
	r.next = at + 1 < beside.size() ? beside[at + 1] : 0;
	r.parent = s->parent;
	r.firstChild = replies.empty() ? 0 : replies.front();
	r.text = s->text;
	SAnswer a;
	a.list = PeerArticleReplyList(r);
	a.note = "article " + std::to_string(s->id) + " of " + PeerPathText(inRequest.path);
	return a;
}

CPeerNews::SAnswer CPeerNews::Post(const SPeerNewsRequest &inRequest, const std::string &inPoster)
{
	TNode category = Find(inRequest.path);
	if (!category || !category->isCategory) return Failure(kNoCategory);
	// Id 0 starts a new thread; any other id must name an existing article, which becomes the
	// parent.
	if (inRequest.id && !Article(category, inRequest.id)) return Failure(kNoArticle);
	SArticle s;
	s.id = category->nextID++;
	s.parent = inRequest.id;
	s.title = inRequest.title;
	s.poster = inPoster.empty() ? "guest" : inPoster;
	s.text = inRequest.text;
	// Each post is a minute after the last stamp, whether that stamp came from the world or from a
	// post.
	s.seconds = mSeconds += 60;
	// A reply goes after its thread's last article, so parents stay before their replies.
	auto at = category->articles.end();
	if (s.parent) {
		// below gathers the parent and, in one pass, every descendant of it; at ends just after
		// the last of them. For [1, 2 (parent 1), 4 (parent 2), 3], a reply to 1 adds 2 and then 4
		// to below and is inserted before 3. The single pass works only because parents come
		// before replies.
		std::vector<u32> below = {s.parent};
		for (auto it = category->articles.begin(); it != category->articles.end(); ++it) {
			bool inside = std::find(below.begin(), below.end(), it->parent) != below.end() || it->id == s.parent;
			if (inside && it->id != s.parent) below.push_back(it->id);
			if (inside) at = it + 1;
		}
	}
	category->articles.insert(at, s);
	category->addSN++;
	SAnswer a;
	a.list = CPeerFields().Bytes();
	a.note = "posted article " + std::to_string(s.id) + " in " + PeerPathText(inRequest.path);
	return a;
}

CPeerNews::SAnswer CPeerNews::DeleteArticle(const SPeerNewsRequest &inRequest)
{
	TNode category = Find(inRequest.path);
	if (!category || !category->isCategory) return Failure(kNoCategory);
	const SArticle *s = Article(category, inRequest.id);
	if (!s) return Failure(kNoArticle);
	// These are copied now because s points into the vector that the erase below changes.
	u32 id = s->id, parent = s->parent;
	std::vector<u32> gone = {id};
	// With deleteReplies, one pass in vector order gathers every descendant, again relying on
	// parents coming first. Without it, only the article itself goes.
	for (const SArticle &a : category->articles)
		if (inRequest.deleteReplies && std::find(gone.begin(), gone.end(), a.parent) != gone.end()) gone.push_back(a.id);
	auto &list = category->articles;
	list.erase(std::remove_if(list.begin(), list.end(),
		[&](const SArticle &a) { return std::find(gone.begin(), gone.end(), a.id) != gone.end(); }), list.end());
	// Deleting 2 from [1, 2 (parent 1), 4 (parent 2)] without its replies leaves 4 with parent 1.
	for (SArticle &a : list)
		if (a.parent == id) a.parent = parent;	// replies kept move up a level
	SAnswer a;
	a.list = CPeerFields().Bytes();
	a.note = "deleted " + std::to_string(gone.size()) + " articles of " + PeerPathText(inRequest.path);
	return a;
}

CPeerNews::SAnswer CPeerNews::DeleteItem(const SPeerNewsRequest &inRequest)
{
	// An empty path would name the root, which cannot be deleted.
	if (inRequest.path.empty()) return Failure(kNoBundle);
	std::vector<std::string> parentPath(inRequest.path.begin(), inRequest.path.end() - 1);
	// A parent path that ends at a category finds no child, since a category has no children, so
	// the request fails as a missing bundle.
	TNode parent = Find(parentPath), item = parent ? Child(parent, inRequest.path.back()) : nullptr;
	if (!item) return Failure(kNoBundle);
	// The bundle or category goes with everything beneath it.
	parent->children.erase(std::find(parent->children.begin(), parent->children.end(), item));
	SAnswer a;
	a.list = CPeerFields().Bytes();
	a.note = "deleted " + PeerPathText(inRequest.path);
	return a;
}

CPeerNews::SAnswer CPeerNews::NewItem(const SPeerNewsRequest &inRequest, bool inIsCategory)
{
	// An empty path finds the root, so new items can go at the top level.
	TNode bundle = Find(inRequest.path);
	if (!bundle || bundle->isCategory) return Failure(kNoBundle);
	if (Child(bundle, inRequest.name)) return Failure(kNameTaken);
	TNode node = std::make_shared<SNode>();
	node->name = inRequest.name;
	node->isCategory = inIsCategory;
	node->guid = (u8)mNextGuid++;
	bundle->children.push_back(node);
	SAnswer a;
	a.list = CPeerFields().Bytes();
	a.note = std::string(inIsCategory ? "new category " : "new bundle ") + inRequest.name;
	return a;
}

// The newest message goes on top, and every client hears of it.
CPeerNews::SAnswer CPeerNews::PostToBoard(const SPeerNewsRequest &inRequest, const std::string &inPoster)
{
	std::string text(inRequest.text.begin(), inRequest.text.end());
	// A post "hi" from an unnamed client becomes "From guest:\rhi\r\r" and is put above the older
	// messages.
	std::string message = "From " + (inPoster.empty() ? std::string("guest") : inPoster) + ":\r" + text + "\r\r";
	mBoard = message + mBoard;
	SAnswer a;
	a.list = CPeerFields().Bytes();
	// OnNews sends this to the client as 102 after the reply.
	a.push = message;
	a.note = "posted to the board";
	return a;
}
