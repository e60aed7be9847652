#pragma once
// The explorer window: the bundle tree on the left; on the right the article list of the selected category above
// the selected article's text.
#include "CMyItemsWin.h"
#include "CMyNewsArticleTreeView.h"
#include "CMyNewsCategoryTreeWin.h"

class CIconButtonView;
class CPaneView;
class CScrollerView;
class CTextView;
struct SMyColorInfo;

class CMyNewsCategoryExplWin : public CMyNewsBundleTreeWin {
public:
	CMyNewsCategoryExplWin(TPtr inPath, u32 inPathSize, u32 inPathSum);	// takes the path block
	~CMyNewsCategoryExplWin() override;

	void GetContent() override;
	void SetAccess() override;
	void Refresh(u16 inMods) override;
	void ItemSelectionChanged() override;	// the tree's: the article list at once, or once the arrow keys rest

	TPtr GetSelectedCategoryPath(u32 &outSize, SGUID *outGUID) const { return NewsTree()->GetSelectedCategoryPath(outSize, outGUID); }
	bool IsArticlePaneFocused() const;

	// The article pane.
	void GetContentArticleList();
	void GetContentArticleListTimer();
	void SetContentArticleList(const void *inPath, u32 inPathSize, TFieldData inFields, bool inCache);
	void SetCurrentArticle(const void *inPath, u32 inPathSize, u32 inCurrentID, u32 inNewID);
	void SelectArticle(const void *inPath, u32 inPathSize, u32 inID);
	void ArticleSelectionChanged();	// the article view's: the text at once, or once the arrow keys rest
	void GetContentArticleText();
	void GetContentArticleTextTimer();
	void SetContentArticleText(const void *inPath, u32 inPathSize, u32 inID, TFieldData inFields);
	void SetTextColor(const SMyColorInfo &inColors);

	// How long the arrow keys must rest before the pane fetches; a setting a test can change.
	static u32 sArticleDelay;

	TTimer mArticleListTimer;
	TTimer mArticleTextTimer;
	CMyNewsArticleTreeView *mArticleTreeView;
	struct {
		CScrollerView *articleScroll;
		CTextView *articleText;
		CIconButtonView *newArt, *replArt;
	} mNewViews;
	CPaneView *mPanes;
	CPaneView *mArticlePanes;
	CScrollerView *mTreeScroller, *mArticleScroller;

private:
	bool IsSelectedCategory(const void *inPath, u32 inPathSize) const;
	static void ArticleListTimer(void *inContext, void *inObject, u32 inMsg, const void *inData, u32 inSize);
	static void ArticleTextTimer(void *inContext, void *inObject, u32 inMsg, const void *inData, u32 inSize);
	static void ArticleSelectionProc(void *inContext);
};
