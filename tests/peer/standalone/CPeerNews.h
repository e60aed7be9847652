#pragma once
// The console server's news, in memory: bundles, categories with threaded articles, and the flat board. Read
// from the world file, listed by 370 and 371, read by 400 and 101, changed by 380 to 382, 410, 411 and 103. Its
// wire code is the peer's own (PeerNews).
#include "CSessionPeer.h"
#include <memory>

class CPeerNews {
public:
	CPeerNews();

	// World lines (after their key): "bundle PATH", "category PATH", "article CATEGORY ID PARENT POSTER | TITLE |
	// TEXT" (a "\n" in the text is a line break; a parent of 0 starts a thread) and "board TEXT" (the board's lines,
	// newest first). Missing bundles are made; false for a malformed line or a clash of names.
	bool AddLine(const std::string &inKey, const std::string &inRest);

	// The reply to one news request, as CPeerFileTree's: the list, or an error text.
	struct SAnswer {
		TBytes list;
		std::string error, note;
		std::string push;	// a board message every client is sent (102) after the reply
	};
	SAnswer Answer(u16 inType, const TBytes &inRequest, const std::string &inPoster);
	static bool Serves(u16 inType) { return PeerIsNewsRequest(inType); }

private:
	struct SArticle {
		u32 id = 0, parent = 0;
		std::string title, poster;
		TBytes text;
		u32 seconds = 0;
	};
	struct SNode;
	typedef std::shared_ptr<SNode> TNode;

	TNode Find(const std::vector<std::string> &inPath) const;
	TNode MakeBundles(const std::vector<std::string> &inPath);
	static TNode Child(const TNode &inBundle, const std::string &inName);
	static const SArticle *Article(const TNode &inCategory, u32 inID);
	// The ids of the articles beside inID (same parent), in listed order.
	static std::vector<u32> Siblings(const TNode &inCategory, u32 inParent);
	bool AddArticle(const std::string &inRest);

	SAnswer ListBundle(const SPeerNewsRequest &inRequest) const;
	SAnswer ListArticles(const SPeerNewsRequest &inRequest) const;
	SAnswer GetArticle(const SPeerNewsRequest &inRequest) const;
	SAnswer Post(const SPeerNewsRequest &inRequest, const std::string &inPoster);
	SAnswer DeleteArticle(const SPeerNewsRequest &inRequest);
	SAnswer DeleteItem(const SPeerNewsRequest &inRequest);
	SAnswer NewItem(const SPeerNewsRequest &inRequest, bool inIsCategory);
	SAnswer PostToBoard(const SPeerNewsRequest &inRequest, const std::string &inPoster);

	TNode mRoot;
	std::string mBoard;
	u32 mNextGuid = 1;
	u32 mSeconds = 0;	// each post a minute after the last
};
