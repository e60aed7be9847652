#pragma once
// An article window: a viewer of one article with buttons to its neighbours in the thread, or a composer of a
// new article or a reply.
#include "CWindow.h"

class CBoxView;
class CContainerView;
class CIconButtonView;
class CLabelView;
class CNZReadList;
class CScrollerView;
class CSimpleIconButtonView;
class CTextView;
struct SMyColorInfo;

// What closing a composer may do; CanClose only decides, the caller acts.
enum : u32 { kArticleClose_Yes = 1, kArticleClose_Keep = 2, kArticleClose_Send = 3 };

class CMyNewsArticTextWin : public CWindow {
public:
	// Takes a copy of the path; keeps a reference to the read list (none allowed). A viewer marks its article read.
	CMyNewsArticTextWin(CNZReadList *inReadList, bool inComposing, u32 inID, const void *inPath, u32 inPathSize,
		u32 inPathSum, u32 inParentID);
	~CMyNewsArticTextWin() override;
	void KeyDown(const SKeyMsgData &inMsg) override;
	void StateChanged() override;

	// The first viewer (never a composer) of that article and path; null when none.
	static CMyNewsArticTextWin *FindWindowByPathAndID(u32 inID, const void *inPath, u32 inPathSize, u32 inPathSum);

	void SetContentsFromFields(TFieldData inFields);	// viewers only
	void SetMyTitle(const u8 *inTitle);
	void SetArticID(u32 inID);	// a viewer moving in place to another article
	void SetPrevArticID(u32 inID);
	void SetNextArticID(u32 inID);
	void SetParentID(u32 inID);
	void SetFirstChildID(u32 inID);
	void SetAccess();
	void TitleChanged();
	u32 CanClose();	// kArticleClose_Yes, _Keep or _Send (a composer with text asks)
	void SetTextColor(const SMyColorInfo &inColors);
	bool HasText() const;
	void GetWindowTitle(u8 *outTitle) const;	// length-prefixed, at most 255

	// The composer's closing question; virtual so that a test can answer it.
	typedef u16 (*TAskProc)(s32 inID);
	static TAskProc sAskProc;

	struct {
		CContainerView *vc;
		CBoxView *box;
		CSimpleIconButtonView *goNext, *goPrev, *goParent, *goChild;
		CIconButtonView *repl, *send;
		CLabelView *titleLbl, *poster, *date, *category;
		CScrollerView *dataScroller;
		CTextView *titleTxt, *data;
	} mViews;
	CNZReadList *mReadList;
	u32 mID, mPrevID, mNextID, mParentID, mFirstChildID;
	TPtr mPath;
	u32 mPathSize;
	u32 mPathSum;
	u8 mIsComposing;
	u8 mTitle[256];	// what the window's title shows and a post sends
};
