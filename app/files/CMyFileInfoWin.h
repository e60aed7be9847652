#pragma once
// The information window of a server item: its name and comment to edit, what the server tells of it, and Save.
#include "CWindow.h"

class CButtonView;
class CIconView;
class CLabelView;
class CTextView;

// Save (routed to DoFileSaveInfo) and the hit of an edit in either box (routed to enable Save).
enum : u32 { kCmd_FileSaveInfo = 1107, kHit_FileInfoEdited = 1108 };

class CMyFileInfoWin : public CWindow {
public:
	explicit CMyFileInfoWin(bool inIsFolder);	// hidden and placed; Save disabled
	~CMyFileInfoWin() override;	// frees mPathData

	// Length-prefixed texts (null: empty). Afterwards neither box counts as edited, so the first edit of
	// each sets its text view's mHasChanged and reports 1108.
	void SetInfo(const u8 *inName, const u8 *inComment, const u8 *inInfoText, s32 inIconID);
	// Length-prefixed copies of at most 255 bytes of each box; a null destination is skipped.
	void GetInfo(u8 *outName, u8 *outComment) const;
	void EnableSave();

	struct {
		CTextView *nameText;
		CTextView *commentText;
		CLabelView *infoText;
		CIconView *icon;
		CButtonView *saveBtn;
	} mViews;
	TPtr mPathData;	// the item's folder, owned; none for the root
	u32 mPathSize;
	u8 mOrigName[256];	// the name the set-information request names the item by
	bool mIsFolder;
};
