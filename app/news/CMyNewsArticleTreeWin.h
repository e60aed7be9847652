#pragma once
// The article list window of a category (the list and tree styles): its threads, New Article, Refresh, Delete.
#include "CMyItemsWin.h"
#include "CMyNewsArticleTreeView.h"

class CIconButtonView;
class CNZReadList;
class CScrollerView;

class CMyNewsArticleTreeWin : public CMyItemsTreeWin<SMyNewsArticle> {
public:
	// Takes the path block; the view keeps a reference to the read list (none allowed).
	CMyNewsArticleTreeWin(CNZReadList *inReadList, TPtr inPath, u32 inPathSize, u32 inPathSum);
	~CMyNewsArticleTreeWin() override;
	CMyNewsArticleTreeView *Articles() const { return static_cast<CMyNewsArticleTreeView *>(mTreeView); }

	void GetContent() override;
	void SetAccess() override;
	void SetContent(const void *inPath, u32 inPathSize, TFieldData inFields, bool inCache);

	struct {
		CIconButtonView *newArt, *refresh, *trash;
	} mViews;
	CScrollerView *mScroller;
};

// Field 321 of a reply into the view; the view's status after it (1 with articles, else 2).
bool ShowArticleListing(CMyNewsArticleTreeView *inView, TFieldData inFields);
