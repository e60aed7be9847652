#pragma once
// The articles of a category as threads: replies below their parents, unread titles bold, read marks kept in
// the category's read list.
#include "CMyTreeStatusView.h"
#include "SMyNewsArticle.h"

class CNZReadList;

class CMyNewsArticleTreeView : public CMyTreeStatusView<SMyNewsArticle> {
public:
	CMyNewsArticleTreeView(CViewHandler *inHandler, const SRect &inBounds, CNZReadList *inReadList);
	~CMyNewsArticleTreeView() override;

	bool KeyDown(const SKeyMsgData &inMsg) override;
	bool ChangeState(u16 inState) override;
	void SelectionChanged(u32 inIndex, SMyNewsArticle *inItem, bool inSelected) override;
	void ItemDraw(u32 inIndex, u32 inLevel, SMyNewsArticle *inItem, STreeViewItem *inNode, TImage inImage,
		const SRect &inContent, const SRect &inUpdate, u32 inOptions) override;
	void ItemMouseDown(u32 inRow, const SMouseMsgData &inMsg) override;
	void TreeItemMouseDown(u32 inIndex, const SMouseMsgData &inMsg) override;

	// The listing (field 321's data) as threads; false (the view unchanged) when it is too short for its header.
	// A record that runs past the data raises (1, 9) after the articles before it went in. Answers whether the
	// tree holds articles.
	bool SetItemsFromData(const void *inData, u32 inSize);
	void DeleteAll();
	u32 GetSelectedItemNameAndID(u8 *outTitle) const;	// the first selected article's id (0 when none) and title
	u32 ReadSelectedItemNameAndID(u8 *outTitle);	// the same, marking it read in the view
	void SetSelectedItem(u32 inID);
	void SetCurrentItem(u32 inID);	// selected and marked read in the view
	u32 FindArticle(u32 inID) const;	// the tree index of the first article of the id, 0 when none
	void SetReadList(CNZReadList *inList);	// the view holds a reference while it keeps it
	bool IsSubtreeUnread(u32 inIndex) const;

	// The explorer's article pane is told when the selection changes; the article list window installs nothing.
	typedef void (*TSelectionProc)(void *inContext);
	TSelectionProc mSelectionProc;
	TSelectionProc mFocusProc;	// the keys came or went
	void *mSelectionContext;
	u32 mKeyDownTime;
	CNZReadList *mReadList;
	static TIcon sThreadRootIcon;
};
